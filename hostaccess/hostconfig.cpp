#include "hostconfig.h"

#include "platform/protectedvalue.h"
#include "platform/settings.h"

#include <QDir>

namespace trov {
namespace {

const QString kSimulated = QStringLiteral("simulated");
const QString kWebService = QStringLiteral("webservice");

// One variable, not a copy of the whole environment (which would copy the password too).
QString Environment(const char* name) {
    return qEnvironmentVariable(name);
}

QString SettingsName(const Settings& ini) {
    return ini.fileName().isEmpty() ? QStringLiteral("the settings file")
                                    : QDir::toNativeSeparators(ini.fileName());
}

// A value of the web-service account: the environment variable, else the [Host] key.
QString AccountValue(const char* variable, const QString& stored, const QString& key,
                     const QString& what, const Settings& ini) {
    const QString fromEnvironment = Environment(variable);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    if (!stored.isEmpty())
        return stored;
    throw Error(QStringLiteral("The web-service host needs a %1: set %2 or %3= in section "
                               "[%4] of %5")
                    .arg(what, QString::fromLatin1(variable), key, StoredHostSection::kSection,
                         SettingsName(ini)));
}

} // namespace

std::shared_ptr<SimulatedHost> SimulatedHostFactory::host() {
    if (!m_host)
        m_host = SimulatedHost::load(m_folder);
    return m_host;
}

std::shared_ptr<TerminalEmulation> SimulatedHostFactory::createTerminal() {
    return host();
}

std::shared_ptr<StructuredQuery> SimulatedHostFactory::createStructuredQuery() {
    return host();
}

std::shared_ptr<WebServiceHost> WebServiceFactory::host() {
    if (!m_host) {
        // The log outlives no session of its own: the pointer follows it.
        QPointer<HostLog> log = m_log;
        m_host = std::make_shared<WebServiceHost>(m_account, [log](const QString& line) {
            if (log)
                log->append(line);
        });
    }
    return m_host;
}

std::shared_ptr<TerminalEmulation> WebServiceFactory::createTerminal() {
    return host();
}

std::shared_ptr<StructuredQuery> WebServiceFactory::createStructuredQuery() {
    return host();
}

HostSettings HostSettings::read(const Settings& settings, const ProtectedValue& protector,
                                bool withPassword) {
    const StoredHostSection stored = settings.host();
    HostSettings s;
    s.kind = stored.kind.toLower();
    s.folder = stored.folder;
    s.url = stored.url;
    s.profile = stored.profile;
    s.user = stored.user;
    const QString& timeout = stored.timeoutSeconds;
    if (!timeout.isEmpty()) {
        bool ok = false;
        s.timeoutSeconds = timeout.toInt(&ok);
        if (!ok || s.timeoutSeconds < 1 || s.timeoutSeconds > 600)
            throw Error(QStringLiteral("TimeoutSeconds=%1 in section [%2] of %3 is not a number "
                                       "of seconds from 1 to 600")
                            .arg(timeout, StoredHostSection::kSection, SettingsName(settings)));
    }
    if (withPassword) {
        try {
            s.password = protector.open(stored.sealedPassword);
        } catch (const Error& e) {
            throw Error(QStringLiteral("The host password in section [%1] of %2 cannot be read: "
                                       "%3; enter it again under \"Host connection...\"")
                            .arg(StoredHostSection::kSection, SettingsName(settings), e.message()));
        }
    }
    return s;
}

void HostSettings::write(Settings& settings, const ProtectedValue& protector) const {
    StoredHostSection stored;
    stored.kind = kind;
    stored.folder = folder;
    stored.url = url;
    stored.profile = profile;
    stored.user = user;
    stored.timeoutSeconds = QString::number(timeoutSeconds);
    if (!password.isEmpty())
        stored.sealedPassword = protector.seal(password);
    settings.setHost(stored);
}

QString HostChoice::where() const {
    switch (kind) {
    case HostKind::Simulated:
        return QDir::toNativeSeparators(folder);
    case HostKind::WebService:
        return ShownUrl(account.url);
    case HostKind::None:
        break;
    }
    return {};
}

QString HostConfig::resolve(const QString& optionValue) {
    if (!optionValue.isEmpty())
        return optionValue;
    return Environment(kEnvironmentVariable);
}

HostChoice HostConfig::choose(const QString& folderOption, const QString& urlOption,
                              const Settings& settings, const ProtectedValue& protector) {
    if (!folderOption.isEmpty() && !urlOption.isEmpty())
        throw Error(QStringLiteral("Give either --host DIR or --host-url URL, not both"));
    HostChoice choice;
    const QString folder = urlOption.isEmpty() ? resolve(folderOption) : QString();
    if (!folder.isEmpty()) {
        choice.kind = HostKind::Simulated;
        choice.folder = folder;
        return choice;
    }
    HostSettings stored = HostSettings::read(settings, protector, false);
    if (urlOption.isEmpty()) {
        if (stored.kind.isEmpty())
            return choice;
        if (stored.kind == kSimulated) {
            if (stored.folder.isEmpty())
                return choice;
            choice.kind = HostKind::Simulated;
            choice.folder = stored.folder;
            return choice;
        }
        if (stored.kind != kWebService)
            throw Error(QStringLiteral("Kind=%1 in section [%2] of %3 must be simulated or "
                                       "webservice")
                            .arg(stored.kind, StoredHostSection::kSection, SettingsName(settings)));
        if (stored.url.isEmpty())
            throw Error(QStringLiteral("Kind=webservice in section [%1] of %2 needs Url=, the "
                                       "web service's endpoint")
                            .arg(StoredHostSection::kSection, SettingsName(settings)));
    }
    choice.kind = HostKind::WebService;
    WebServiceAccount& account = choice.account;
    const QString urlText = urlOption.isEmpty() ? stored.url : urlOption;
    account.url = QUrl(urlText, QUrl::StrictMode);
    CheckEndpointUrl(account.url, urlText);
    account.profile = AccountValue(kProfileVariable, stored.profile, QStringLiteral("Profile"),
                                   QStringLiteral("host access profile"), settings);
    account.user = AccountValue(kUserVariable, stored.user, QStringLiteral("User"),
                                QStringLiteral("user name"), settings);
    // From here on the process holds the password: not dumpable, and the variable gone
    // from the environment once read. The stored password is opened only when the
    // environment does not give one.
    account.hold = std::make_shared<const CredentialHold>();
    account.password = TakeSecretFromEnvironment(kPasswordVariable);
    if (account.password.isEmpty()) {
        stored.password = HostSettings::read(settings, protector, true).password;
        account.password =
            AccountValue(kPasswordVariable, stored.password, QStringLiteral("Password"),
                         QStringLiteral("password"), settings);
        WipeText(stored.password);
    }
    account.timeoutMs = stored.timeoutSeconds * 1000;
    return choice;
}

bool HostConfig::isDesktopRunning(const QString& folder) {
    if (folder.isEmpty())
        return false;
    try {
        SimulatedHost::load(folder);
        return true;
    } catch (const Error&) {
        return false;
    }
}

bool HostConfig::createChannels(HostSession& session, const QString& folder) {
    if (folder.isEmpty())
        return false;
    SimulatedHostFactory factory(folder);
    session.CreateChannels(factory);
    return session.hasTerminal();
}

bool HostConfig::createChannels(HostSession& session, const HostChoice& choice) {
    switch (choice.kind) {
    case HostKind::None:
        return false;
    case HostKind::Simulated:
        return createChannels(session, choice.folder);
    case HostKind::WebService: {
        // The channels of an earlier host go first, ending its session.
        session.ReleaseChannels();
        WebServiceFactory factory(choice.account, session.log());
        session.CreateChannels(factory);
        return session.hasTerminal();
    }
    }
    return false;
}

} // namespace trov
