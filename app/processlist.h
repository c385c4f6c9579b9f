#pragma once

#include <QList>
#include <QString>

namespace trov {

// The desktop's processes and main windows as the updater checks see them. Processes
// come from /proc; a main window is known by the record that its process leaves in the
// record folder while the window exists.
class ProcessList {
public:
    struct Entry {
        QString executableName; // file name of the process's executable, upper case
        QString caption;        // window caption; empty for a process without a record
        QString className;      // window class name; empty for a process without a record
        qint64 pid = 0;
    };

    // recordFolder: where main windows leave their records (DefaultRecordFolder()).
    // procRoot: the process table the kernel shows (tests give a folder of their own).
    explicit ProcessList(QString recordFolder = DefaultRecordFolder(),
                         QString procRoot = QStringLiteral("/proc"));

    // The user's runtime folder + "/Wayfolio".
    static QString DefaultRecordFolder();

    // Rebuilds the list: one entry per live main-window record, then one per process.
    void RefreshProcessList();
    const QList<Entry>& entries() const { return m_entries; }

    // Refreshes the list and answers whether a process runs the executable of path
    // (file names compared without regard to letter case).
    bool IsProgramRunning(const QString& path);

    const QString& recordFolder() const { return m_recordFolder; }

    const QString& procRoot() const { return m_procRoot; }

    // The upper-cased executable file name of a running process; empty when it is gone.
    static QString ExecutableNameOf(qint64 pid, const QString& procRoot = QStringLiteral("/proc"));
    // Whether the process exists and has not ended (a zombie counts as ended).
    static bool IsAlive(qint64 pid, const QString& procRoot = QStringLiteral("/proc"));

private:
    QString m_recordFolder;
    QString m_procRoot;
    QList<Entry> m_entries;
};

// The record a main window leaves for the process list: written when the
// window is created, removed when it is destroyed. A record outlived by its process
// (or whose process id was reused) is ignored and cleaned up by the next refresh.
class MainWindowRecord {
public:
    MainWindowRecord(QString recordFolder, qint64 pid, const QString& className,
                     const QString& caption);
    ~MainWindowRecord();
    MainWindowRecord(const MainWindowRecord&) = delete;
    MainWindowRecord& operator=(const MainWindowRecord&) = delete;

    void setCaption(const QString& caption);
    const QString& path() const { return m_path; }

private:
    void write() const;

    QString m_path;
    qint64 m_pid;
    QString m_className;
    QString m_caption;
};

} // namespace trov
