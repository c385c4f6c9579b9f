#include "hostsession.h"

#include <QSet>
#include <QStringList>

namespace trov {
namespace {

const QString kMoreFollows = QStringLiteral(")<SOM/>");
const QString kMask = QStringLiteral("********");

QString Wrapped(const QString& entry) {
    return QStringLiteral("<FORMAT>") + entry + QStringLiteral("</FORMAT>");
}

QString Banner(const QString& head, QChar arrow) {
    return head + QString(10, QLatin1Char(' ')) + QString(80, arrow);
}

const QString kRequestBanner = Banner(QStringLiteral(">Request"), QLatin1Char('>'));
const QString kResponseBanner = Banner(QStringLiteral(">Response"), QLatin1Char('<'));

QString JoinLines(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// The password of an entry that answers the sign-on's password prompt; empty for others.
QString PasswordOf(const QString& entry) {
    static const QString prompt = QStringLiteral("PASSWORD?");
    if (!entry.startsWith(prompt, Qt::CaseInsensitive))
        return {};
    return entry.mid(prompt.size()).trimmed();
}

// A structured request named for a failure report: its root element and the values it
// carries, such as "FlightService_6_0 CI 65 20270101 TPE LHR Y N", cut to a line's length.
QString RequestName(const QString& request) {
    constexpr qsizetype kLength = 120;
    const qsizetype open = request.indexOf(QLatin1Char('<'));
    qsizetype end = open + 1;
    while (end > 0 && end < request.size() && !request.at(end).isSpace() &&
           request.at(end) != QLatin1Char('>') && request.at(end) != QLatin1Char('/'))
        ++end;
    QString name = open >= 0 && end > open + 1 ? request.mid(open + 1, end - open - 1)
                                               : QStringLiteral("structured request");
    for (qsizetype at = request.indexOf(QLatin1Char('>')); at >= 0 && name.size() < kLength;) {
        const qsizetype next = request.indexOf(QLatin1Char('<'), at + 1);
        const QStringView text =
            QStringView(request).sliced(at + 1, (next < 0 ? request.size() : next) - at - 1);
        if (!text.trimmed().isEmpty())
            name += QLatin1Char(' ') + text.trimmed().left(kLength).toString();
        at = next < 0 ? -1 : request.indexOf(QLatin1Char('>'), next);
    }
    return name.size() > kLength ? name.left(kLength - 3) + QStringLiteral("...") : name;
}

// Holds a secret for the duration of one exchange.
class SecretScope {
public:
    SecretScope(QString& slot, const QString& secret) : m_slot(slot) { m_slot = secret; }
    ~SecretScope() { m_slot.clear(); }
    SecretScope(const SecretScope&) = delete;
    SecretScope& operator=(const SecretScope&) = delete;

private:
    QString& m_slot;
};

} // namespace

const QString HostSession::kErrorPrefix = QStringLiteral("錯誤> ");
const QString HostSession::kSignInMessage = QStringLiteral("Please sign in Galileo Desktop!");

HostSession::HostSession() = default;

HostSession::~HostSession() {
    // The channels go first, while the log still takes the line of an ending session.
    ReleaseChannels();
}

void HostSession::CreateChannels(ChannelFactory& factory) {
    try {
        m_terminal = factory.createTerminal();
        m_structured = factory.createStructuredQuery();
        return;
    } catch (const Error& e) {
        AddLogLine(QStringLiteral("Error:") + e.message());
    } catch (const std::exception& e) {
        AddLogLine(QStringLiteral("Error:") + QString::fromLocal8Bit(e.what()));
    }
    ReleaseChannels();
}

void HostSession::SetChannels(std::shared_ptr<TerminalEmulation> terminal,
                              std::shared_ptr<StructuredQuery> structured) {
    m_terminal = std::move(terminal);
    m_structured = std::move(structured);
}

void HostSession::ReleaseChannels() {
    m_terminal.reset();
    m_structured.reset();
}

void HostSession::pump() {
    if (m_pump)
        m_pump();
}

void HostSession::AddLogLine(const QString& line) {
    m_log.append(masked(line));
}

void HostSession::logXml(const QString& xml) {
    if (m_secret.isEmpty())
        m_log.appendXml(xml);
    else
        AddLogLine(LogForm(xml));
}

QString HostSession::masked(QString text) const {
    if (!m_secret.isEmpty())
        text.replace(m_secret, kMask);
    return text;
}

void HostSession::fail(const QString& request, const QString& message, bool signInRequired) {
    m_lastError = masked(message);
    m_signInRequired = signInRequired;
    m_log.append(kErrorPrefix + m_lastError);
    m_failures.append({masked(request), m_lastError, signInRequired});
}

TerminalEmulation& HostSession::terminal() const {
    if (!m_terminal)
        throw Error(QStringLiteral("No terminal channel: Galileo Desktop was not available "
                                   "when the program started"));
    return *m_terminal;
}

StructuredQuery& HostSession::structuredQuery() const {
    if (!m_structured)
        throw Error(QStringLiteral("No structured-query channel: Galileo Desktop was not "
                                   "available when the program started"));
    return *m_structured;
}

QString HostSession::SendTerminalEntry(const QString& entry, const QString& secret) {
    const SecretScope secretScope(m_secret, secret.isEmpty() ? PasswordOf(entry) : secret);
    m_lastError.clear();
    m_signInRequired = false;
    QStringList collected;
    bool atSignIn = false;
    try {
        AddLogLine(QStringLiteral(">") + Banner(entry, QLatin1Char('>')));
        pump();
        TerminalEmulation& host = terminal();
        host.MakeEntry(Wrapped(entry));

        if (host.NumResponseLines() > 0 &&
            host.ResponseLine(0).left(7) == QStringLiteral("SIGN IN")) {
            atSignIn = true;
            throw Error(QStringLiteral("Operation aborted: Galileo Desktop is not signed in"));
        }

        // On later pages the lines that repeat what is already collected are dropped up
        // to the first new line; from there on the rest of the page is kept, repeats too.
        QSet<QString> seen;
        bool firstPage = true;
        bool newLineSeen = false;
        for (;;) {
            const int count = host.NumResponseLines();
            for (int i = 0; i < count; ++i) {
                const QString line = host.ResponseLine(i);
                if (line == kMoreFollows)
                    continue;
                if (firstPage) {
                    collected.append(line);
                    seen.insert(line);
                } else if (!seen.contains(line)) {
                    collected.append(line);
                    seen.insert(line);
                    newLineSeen = true;
                } else if (newLineSeen) {
                    collected.append(line);
                }
                AddLogLine(line);
                pump();
            }
            if (count == 0 || host.ResponseLine(count - 1) != kMoreFollows)
                break;
            host.MakeEntry(Wrapped(QStringLiteral("MD")));
            AddLogLine(QStringLiteral(">MD"));
            firstPage = false;
            newLineSeen = false;
            pump();
            if (host.NumResponseLines() == 0)
                break;
        }
    } catch (const Error& e) {
        fail(entry, e.message(), atSignIn);
    } catch (const std::exception& e) {
        fail(entry, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        fail(entry, QStringLiteral("Unknown failure of the terminal channel"));
    }
    pump();
    return JoinLines(collected);
}

QString HostSession::SendStructuredQuery(const QString& request) {
    m_lastError.clear();
    m_signInRequired = false;
    try {
        pump();
        AddLogLine(kRequestBanner);
        logXml(request);
        const QString reply = structuredQuery().ExecuteXMLQuery(request, ApplicationBlock());
        AddLogLine(kResponseBanner);
        logXml(reply);
        return reply;
    } catch (const Error& e) {
        fail(RequestName(request), e.message());
    } catch (const std::exception& e) {
        fail(RequestName(request), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        fail(RequestName(request),
             QStringLiteral("Unknown failure of the structured-query channel"));
    }
    return {};
}

QString HostSession::ApplicationBlock() {
    return QStringLiteral("<Application><VendorId>" TROV_VENDOR_ID
                          "</VendorId><VendorType>G</VendorType><SourceId>" TROV_SOURCE_ID
                          "</SourceId><SourceType>G</SourceType></Application>");
}

QString HostSession::LogForm(const QString& xml) {
    // "><" cannot overlap itself, so one pass of replace breaks at every such pair.
    QString text = xml;
    return text.replace(QStringLiteral("><"), QStringLiteral(">\r\n<"));
}

} // namespace trov
