// Booking text from the host reaches the itinerary as text, never as markup: a copy of
// the demo host with hostile names and remarks, imported and composed by trov-cli.
#include "tests/support/hostfolder.h"
#include "tests/support/programfoldercopy.h"
#include "tests/support/trovcli.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Replaces one text of a file, which must be there.
void ReplaceInFile(const QString& path, const QByteArray& from, const QByteArray& to) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QByteArray data = file.readAll();
    file.close();
    ASSERT_TRUE(data.contains(from)) << from.toStdString();
    data.replace(from, to);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

class HostileTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(CopyFolderTree(QStringLiteral(TROV_SOURCE_DIR "/demo/host"), host()));
        // A copy of the program folder, so that nothing is written beside the build's.
        ASSERT_TRUE(programFolder.isValid());

        // The files hold the text XML-escaped, as a host sends it.
        const QString booking = host() + QStringLiteral("/k7tq2m/booking.xml");
        ReplaceInFile(booking, "<LName>LIN</LName>",
                      "<LName>O'LIN &amp; &lt;b&gt;\"CO\"&lt;/b&gt;</LName>");
        ReplaceInFile(booking, "<FName>CHIHHAO MR</FName>",
                      "<FName>&lt;iframe src=/etc/passwd&gt; MR</FName>");
        ReplaceInFile(booking, "<NameRmk>CORP-K0417</NameRmk>",
                      "<NameRmk>&lt;img src=x onerror=\"for(;;){}\"&gt;</NameRmk>");
        ReplaceInFile(host() + QStringLiteral("/k7tq2m/remarks.xml"),
                      "<Rmk>CHECK IN CLOSES 60 MIN BEFORE DEPARTURE</Rmk>",
                      "<Rmk>&lt;script&gt;document.title='x'&lt;/script&gt;</Rmk>");
    }
    QString host() const { return dir.filePath(QStringLiteral("host")); }
    QString program() const { return programFolder.path(); }
    QStringList bookingArguments(const char* command) const {
        return {QString::fromLatin1(command),
                QStringLiteral("--folder"),
                program(),
                QStringLiteral("--host"),
                host(),
                QStringLiteral("--pnr"),
                QStringLiteral("K7TQ2M"),
                QStringLiteral("--now"),
                QStringLiteral("2026-12-15T10:00:00")};
    }

    QTemporaryDir dir;
    trovtest::ProgramFolderCopy programFolder;
};

TEST_F(HostileTextTest, ComposedItineraryHoldsHostileTextAsText) {
    QString all;
    // HTML and plain-text templates, itinerary and e-ticket, merged and one page each.
    for (const char* sno : {"001", "002", "004", "005"}) {
        for (const bool split : {false, true}) {
            QStringList args = bookingArguments("compose");
            args << QStringLiteral("--template") << QString::fromLatin1(sno)
                 << QStringLiteral("--out") << QStringLiteral("-");
            if (split)
                args << QStringLiteral("--split");
            const CliRun run = TrovCli(args);
            ASSERT_EQ(run.exitCode, 0) << sno << run.err.toStdString();
            QString html = QString::fromUtf8(run.out).toLower();
            // The one script element is the reservations block the output begins with; the
            // hostile names inside it are JSON text with every "<" and ">" escaped.
            const QString open = QStringLiteral("<script type=\"application/ld+json\">");
            ASSERT_TRUE(html.startsWith(open)) << sno;
            const qsizetype close = html.indexOf(QLatin1String("</script>"));
            const QString block = html.mid(open.size(), close - open.size());
            EXPECT_FALSE(block.contains(QLatin1Char('<')) || block.contains(QLatin1Char('>')));
            EXPECT_TRUE(block.contains(QLatin1String("o'lin \\u0026 \\u003cb\\u003e")))
                << block.left(400).toStdString();
            html.remove(0, close + 9);
            for (const char* markup : {"<iframe", "<script", "<img src=x", "<b>\"co\""})
                EXPECT_FALSE(html.contains(QLatin1String(markup))) << sno << ": " << markup;
            all += QString::fromUtf8(run.out);
        }
    }
    for (const char* text :
         {"&lt;iframe src=/etc/passwd&gt; MR", "&lt;img src=x onerror=&quot;for(;;){}&quot;&gt;",
          "&lt;script&gt;document.title=&#39;x&#39;&lt;/script&gt;",
          "O&#39;LIN &amp; &lt;b&gt;&quot;CO&quot;&lt;/b&gt;"})
        EXPECT_TRUE(all.contains(QLatin1String(text))) << text;
}

TEST_F(HostileTextTest, SmsTextKeepsThePlainText) {
    const CliRun run = TrovCli(bookingArguments("sms"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString body =
        QJsonDocument::fromJson(run.out).object().value(QStringLiteral("body")).toString();
    EXPECT_TRUE(body.contains(QStringLiteral("O'LIN & <b>\"CO\"</b>"))) << body.toStdString();
    EXPECT_FALSE(body.contains(QLatin1String("&amp;")));
    EXPECT_FALSE(body.contains(QLatin1String("&lt;")));
}

} // namespace
