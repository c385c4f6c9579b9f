#include "updaterun.h"

#include "base/paths.h"

namespace trov {

QString FindDataFile(const QString& folder, const QString& name) {
    return FindFileIgnoringCase(FindFileIgnoringCase(folder, QStringLiteral("Data")), name);
}

QString UpdateRun::systemDatabase() const {
    return FindDataFile(installFolder, QStringLiteral("sys.mdb"));
}

QString UpdateRun::downloadedSystemDatabase() const {
    return FindDataFile(installFolder, QStringLiteral("dn_sys.mdb"));
}

QString UpdateRun::languageDatabase() const {
    return FindDataFile(installFolder, translationCode + QStringLiteral(".mdb"));
}

QString UpdateRun::downloadedLanguageDatabase() const {
    return FindDataFile(installFolder,
                        QStringLiteral("dn_") + translationCode + QStringLiteral(".mdb"));
}

} // namespace trov
