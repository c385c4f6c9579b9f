#include "processlist.h"

#include "base/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace trov {
namespace {

const QString kRecordSuffix = QStringLiteral(".rec");

const QString kProc = QStringLiteral("/proc");

QString ProcFile(const QString& root, qint64 pid, const char* name) {
    return QStringLiteral("%1/%2/%3").arg(root).arg(pid).arg(QLatin1String(name));
}

QByteArray ReadProcFile(const QString& root, qint64 pid, const char* name) {
    QFile file(ProcFile(root, pid, name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Fields of /proc/<pid>/stat after the command name: [0] is the state, [19] the start
// time in clock ticks since boot (field 22 of the file).
QList<QByteArray> StatFields(const QString& root, qint64 pid) {
    const QByteArray stat = ReadProcFile(root, pid, "stat");
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    return stat.mid(close + 1).trimmed().split(' ');
}

QString StartTimeOf(const QString& root, qint64 pid) {
    const QList<QByteArray> fields = StatFields(root, pid);
    return fields.size() > 19 ? QString::fromLatin1(fields[19]) : QString();
}

struct Record {
    qint64 pid = 0;
    QString startTime;
    QString className;
    QString caption;
};

Record ParseRecord(const QByteArray& data) {
    Record r;
    for (const QByteArray& rawLine : data.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key == QStringLiteral("pid"))
            r.pid = value.toLongLong();
        else if (key == QStringLiteral("start"))
            r.startTime = value;
        else if (key == QStringLiteral("class"))
            r.className = value;
        else if (key == QStringLiteral("caption"))
            r.caption = value;
    }
    return r;
}

} // namespace

ProcessList::ProcessList(QString recordFolder, QString procRoot)
    : m_recordFolder(std::move(recordFolder)), m_procRoot(std::move(procRoot)) {}

QString ProcessList::DefaultRecordFolder() {
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return runtime + QStringLiteral("/Wayfolio");
}

QString ProcessList::ExecutableNameOf(qint64 pid, const QString& procRoot) {
    QString target = QFile::symLinkTarget(ProcFile(procRoot, pid, "exe"));
    if (!target.isEmpty()) {
        if (target.endsWith(QStringLiteral(" (deleted)")))
            target.chop(10);
        return QFileInfo(target).fileName().toUpper();
    }
    // Another user's process: the kernel's short command name is all there is.
    return QString::fromLocal8Bit(ReadProcFile(procRoot, pid, "comm")).trimmed().toUpper();
}

bool ProcessList::IsAlive(qint64 pid, const QString& procRoot) {
    const QList<QByteArray> fields = StatFields(procRoot, pid);
    return !fields.isEmpty() && fields[0] != "Z" && fields[0] != "X";
}

void ProcessList::RefreshProcessList() {
    m_entries.clear();
    const QDir records(m_recordFolder);
    for (const QFileInfo& info :
         records.entryInfoList({QLatin1Char('*') + kRecordSuffix}, QDir::Files, QDir::Name)) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const Record r = ParseRecord(file.readAll());
        file.close();
        if (r.pid <= 0 || !IsAlive(r.pid, m_procRoot) ||
            StartTimeOf(m_procRoot, r.pid) != r.startTime) {
            QFile::remove(info.filePath()); // its window is gone
            continue;
        }
        m_entries.append({ExecutableNameOf(r.pid, m_procRoot), r.caption, r.className, r.pid});
    }
    const QDir proc(m_procRoot);
    for (const QString& name : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = name.toLongLong(&numeric);
        if (!numeric || !IsAlive(pid, m_procRoot))
            continue;
        const QString executable = ExecutableNameOf(pid, m_procRoot);
        if (!executable.isEmpty())
            m_entries.append({executable, QString(), QString(), pid});
    }
}

bool ProcessList::IsProgramRunning(const QString& path) {
    RefreshProcessList();
    const QString wanted = QFileInfo(path).fileName().toUpper();
    for (const Entry& entry : m_entries)
        if (entry.executableName == wanted)
            return true;
    return false;
}

MainWindowRecord::MainWindowRecord(QString recordFolder, qint64 pid, const QString& className,
                                   const QString& caption)
    : m_path(recordFolder + QStringLiteral("/%1").arg(pid) + kRecordSuffix), m_pid(pid),
      m_className(className), m_caption(caption) {
    QDir().mkpath(recordFolder);
    QFile::setPermissions(recordFolder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    write();
}

MainWindowRecord::~MainWindowRecord() {
    QFile::remove(m_path);
}

void MainWindowRecord::setCaption(const QString& caption) {
    m_caption = caption;
    write();
}

void MainWindowRecord::write() const {
    QString caption = m_caption;
    caption.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString text = QStringLiteral("pid=%1\nstart=%2\nclass=%3\ncaption=%4\n")
                             .arg(m_pid)
                             .arg(StartTimeOf(kProc, m_pid), m_className, caption);
    WriteFileAtomically(m_path, text.toUtf8());
}

} // namespace trov
