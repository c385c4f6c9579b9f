/*
 * Supplies the facts for an About box: a fixed table of linked libraries with their licences, and
 * the paths the program works with. Both functions build a new result for the caller and keep no
 * state between calls. Paths start from one program folder and two codes, are looked up by file
 * name where letter case may differ, and are cleaned for display last.
 */
#include "aboutinfo.h"

#include "base/paths.h"
#include "platform/protectedvalue.h"
#include "platform/settings.h"

#include <QDir>

namespace trov {

// An entry in the name lists is a beginning without ".so" or a version, so "libz" covers a name
// such as "libz.so.1". A library that loads as several objects lists them together, as the C
// library does with its loader.
QList<LinkedLibrary> LinkedLibraries() {
    auto names = [](std::initializer_list<const char*> list) {
        QStringList out;
        for (const char* name : list)
            out.append(QString::fromLatin1(name));
        return out;
    };
    return {
        {QStringLiteral("Qt 6 (Core, Gui, Widgets, Network, Sql, PrintSupport)"),
         QStringLiteral("LGPL-3.0-only"),
         names({"libQt6Core", "libQt6Gui", "libQt6Widgets", "libQt6Network", "libQt6Sql",
                "libQt6PrintSupport"})},
        {QStringLiteral("Qt WebEngine (Chromium)"),
         QStringLiteral("LGPL-3.0-only; Chromium: BSD-3-Clause and others"),
         names({"libQt6WebEngineCore", "libQt6WebEngineWidgets"})},
        {QStringLiteral("Qt PDF (PDFium)"), QStringLiteral("LGPL-3.0-only; PDFium: BSD-3-Clause"),
         names({"libQt6Pdf"})},
        {QStringLiteral("QScintilla"), QStringLiteral("GPL-3.0-only"),
         names({"libqscintilla2_qt6"})},
        {QStringLiteral("libsmbclient (Samba)"), QStringLiteral("GPL-3.0-or-later"),
         names({"libsmbclient"})},
        {QStringLiteral("libsodium"), QStringLiteral("ISC"), names({"libsodium"})},
        {QStringLiteral("pugixml"), QStringLiteral("MIT"), names({"libpugixml"})},
        {QStringLiteral("libical"), QStringLiteral("MPL-2.0 OR LGPL-2.1-only"), names({"libical"})},
        {QStringLiteral("zlib"), QStringLiteral("Zlib"), names({"libz"})},
        {QStringLiteral("VMime"), QStringLiteral("GPL-3.0-or-later"), names({"libvmime"})},
        {QStringLiteral("qpdf"), QStringLiteral("Apache-2.0"), names({"libqpdf"})},
        {QStringLiteral("GNU C library"), QStringLiteral("LGPL-2.1-or-later"),
         names({"libc", "libm", "ld-linux-x86-64"})},
        {QStringLiteral("GNU C++ library"),
         QStringLiteral("GPL-3.0-or-later WITH GCC-exception-3.1"),
         names({"libstdc++", "libgcc_s"})},
    };
}

// The two codes are independent: "en" and "de" look for en.ini in the program folder and de.mdb in
// Data.
ProgramLocations LocateProgramFiles(const QString& programFolder, const QString& languageCode,
                                    const QString& translationCode) {
    // The names below are appended directly, so "/opt/trov" without the slash would give
    // "/opt/trovData".
    const QString folder = WithTrailingSlash(programFolder);
    // cleanPath also drops the trailing slash, so the folder itself is shown as "/opt/trov".
    const auto shown = [](const QString& path) {
        return QDir::toNativeSeparators(QDir::cleanPath(path));
    };
    ProgramLocations where;
    where.programFolder = shown(folder);
    where.settingsFile = shown(Settings::FileIn(folder));
    where.languageFile = shown(FindFileIgnoringCase(folder, languageCode + QStringLiteral(".ini")));
    const QString data = folder + QStringLiteral("Data");
    where.systemDatabase = shown(FindFileIgnoringCase(data, QStringLiteral("sys.mdb")));
    where.languageDatabase =
        shown(FindFileIgnoringCase(data, translationCode + QStringLiteral(".mdb")));
    where.updateLog = shown(FindFileIgnoringCase(folder, QStringLiteral("update.log")));
    where.mailFolder = shown(folder + QStringLiteral("Mail"));
    where.userKey = shown(ProtectedValue::DefaultKeyFile());
    return where;
}

} // namespace trov
