// A catalogue row of Params whose code names no placeholder (a bare "@") reaches the
// composition by the back door (the database edited by hand, an old refresh): trov-cli
// composes the itinerary as if the row were not there and warns of it.
#include "tests/support/programfoldercopy.h"
#include "tests/support/trovcli.h"

#include <gtest/gtest.h>

namespace {

QStringList Compose(const trovtest::ProgramFolderCopy& folder, const char* sno) {
    return {QStringLiteral("compose"),
            QStringLiteral("--folder"),
            folder.path(),
            QStringLiteral("--host"),
            QStringLiteral(TROV_SOURCE_DIR "/demo/host"),
            QStringLiteral("--pnr"),
            QStringLiteral("K7TQ2M"),
            QStringLiteral("--template"),
            QString::fromLatin1(sno),
            QStringLiteral("--now"),
            QStringLiteral("2026-12-15T10:00:00"),
            QStringLiteral("--out"),
            QStringLiteral("-")};
}

} // namespace

TEST(CatalogueCode, BareAtIsSkippedWithAWarningAndTheDocumentKeepsItsAtSigns) {
    const trovtest::ProgramFolderCopy clean;
    const trovtest::ProgramFolderCopy spoilt;
    // In the page header group and in the flight group, which seeds every segment's list.
    spoilt.sql(QStringLiteral("TW.mdb"),
               {QStringLiteral("INSERT INTO Params (sno, kind, code, ename, cname) VALUES "
                               "('010', 'header', '@', 'At', 'At'),"
                               "('054', 'flight', ' @ ', 'At', 'At')")});
    // An HTML template with the shared style sheet, and the plain-text one.
    for (const char* sno : {"001", "005"}) {
        const CliRun expected = TrovCli(Compose(clean, sno));
        const CliRun run = TrovCli(Compose(spoilt, sno));
        ASSERT_EQ(run.exitCode, 0) << sno << run.err.toStdString();
        EXPECT_TRUE(run.out.contains("@page{size:A4")) << sno;
        // The same document but for the folder the logo is read from.
        QByteArray out = run.out;
        out.replace(spoilt.path().toUtf8(), clean.path().toUtf8());
        EXPECT_TRUE(out == expected.out) << sno;
        // Each skipped code is named once, in the interface language.
        EXPECT_EQ(run.err.count("warning: 翻譯變數代碼「@」不代表任何變數，已略過。\n"), 1)
            << run.err.toStdString();
        EXPECT_EQ(run.err.count("warning: 翻譯變數代碼「 @ 」不代表任何變數，已略過。\n"), 1)
            << run.err.toStdString();
        EXPECT_FALSE(expected.err.contains("翻譯變數代碼")) << expected.err.toStdString();
    }
}
