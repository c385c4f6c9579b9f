#include "simulatedhost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringDecoder>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace trov {
namespace {

const QString kSignInScreenLine = QStringLiteral("SIGN IN REQUIRED");
const QString kMoreFollows = QStringLiteral(")<SOM/>");

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// What a file of the host folder is when it is no regular file.
QString KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("no regular file");
}

// The bytes of a host file, or why it cannot be used. Only a regular file (links
// followed) of at most SimulatedHost::kFileLimit bytes is read: a pipe would wait for
// ever and a device such as /dev/zero never ends. The file is opened without waiting and
// checked as opened, so nothing can be put in its place between check and read.
std::optional<QByteArray> ReadHostFile(const QString& path, QString& fault) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        fault = QStringLiteral("cannot be read: ") + QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    const struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        fault = QStringLiteral("cannot be read: ") + QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        fault = QStringLiteral("is %1, not a regular file").arg(KindOf(status.st_mode));
        return std::nullopt;
    }
    const QString tooLarge = QStringLiteral("is larger than %1 MB, the most a host file may hold")
                                 .arg(SimulatedHost::kFileLimit / (1024 * 1024));
    if (status.st_size > SimulatedHost::kFileLimit) {
        fault = tooLarge;
        return std::nullopt;
    }
    // Read to the end, but never past the limit: the file may grow meanwhile.
    QByteArray data;
    data.resize(qsizetype(status.st_size) + 1);
    qsizetype size = 0;
    for (;;) {
        if (size == data.size()) {
            if (size > SimulatedHost::kFileLimit) {
                fault = tooLarge;
                return std::nullopt;
            }
            data.resize(std::min<qsizetype>(data.size() * 2, SimulatedHost::kFileLimit + 1));
        }
        const ssize_t got = ::read(fd, data.data() + size, size_t(data.size() - size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            fault =
                QStringLiteral("cannot be read: ") + QString::fromLocal8Bit(std::strerror(errno));
            return std::nullopt;
        }
        if (got == 0)
            break;
        size += got;
    }
    data.resize(size);
    return data;
}

// Whether the file, links followed, lies inside the folder; a missing one does (its
// reading then says that it is missing).
bool StaysInside(const QString& path, const QString& folder) {
    const QString target = QFileInfo(path).canonicalFilePath();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    return target.isEmpty() || canonicalFolder.isEmpty() ||
           target.startsWith(canonicalFolder + QLatin1Char('/'));
}

// Reads host.json and reports every fault with the file's name.
class RulesReader {
public:
    explicit RulesReader(QString fileName) : m_fileName(std::move(fileName)) {}

    [[noreturn]] void fail(const QString& what) const {
        throw Error(QStringLiteral("Simulated host file %1: %2").arg(Native(m_fileName), what));
    }

    std::optional<QString> optionalText(const QJsonObject& o, const QString& key,
                                        const QString& where) const {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return std::nullopt;
        if (!v.isString())
            fail(QStringLiteral("%1: \"%2\" must be a text").arg(where, key));
        return v.toString();
    }

    QStringList textList(const QJsonObject& o, const QString& key, const QString& where) const {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return {};
        if (!v.isArray())
            fail(QStringLiteral("%1: \"%2\" must be a list of texts").arg(where, key));
        QStringList texts;
        for (const QJsonValue& item : v.toArray()) {
            if (!item.isString())
                fail(QStringLiteral("%1: \"%2\" must be a list of texts").arg(where, key));
            texts.append(item.toString());
        }
        return texts;
    }

    // A reply or screen file: a path relative to the host folder that stays inside it.
    QString filePath(const QString& path, const QString& key, const QString& where) const {
        const QString clean = QDir::cleanPath(path);
        if (path.isEmpty() || clean == QStringLiteral("."))
            fail(QStringLiteral("%1: \"%2\" must name a file").arg(where, key));
        if (QDir::isAbsolutePath(path) || clean == QStringLiteral("..") ||
            clean.startsWith(QStringLiteral("../")))
            fail(QStringLiteral("%1: \"%2\" path %3 leaves the host folder").arg(where, key, path));
        return path;
    }

    QJsonArray ruleList(const QJsonObject& o, const QString& key) const {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return {};
        if (!v.isArray())
            fail(QStringLiteral("\"%1\" must be a list of rules").arg(key));
        const QJsonArray rules = v.toArray();
        for (qsizetype i = 0; i < rules.size(); ++i)
            if (!rules[i].isObject())
                fail(QStringLiteral("%1 rule %2 must be an object").arg(key).arg(i + 1));
        return rules;
    }

