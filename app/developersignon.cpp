#include "developersignon.h"

#include "hostaccess/hostsession.h"

namespace trov {

DeveloperSignOnService::DeveloperSignOnService(HostSession& host, QObject* parent)
    : QObject(parent), m_host(host) {}

DeveloperSignOnService::Outcome DeveloperSignOnService::signOn(const DeveloperSignOn& developer) {
    Outcome outcome = Outcome::Refused;
    if (!developer.isComplete()) {
        m_host.AddLogLine(QStringLiteral("Developer sign-on skipped: TROV_DEV_SIGN is not set"));
        outcome = Outcome::Skipped;
    } else {
        QString response = send(QStringLiteral("SON/") + developer.agentSign);
        if (response.contains(QStringLiteral("<SOM/>PASSWORD? ")))
            response = send(QStringLiteral("PASSWORD? ") + developer.password, developer.password);
        if (response.contains(QStringLiteral("SIGN-ON COMPLETE"))) {
            outcome = Outcome::SignedOn;
            if (!developer.recordLocator.isEmpty())
                send(QStringLiteral("*") + developer.recordLocator);
        }
    }
    Q_EMIT finished(outcome);
    return outcome;
}

QString DeveloperSignOnService::send(const QString& entry, const QString& secret) {
    const QString response = m_host.SendTerminalEntry(entry, secret);
    if (m_host.signInRequired())
        Q_EMIT signInRequired(HostSession::kSignInMessage);
    return response;
}

} // namespace trov
