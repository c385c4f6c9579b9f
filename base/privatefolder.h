#pragma once

#include <QString>
#include <QTemporaryDir>

namespace trov {

// A temporary folder of this process alone (mode 0700, removed with its contents when the
// object goes), for the files a conversion makes of an itinerary. Its name carries the
// program's name and the process id ("trov-cli-4711-AbC123"), so that a later run can
// tell the folder of a run that died and remove it (RemoveStaleWorkFolders()).
class PrivateWorkFolder {
public:
    PrivateWorkFolder();

    bool isValid() const { return m_dir.isValid(); }
    QString errorString() const { return m_dir.errorString(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// The name of this program's work folders before the process id ("trov-cli").
QString WorkFolderPrefix();

// Removes the work folders of this program that belong to this user and whose process no
// longer runs (a run that was killed); folders of running processes, of other users and
// links are left alone. Returns how many were removed.
int RemoveStaleWorkFolders();

} // namespace trov