    SimulatedHost::StructuredRule structuredRule(const QJsonObject& o, const QString& where) const {
        SimulatedHost::StructuredRule rule;
        rule.when = textList(o, QStringLiteral("when"), where);
        rule.current = optionalText(o, QStringLiteral("current"), where);
        rule.setCurrent = optionalText(o, QStringLiteral("setCurrent"), where);
        rule.error = optionalText(o, QStringLiteral("error"), where);
        const std::optional<QString> reply = optionalText(o, QStringLiteral("reply"), where);
        if (reply.has_value() == rule.error.has_value())
            fail(QStringLiteral("%1 needs either \"reply\" or \"error\"").arg(where));
        if (reply)
            rule.reply = filePath(*reply, QStringLiteral("reply"), where);
        return rule;
    }

    SimulatedHost::TerminalRule terminalRule(const QJsonObject& o, const QString& where) const {
        SimulatedHost::TerminalRule rule;
        const std::optional<QString> entry = optionalText(o, QStringLiteral("entry"), where);
        const std::optional<QString> prefix = optionalText(o, QStringLiteral("prefix"), where);
        if (entry.has_value() == prefix.has_value())
            fail(QStringLiteral("%1 needs either \"entry\" or \"prefix\"").arg(where));
        rule.isPrefix = prefix.has_value();
        rule.entry = rule.isPrefix ? *prefix : *entry;
        rule.current = optionalText(o, QStringLiteral("current"), where);
        rule.setCurrent = optionalText(o, QStringLiteral("setCurrent"), where);
        rule.error = optionalText(o, QStringLiteral("error"), where);
        const bool hasScreens = o.contains(QStringLiteral("screens"));
        if (hasScreens == rule.error.has_value())
            fail(QStringLiteral("%1 needs either \"screens\" or \"error\"").arg(where));
        for (const QString& screen : textList(o, QStringLiteral("screens"), where))
            rule.screens.append(filePath(screen, QStringLiteral("screens"), where));
        return rule;
    }

private:
    QString m_fileName;
};

// Line and column (both from 1, the column in characters) of a byte offset into UTF-8 data.
// The JSON parser's offset is where it stopped, at or just after the offending character.
QString Position(const QByteArray& data, qsizetype offset) {
    offset = std::clamp<qsizetype>(offset, 0, data.size());
    const QByteArray before = data.left(offset);
    const qsizetype line = before.count('\n') + 1;
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    const qsizetype column = QString::fromUtf8(before.mid(lineStart)).size() + 1;
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

} // namespace

QString UnwrapTerminalEntry(const QString& entry) {
    static const QString open = QStringLiteral("<FORMAT>");
    static const QString close = QStringLiteral("</FORMAT>");
    if (entry.startsWith(open) && entry.endsWith(close) &&
        entry.size() >= open.size() + close.size())
        return entry.mid(open.size(), entry.size() - open.size() - close.size());
    return entry;
}

QStringList SplitScreenLines(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.constLast().isEmpty())
        lines.removeLast(); // the break ending the last line, or an empty file
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

std::shared_ptr<SimulatedHost> SimulatedHost::load(const QString& folder) {
    const QFileInfo folderInfo(folder);
    if (folder.isEmpty() || !folderInfo.exists())
        throw Error(
            QStringLiteral("The simulated host folder %1 does not exist").arg(Native(folder)));
    if (!folderInfo.isDir())
        throw Error(QStringLiteral("The simulated host %1 is not a folder: give the folder that "
                                   "holds host.json")
                        .arg(Native(folder)));
    const QString fileName = QDir(folder).filePath(QStringLiteral("host.json"));
    if (!QFileInfo::exists(fileName))
        throw Error(
            QStringLiteral("The simulated host file %1 does not exist").arg(Native(fileName)));
    if (!StaysInside(fileName, folder))
        throw Error(QStringLiteral("The simulated host file %1 leads out of the host folder")
                        .arg(Native(fileName)));
    QString fault;
    const std::optional<QByteArray> read = ReadHostFile(fileName, fault);
    if (!read)
        throw Error(QStringLiteral("The simulated host file %1 %2").arg(Native(fileName), fault));
    const QByteArray& data = *read;

    const RulesReader reader(fileName);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        reader.fail(QStringLiteral("not valid JSON at %1: %2")
                        .arg(Position(data, parseError.offset), parseError.errorString()));
    if (!doc.isObject())
        reader.fail(QStringLiteral("the top level must be an object"));
    const QJsonObject root = doc.object();

    std::shared_ptr<SimulatedHost> host(new SimulatedHost);
    host->m_folder = folderInfo.absoluteFilePath();

    const QJsonValue signedIn = root.value(QStringLiteral("signedIn"));
    if (!signedIn.isUndefined() && !signedIn.isBool())
        reader.fail(QStringLiteral("\"signedIn\" must be true or false"));
    host->m_signedIn = signedIn.toBool(true);

    host->m_current =
        reader.optionalText(root, QStringLiteral("current"), QStringLiteral("top level"))
            .value_or(QString());

    const QJsonValue latency = root.value(QStringLiteral("latencyMs"));
    if (!latency.isUndefined()) {
        const double ms = latency.toDouble(-1);
        if (!latency.isDouble() || ms < 0 || ms > 3600000 || ms != static_cast<int>(ms))
            reader.fail(QStringLiteral("\"latencyMs\" must be a whole number of milliseconds "
                                       "from 0 to 3600000"));
        host->m_latencyMs = static_cast<int>(ms);
    }

    const QJsonArray structured = reader.ruleList(root, QStringLiteral("structured"));
    for (qsizetype i = 0; i < structured.size(); ++i)
        host->m_structured.append(reader.structuredRule(
            structured[i].toObject(), QStringLiteral("structured rule %1").arg(i + 1)));
    const QJsonArray terminal = reader.ruleList(root, QStringLiteral("terminal"));
    for (qsizetype i = 0; i < terminal.size(); ++i)
        host->m_terminal.append(reader.terminalRule(terminal[i].toObject(),
                                                    QStringLiteral("terminal rule %1").arg(i + 1)));
    return host;
}

