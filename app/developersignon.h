#pragma once

#include "app/startuplogic.h"

#include <QObject>
#include <QString>

namespace trov {

class HostSession;

// The developer sign-on of developer mode: signs the agent on at the terminal, answers
// the password prompt and opens the developer's test booking.
class DeveloperSignOnService : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Skipped,  // no agent sign in the environment
        Refused,  // the host did not complete the sign-on
        SignedOn, // signed on (and the test booking opened when one is named)
    };
    Q_ENUM(Outcome)

    explicit DeveloperSignOnService(HostSession& host, QObject* parent = nullptr);

    Outcome signOn(const DeveloperSignOn& developer);

Q_SIGNALS:
    // The terminal answered with the desktop's sign-in screen (the message to show).
    void signInRequired(const QString& message);
    void finished(trov::DeveloperSignOnService::Outcome outcome);

private:
    QString send(const QString& entry, const QString& secret = {});

    HostSession& m_host;
};

} // namespace trov
