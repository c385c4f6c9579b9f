#include "hostconfig.h"

#include "base/inifile.h"
#include "platform/protectedvalue.h"

#include <QDir>
#include <QProcessEnvironment>

namespace trov {
namespace {

const QString kSimulated = QStringLiteral("simulated");
const QString kWebService = QStringLiteral("webservice");

QString Environment(const char* name) {
    return QProcessEnvironment::systemEnvironment().value(QString::fromLatin1(name));
}

QString SettingsName(const IniFile& ini) {
    return ini.fileName().isEmpty() ? QStringLiteral("the settings file")
                                    : QDir::toNativeSeparators(ini.fileName());
}

// A value of the web-service account: the environment variable, else the [Host] key.
QString AccountValue(const char* variable, const QString& stored, const QString& key,
                     const QString& what, const IniFile& ini) {
    const QString fromEnvironment = Environment(variable);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    if (!stored.isEmpty())
        return stored;
    throw Error(QStringLiteral("The web-service host needs a %1: set %2 or %3= in section "
                               "[%4] of %5")
                    .arg(what, QString::fromLatin1(variable), key, HostSettings::kSection,
                         SettingsName(ini)));
}

} // namespace

const QString HostSettings::kSection = QStringLiteral("Host");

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

HostSettings HostSettings::read(const IniFile& ini, const ProtectedValue& protector,
                                bool withPassword) {
    HostSettings s;
    s.kind = ini.readString(kSection, QStringLiteral("Kind")).trimmed().toLower();
    s.folder = ini.readString(kSection, QStringLiteral("Folder")).trimmed();
    s.url = ini.readString(kSection, QStringLiteral("Url")).trimmed();
    s.profile = ini.readString(kSection, QStringLiteral("Profile")).trimmed();
    s.user = ini.readString(kSection, QStringLiteral("User")).trimmed();
    const QString timeout = ini.readString(kSection, QStringLiteral("TimeoutSeconds")).trimmed();
    if (!timeout.isEmpty()) {
        bool ok = false;
        s.timeoutSeconds = timeout.toInt(&ok);
        if (!ok || s.timeoutSeconds < 1 || s.timeoutSeconds > 600)
            throw Error(QStringLiteral("TimeoutSeconds=%1 in section [%2] of %3 is not a number "
                                       "of seconds from 1 to 600")
                            .arg(timeout, kSection, SettingsName(ini)));
    }
    if (withPassword) {
        try {
            s.password = protector.open(ini.readString(kSection, QStringLiteral("Password")));
        } catch (const Error& e) {
            throw Error(QStringLiteral("The host password in section [%1] of %2 cannot be read: "
                                       "%3; enter it again under \"Host connection...\"")
                            .arg(kSection, SettingsName(ini), e.message()));
        }
    }
    return s;
}

void HostSettings::write(IniFile& ini, const ProtectedValue& protector) const {
    ini.writeString(kSection, QStringLiteral("Kind"), kind);
    ini.writeString(kSection, QStringLiteral("Folder"), folder);
    ini.writeString(kSection, QStringLiteral("Url"), url);
    ini.writeString(kSection, QStringLiteral("Profile"), profile);
    ini.writeString(kSection, QStringLiteral("User"), user);
    ini.writeInteger(kSection, QStringLiteral("TimeoutSeconds"), timeoutSeconds);
    if (password.isEmpty())
        ini.deleteKey(kSection, QStringLiteral("Password"));
    else
        ini.writeString(kSection, QStringLiteral("Password"), protector.seal(password));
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
                              const IniFile& settings, const ProtectedValue& protector) {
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
                            .arg(stored.kind, HostSettings::kSection, SettingsName(settings)));
        if (stored.url.isEmpty())
            throw Error(QStringLiteral("Kind=webservice in section [%1] of %2 needs Url=, the "
                                       "web service's endpoint")
                            .arg(HostSettings::kSection, SettingsName(settings)));
    }
    choice.kind = HostKind::WebService;
    WebServiceAccount& account = choice.account;
    account.url = QUrl(urlOption.isEmpty() ? stored.url : urlOption, QUrl::StrictMode);
    CheckEndpointUrl(account.url);
    account.profile = AccountValue(kProfileVariable, stored.profile, QStringLiteral("Profile"),
                                   QStringLiteral("host access profile"), settings);
    account.user = AccountValue(kUserVariable, stored.user, QStringLiteral("User"),
                                QStringLiteral("user name"), settings);
    // The stored password is opened only when the environment does not give one.
    if (Environment(kPasswordVariable).isEmpty())
        stored.password = HostSettings::read(settings, protector, true).password;
    account.password = AccountValue(kPasswordVariable, stored.password, QStringLiteral("Password"),
                                    QStringLiteral("password"), settings);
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