void SimulatedHost::delay() const {
    if (m_latencyMs > 0)
        QThread::msleep(static_cast<unsigned long>(m_latencyMs));
}

bool SimulatedHost::currentMatches(const std::optional<QString>& current) const {
    return !current.has_value() || *current == m_current;
}

const SimulatedHost::TerminalRule* SimulatedHost::findTerminalRule(const QString& entry) const {
    for (const TerminalRule& rule : m_terminal) {
        const bool entryMatches =
            rule.isPrefix ? entry.startsWith(rule.entry) : entry == rule.entry;
        if (entryMatches && currentMatches(rule.current))
            return &rule;
    }
    return nullptr;
}

QString SimulatedHost::readTextFile(const QString& relativePath) const {
    const QString path = QDir(m_folder).filePath(relativePath);
    // The rules name files inside the folder; a link must not lead out of it either.
    if (!StaysInside(path, m_folder))
        throw AutomationError(QStringLiteral("Simulated host file %1 leads out of the host folder")
                                  .arg(Native(path)));
    QString fault;
    const std::optional<QByteArray> read = ReadHostFile(path, fault);
    if (!read)
        throw AutomationError(QStringLiteral("Simulated host file %1 %2").arg(Native(path), fault));
    const QByteArray& data = *read;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        throw AutomationError(
            QStringLiteral("Simulated host file %1 is not valid UTF-8").arg(Native(path)));
    return text;
}

void SimulatedHost::showScreen(qsizetype index) {
    QStringList lines = SplitScreenLines(readTextFile(m_pendingScreens[index]));
    if (index + 1 < m_pendingScreens.size())
        lines.append(kMoreFollows);
    m_screen = std::move(lines);
    m_shownScreen = index;
}

void SimulatedHost::MakeEntry(const QString& wrappedEntry) {
    delay();
    m_screen.clear();
    if (!m_signedIn) {
        m_pendingScreens.clear();
        m_shownScreen = -1;
        m_screen = QStringList{kSignInScreenLine};
        return;
    }
    const QString entry = UnwrapTerminalEntry(wrappedEntry);
    if (entry == QStringLiteral("MD")) {
        if (m_shownScreen >= 0 && m_shownScreen + 1 < m_pendingScreens.size()) {
            showScreen(m_shownScreen + 1);
        } else {
            // Past the last screen: nothing more to show, now or on a further "MD".
            m_pendingScreens.clear();
            m_shownScreen = -1;
        }
        return;
    }
    m_pendingScreens.clear();
    m_shownScreen = -1;
    const TerminalRule* rule = findTerminalRule(entry);
    if (!rule)
        return;
    if (rule->error)
        throw AutomationError(*rule->error);
    m_pendingScreens = rule->screens;
    if (!m_pendingScreens.isEmpty())
        showScreen(0);
    if (rule->setCurrent)
        m_current = *rule->setCurrent;
}

int SimulatedHost::NumResponseLines() {
    return static_cast<int>(m_screen.size());
}

QString SimulatedHost::ResponseLine(int index) {
    if (index < 0 || index >= m_screen.size())
        throw AutomationError(
            QStringLiteral("Response line %1 does not exist; the screen has %2 lines")
                .arg(index)
                .arg(m_screen.size()));
    return m_screen[index];
}

QString SimulatedHost::ExecuteXMLQuery(const QString& request, const QString& application) {
    delay();
    m_lastApplication = application;
    for (const StructuredRule& rule : m_structured) {
        if (!currentMatches(rule.current))
            continue;
        const bool allOccur =
            std::all_of(rule.when.cbegin(), rule.when.cend(),
                        [&](const QString& text) { return request.contains(text); });
        if (!allOccur)
            continue;
        if (rule.error)
            throw AutomationError(*rule.error);
        QString reply = readTextFile(rule.reply);
        if (rule.setCurrent)
            m_current = *rule.setCurrent;
        return reply;
    }
    throw AutomationError(QStringLiteral("no reply for request"));
}

} // namespace trov
