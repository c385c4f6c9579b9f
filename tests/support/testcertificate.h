#pragma once

// A self-signed certificate for 127.0.0.1 for the stand-in of the web service to serve
// HTTPS with, made by openssl.
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace trovtest {

struct TestCertificate {
    QString certificate; // PEM files in the folder it was made in
    QString key;

    // The stand-in's arguments that serve HTTPS with it.
    QStringList servedWith() const {
        return {QStringLiteral("--certificate"), certificate, QStringLiteral("--key"), key};
    }
    // From now on this process trusts it, as an agency's machine trusts the host's.
    void trust() const {
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        trusting.addCaCertificates(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
};

// Makes one in dir; nullopt where Qt has no TLS or openssl cannot make it.
inline std::optional<TestCertificate> MakeTestCertificate(const QTemporaryDir& dir) {
    if (!QSslSocket::supportsSsl())
        return std::nullopt;
    TestCertificate made{dir.filePath(QStringLiteral("cert.pem")),
                         dir.filePath(QStringLiteral("key.pem"))};
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                   made.key, QStringLiteral("-out"), made.certificate});
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0)
        return std::nullopt;
    return made;
}

} // namespace trovtest
