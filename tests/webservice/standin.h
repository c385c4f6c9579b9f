/*
 * Starts a Python script as a child process and talks to it over HTTP for the length of one test.
 * The constructor blocks until the script prints its address as its first line, and url() hands
 * that address to the code under test. control() sends a request to the same process and waits for
 * its JSON, from which stats() and calls() take their numbers. The destructor ends the process.
 */
#pragma once

// The local stand-in of the XML Select web service (demo/xmlselect-standin.py), run for
// one test on 127.0.0.1.
#include "tests/support/qstringprinter.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

inline const QString kDemoHost = QStringLiteral(TROV_SOURCE_DIR "/demo/host");
inline const QString kStandInPassword = QStringLiteral("st4nd-in-Pa55");

// Network replies and their event loops need an application object.
inline void EnsureApplication() {
    // QCoreApplication keeps a reference to argc and the argv pointer for its whole life, so all
    // three must be static.
    static int argc = 1;
    static char name[] = "test_webservice";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

class StandIn {
public:
    explicit StandIn(const QStringList& arguments = {}, const QString& hostFolder = kDemoHost) {
        EnsureApplication();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("STANDIN_PASSWORD"), kStandInPassword);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TROV_PYTHON),
                        QStringList{QStringLiteral(TROV_SOURCE_DIR "/demo/xmlselect-standin.py"),
                                    QStringLiteral("--host"), hostFolder} +
                            arguments);
        // Waits for a whole line, up to 30 seconds at a time. If the script exits early the wait
        // returns false, and the check below reports it.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
        }
        m_url = QString::fromUtf8(m_process.readLine()).trimmed();
        EXPECT_TRUE(m_url.startsWith(QStringLiteral("http"))) << "the stand-in did not start";
    }
    ~StandIn() {
        m_process.kill();
        m_process.waitForFinished();
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    QString url() const { return m_url; }

    // A control path such as "/control/expire"; returns the JSON answer.
    QJsonObject control(const QString& pathAndQuery) const {
        QNetworkAccessManager network;
        QUrl url(m_url);
        // "/control/expire?n=2" splits at 15 into the path and "n=2". Without a "?" the index is
        // -1, and left(-1) gives the whole text.
        const qsizetype query = pathAndQuery.indexOf(QLatin1Char('?'));
        url.setPath(pathAndQuery.left(query));
        url.setQuery(query < 0 ? QString() : pathAndQuery.mid(query + 1));
        QNetworkReply* reply = network.get(QNetworkRequest(url));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // An answer that is not a JSON object becomes an empty one, so calls() then gives 0.
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        delete reply;
        return answer;
    }
    QJsonObject stats() const { return control(QStringLiteral("/control/stats")); }
    int calls(const char* method) const {
        return stats()[QStringLiteral("calls")][QLatin1String(method)].toInt();
    }

private:
    QProcess m_process;
    QString m_url;
};
