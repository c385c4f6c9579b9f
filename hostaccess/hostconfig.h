#pragma once

#include "hostsession.h"
#include "simulatedhost.h"
#include "webservicehost.h"

#include <QString>

#include <memory>

namespace trov {

class ProtectedValue;
class Settings;

// Channels served by the simulated host in a folder. The host is loaded once, when the
// terminal channel is created; the structured-query channel shares it.
class SimulatedHostFactory : public ChannelFactory {
public:
    explicit SimulatedHostFactory(QString folder) : m_folder(std::move(folder)) {}
    std::shared_ptr<TerminalEmulation> createTerminal() override;
    std::shared_ptr<StructuredQuery> createStructuredQuery() override;

private:
    std::shared_ptr<SimulatedHost> host();

    QString m_folder;
    std::shared_ptr<SimulatedHost> m_host;
};

// Both channels served by one web-service host, whose session lines go to the log.
class WebServiceFactory : public ChannelFactory {
public:
    WebServiceFactory(WebServiceAccount account, HostLog& log)
        : m_account(std::move(account)), m_log(&log) {}
    std::shared_ptr<TerminalEmulation> createTerminal() override;
    std::shared_ptr<StructuredQuery> createStructuredQuery() override;

private:
    std::shared_ptr<WebServiceHost> host();

    WebServiceAccount m_account;
    QPointer<HostLog> m_log;
    std::shared_ptr<WebServiceHost> m_host;
};

// The [Host] section of the settings file: which host the programs reach.
struct HostSettings {
    QString kind;            // Kind: "simulated", "webservice", or empty for none
    QString folder;          // Folder: the simulated host's folder
    QString url;             // Url: the web service's whole endpoint URL
    QString profile;         // Profile: host access profile
    QString user;            // User
    QString password;        // Password: clear here, protected in the file; empty when not stored
    int timeoutSeconds = 60; // TimeoutSeconds: time limit of every call, 1 to 600

    // Reads the section. The stored password is opened only when withPassword is set
    // (a damaged one throws trov::Error); a bad TimeoutSeconds throws too.
    static HostSettings read(const Settings& settings, const ProtectedValue& protector,
                             bool withPassword);
    // Writes the section and saves the file, the password protected (an empty one
    // removes the key). Throws trov::Error when the file cannot be saved.
    void write(Settings& settings, const ProtectedValue& protector) const;
};

enum class HostKind { None, Simulated, WebService };

// The host the program talks to, as chosen by options, environment and settings.
struct HostChoice {
    HostKind kind = HostKind::None;
    QString folder;            // Simulated
    WebServiceAccount account; // WebService
    // The folder or the URL, for messages.
    QString where() const;
};

// Which reservation host the programs talk to. On this platform the desktop's
// automation objects are served by a simulated host folder (--host DIR or TROV_HOST) or
// by the host's XML Select web service (--host-url URL, or Kind=webservice in [Host]).
class HostConfig {
public:
    static constexpr const char* kEnvironmentVariable = "TROV_HOST";
    static constexpr const char* kProfileVariable = "TROV_HOST_PROFILE";
    static constexpr const char* kUserVariable = "TROV_HOST_USER";
    static constexpr const char* kPasswordVariable = "TROV_HOST_PASSWORD";

    // The host folder: the option value when given, otherwise TROV_HOST; empty when
    // neither names one.
    static QString resolve(const QString& optionValue);
    // The host: --host DIR (folderOption), else --host-url URL (urlOption), else
    // TROV_HOST, else the [Host] section of settings. A web service takes its profile,
    // user and password from TROV_HOST_PROFILE, TROV_HOST_USER and TROV_HOST_PASSWORD,
    // each else from [Host]. Throws trov::Error naming the option, variable or key that
    // is missing or wrong.
    static HostChoice choose(const QString& folderOption, const QString& urlOption,
                             const Settings& settings, const ProtectedValue& protector);
    // Whether the reservation desktop counts as running: a host folder is configured
    // and its host loads.
    static bool isDesktopRunning(const QString& folder);
    // Creates the session's channels when a host folder is configured. A host that does
    // not load leaves both channels empty and its reason in the log ("Error:" line).
    // Returns whether the terminal channel exists afterwards.
    static bool createChannels(HostSession& session, const QString& folder);
    // The same for a chosen host. A web service is not called yet: its session begins
    // with the first exchange.
    static bool createChannels(HostSession& session, const HostChoice& choice);
};

} // namespace trov
