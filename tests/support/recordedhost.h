#pragma once

// The host of the import benchmarks: one import through the simulated host recorded, then
// given back from memory, so that the import is measured without the simulated host's own
// work (matching rules, reading reply files); and a copy of a host folder that answers
// after a set latency.
#include "hostaccess/automation.h"
#include "hostaccess/simulatedhost.h"
#include "tests/support/hostfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace trovtest {

struct HostCall {
    QString request;         // the XML request, or the terminal entry
    QString reply;           // the XML reply
    QStringList screen;      // the response lines of an entry
    bool structured = false; // an XML request (not a terminal entry)
};

// Passes every call to the simulated host and keeps the calls with their answers.
class RecordingHost : public trov::TerminalEmulation, public trov::StructuredQuery {
public:
    explicit RecordingHost(std::shared_ptr<trov::SimulatedHost> host) : m_host(std::move(host)) {}
    QString ExecuteXMLQuery(const QString& request, const QString& application) override {
        const QString reply = m_host->ExecuteXMLQuery(request, application);
        calls.append({request, reply, {}, true});
        return reply;
    }
    void MakeEntry(const QString& entry) override {
        m_host->MakeEntry(entry);
        HostCall call{entry, {}, {}, false};
        for (int i = 0; i < m_host->NumResponseLines(); ++i)
            call.screen.append(m_host->ResponseLine(i));
        calls.append(call);
    }
    int NumResponseLines() override { return m_host->NumResponseLines(); }
    QString ResponseLine(int index) override { return m_host->ResponseLine(index); }

    QList<HostCall> calls;

private:
    std::shared_ptr<trov::SimulatedHost> m_host;
};

// Gives the recorded answers back in the recorded order; a call that differs from the
// recording stops the benchmark.
class ReplayHost : public trov::TerminalEmulation, public trov::StructuredQuery {
public:
    explicit ReplayHost(const QList<HostCall>& calls) : m_calls(calls) {}
    QString ExecuteXMLQuery(const QString& request, const QString&) override {
        return take(request).reply;
    }
    void MakeEntry(const QString& entry) override { m_screen = &take(entry).screen; }
    int NumResponseLines() override { return m_screen ? int(m_screen->size()) : 0; }
    QString ResponseLine(int index) override { return m_screen->at(index); }
    bool finished() const { return m_next == m_calls.size(); }

private:
    const HostCall& take(const QString& request) {
        if (m_next >= m_calls.size() || m_calls[m_next].request != request) {
            std::fprintf(stderr, "the import made a call that was not recorded: %s\n",
                         qPrintable(request.left(200)));
            std::exit(1);
        }
        return m_calls[m_next++];
    }
    const QList<HostCall>& m_calls;
    qsizetype m_next = 0;
    const QStringList* m_screen = nullptr;
};

// A copy of the host folder hostFolder in dir with latencyMs set; returns its path.
inline QString HostCopyWithLatency(const QTemporaryDir& dir, const QString& hostFolder,
                                   int latencyMs) {
    const QDir source(hostFolder);
    CopyFolderTree(hostFolder, dir.path());
    QFile::remove(dir.filePath(QStringLiteral("host.json")));
    QFile in(source.filePath(QStringLiteral("host.json")));
    in.open(QIODevice::ReadOnly);
    QJsonObject json = QJsonDocument::fromJson(in.readAll()).object();
    json.insert(QStringLiteral("latencyMs"), latencyMs);
    QFile out(dir.filePath(QStringLiteral("host.json")));
    out.open(QIODevice::WriteOnly);
    out.write(QJsonDocument(json).toJson());
    return dir.path();
}

} // namespace trovtest
