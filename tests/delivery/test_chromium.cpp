#include "deliveryfixture.h"

#include "editor/chromiumpdfconverter.h"
#include "editor/pdfconverter.h"
#include "editor/wkhtmltopdfconverter.h"

#include "base/privatefolder.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

using namespace trov;
using namespace deliverytest;

namespace {

// The private folders of this test process in the temporary folder.
QStringList OwnWorkFolders() {
    return QDir(QDir::tempPath())
        .entryList({WorkFolderPrefix() + QLatin1Char('-') +
                    QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-*")},
                   QDir::Dirs | QDir::NoDotAndDotDot);
}

// Whether the process still runs a moment later (a zombie whose new parent has not reaped
// it yet counts as ended).
bool ProcessRuns(qint64 pid) {
    for (int tries = 0; tries < 100; ++tries) {
        if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
            return false;
        const QByteArray stat = ReadFile(QStringLiteral("/proc/%1/stat").arg(pid));
        const qsizetype close = stat.lastIndexOf(')');
        if (close >= 0 && stat.mid(close + 2, 1) == "Z")
            return false;
        QThread::msleep(20);
    }
    return true;
}

TEST(PageFooter, ReadsInTheItinerarysLanguage) {
    const struct {
        const char* locator;
        const char* language;
        const char* text;
    } cases[] = {
        {"K7TQ2M", "c", "K7TQ2M · 第 2/4 頁"},
        {"K7TQ2M", "e", "K7TQ2M · Page 2 of 4"},
        {"", "e", "Page 2 of 4"},
        {" K7TQ2M ", "", "K7TQ2M · 第 2/4 頁"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageFooterText(PageFooter{Q(c.locator), Q(c.language)}, Q("2"), Q("4")),
                  Q(c.text));
    // Each converter's markers for the numbers; a locator cannot inject markup.
    WkhtmltopdfConverter wkhtmltopdf(QString{});
    wkhtmltopdf.setPageFooter(PageFooter{Q("K7TQ2M"), Q("e")});
    const QStringList args = wkhtmltopdf.arguments(Q("/a.htm"), Q("/b.pdf"));
    ASSERT_TRUE(args.contains(Q("--footer-center")));
    EXPECT_EQ(args[args.indexOf(Q("--footer-center")) + 1], Q("K7TQ2M · Page [page] of [topage]"));
    EXPECT_FALSE(
        WkhtmltopdfConverter(QString{}).arguments(Q("/a"), Q("/b")).contains(Q("--footer-center")));
    const QString footer = ChromiumPdfConverter::footerTemplate(PageFooter{Q("<b>"), Q("c")});
    EXPECT_TRUE(footer.contains(Q("&lt;b&gt; · 第 <span class=\"pageNumber\"></span>/"
                                  "<span class=\"totalPages\"></span> 頁")))
        << footer.toStdString();
}

TEST(ChromiumLaunch, NoPortAndNoSandboxOnlyForRoot) {
    const QStringList args = ChromiumPdfConverter::launchArguments(Q("/p"));
    EXPECT_TRUE(args.contains(Q("--remote-debugging-pipe")));
    EXPECT_TRUE(args.contains(Q("--user-data-dir=/p")));
    for (const QString& arg : args)
        EXPECT_FALSE(arg.startsWith(Q("--remote-debugging-port"))) << arg.toStdString();
    EXPECT_EQ(args.contains(Q("--no-sandbox")), ::geteuid() == 0);
}

// A chromium that is missing, crashes or hangs: a clear error naming the engine, the older
// PDF kept, no browser process and no private folder left.
TEST(ChromiumFailures, AreNamedAndLeaveNothingBehind) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString html = dir.filePath(Q("in.htm"));
    WriteFile(html, ItineraryHtml(1));
    const QString pidFile = dir.filePath(Q("pid"));
    const struct {
        const char* what;
        const char* script; // empty: no program there
        const char* error;
    } cases[] = {
        {"missing", nullptr, "chromium is not installed"},
        {"crashing", "exit 3\n", "chromium ended unexpectedly (exit code 3)"},
        {"killed", "kill -SEGV $$\n", "chromium crashed"},
        // A child of the browser's own stays behind unless its whole group goes.
        {"hanging", "sleep 60 & echo $! >> \"$PIDS\"; wait\n",
         "chromium did not finish the PDF within 2 seconds"},
    };
    for (const auto& c : cases) {
        const QString program = dir.filePath(Q(c.what));
        if (c.script)
            WriteScript(program,
                        "PIDS='" + pidFile.toUtf8() + "'\necho $$ > \"$PIDS\"\n" + c.script);
        const QString pdf = dir.filePath(Q(c.what) + Q(".pdf"));
        WriteFile(pdf, "older PDF");
        const QStringList foldersBefore = OwnWorkFolders();
        ChromiumPdfConverter converter(program, 2000);
        QString error;
        EXPECT_FALSE(TryConvertHtmlToPdf(converter, html, pdf, &error, ExistingPdf::Kept))
            << c.what;
        EXPECT_TRUE(error.startsWith(Q(c.error))) << c.what << ": " << error.toStdString();
        EXPECT_EQ(ReadFile(pdf), QByteArray("older PDF")) << c.what;
        EXPECT_EQ(converter.browserProcessId(), 0) << c.what;
        EXPECT_EQ(OwnWorkFolders(), foldersBefore) << c.what;
        if (c.script) {
            const QList<QByteArray> pids = ReadFile(pidFile).trimmed().split('\n');
            EXPECT_EQ(pids.size(), QByteArray(c.what) == "hanging" ? 2 : 1) << c.what;
            for (const QByteArray& pid : pids) {
                EXPECT_GT(pid.toLongLong(), 0) << c.what;
                EXPECT_FALSE(ProcessRuns(pid.toLongLong())) << c.what << " " << pid.toStdString();
            }
            QFile::remove(pidFile);
        }
    }
    ChromiumPdfConverter none{QString()};
    QString error;
    EXPECT_FALSE(TryConvertHtmlToPdf(none, html, dir.filePath(Q("x.pdf")), &error));
    // What to do about it: the package, and the setting that picks another converter.
    EXPECT_TRUE(error.contains(Q("Debian package chromium")) &&
                error.contains(Q("[System] PdfConverter")))
        << error.toStdString();
}

// Debian's Chromium itself.
class RealChromiumTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = QStandardPaths::findExecutable(ChromiumPdfConverter::programName());
        if (program.isEmpty())
            GTEST_SKIP() << "chromium is not installed";
        ASSERT_TRUE(dir.isValid());
    }
    QString program;
    QTemporaryDir dir;
};

// One page loads only itself and the allowed logo (no other local file, no network, no
// script), and comes out tagged, in real fonts, with a footer on each page; the browser
// stays warm for the next document and leaves nothing when it goes.
TEST_F(RealChromiumTest, ConvertsLockedDownTaggedAndWarm) {
    // Three pictures of different sizes: only the allowed one may show.
    const QString logo = dir.filePath(Q("logo.png"));
    const QString secret = dir.filePath(Q("secret.png"));
    WriteFile(logo, QByteArray::fromBase64(
                        "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEklEQVR4nGP4z8DAwMDAwMAA"
                        "ABoAAYuLNn4AAAAASUVORK5CYII="));
    QFile::copy(logo, secret);
    const QString html = dir.filePath(Q("page.htm"));
    WriteFile(html, "<!DOCTYPE html><html lang=\"zh-Hant\"><head><meta charset=\"utf-8\">"
                    "<title>K7TQ2M 行程表</title>"
                    "</head><body><script>document.write('SCRIPT RAN');</script>"
                    "<h1>行程表 K7TQ2M</h1>"
                    "<img src=\"" +
                        QUrl::fromLocalFile(logo).toEncoded() +
                        "\" width=20>"
                        "<img src=\"" +
                        QUrl::fromLocalFile(secret).toEncoded() +
                        "\" width=30>"
                        "<img src=\"http://127.0.0.1:9/x.png\" width=40>"
                        "<table><tr><th>航班</th><td>BR 192</td></tr></table>"
                        "<p style=\"break-before:page\">第二頁 日月行小飛</p></body></html>");
    const QStringList foldersBefore = OwnWorkFolders();
    qint64 browser = 0;
    {
        ChromiumPdfConverter converter(program);
        converter.setAllowedFiles({logo});
        converter.setPageFooter(PageFooter{Q("K7TQ2M"), Q("c")});
        converter.setDocumentInfo(PdfDocumentInfo{Q("翠港旅行社"), Q("您的行程表")});
        converter.prepare();
        browser = converter.browserProcessId();
        EXPECT_GT(browser, 0);
        for (const char* name : {"first.pdf", "second.pdf"}) {
            const QString pdf = dir.filePath(Q(name));
            QString error;
            ASSERT_TRUE(TryConvertHtmlToPdf(converter, html, pdf, &error)) << error.toStdString();
            EXPECT_EQ(converter.browserProcessId(), browser) << name; // kept warm
            const QString info = RunTool(Q("pdfinfo"), {pdf});
            for (const char* line : {"Tagged:          yes", "Title:           K7TQ2M 行程表",
                                     "Author:          翠港旅行社", "Subject:         您的行程表",
                                     "Pages:           2"})
                EXPECT_TRUE(info.contains(Q(line))) << line << "\n" << info.toStdString();
            EXPECT_FALSE(RunTool(Q("pdffonts"), {pdf}).contains(Q("Type 3")));
            // The 2 x 2 picture once: the logo, not its copy (the others are the
            // browser's own marks for a picture it did not load).
            const QString images = RunTool(Q("pdfimages"), {Q("-list"), pdf});
            static const QRegularExpression twoByTwo(QStringLiteral("\\bimage\\s+2\\s+2\\b"));
            EXPECT_EQ(images.count(twoByTwo), 1) << images.toStdString();
            for (int page = 1; page <= 2; ++page)
                EXPECT_TRUE(PdfText(pdf, page).contains(Q("K7TQ2M · 第 %1/2 頁").arg(page)))
                    << page;
            EXPECT_TRUE(PdfText(pdf, 2).contains(Q("日月行小飛")));
            EXPECT_FALSE(PdfText(pdf).contains(Q("SCRIPT RAN")));
            const QString structure = RunTool(Q("pdfinfo"), {Q("-struct"), pdf});
            EXPECT_TRUE(structure.contains(Q("H1")) && structure.contains(Q("Table")))
                << structure.toStdString();
        }
        EXPECT_TRUE(RunTool(Q("qpdf"), {Q("--show-object=trailer"), dir.filePath(Q("first.pdf"))})
                        .contains(Q("/Root")));
    }
    EXPECT_FALSE(ProcessRuns(browser));
    EXPECT_EQ(OwnWorkFolders(), foldersBefore);
}

} // namespace

// A browser killed while it runs leaves nothing in the temporary folder: what it would
// leave there (its singleton socket's folder) is inside the converter's private folder.
TEST_F(RealChromiumTest, AKilledBrowserLeavesNothingInTheTemporaryFolder) {
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QByteArray oldTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    const QString html = dir.filePath(Q("one.htm"));
    WriteFile(html, ItineraryHtml(1));
    {
        ChromiumPdfConverter converter(program);
        QString error;
        EXPECT_TRUE(TryConvertHtmlToPdf(converter, html, dir.filePath(Q("one.pdf")), &error))
            << error.toStdString();
        const qint64 browser = converter.browserProcessId();
        ASSERT_GT(browser, 0);
        ::kill(pid_t(browser), SIGKILL);
        EXPECT_FALSE(ProcessRuns(browser));
    }
    if (oldTemporary.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemporary);
    EXPECT_EQ(
        QDir(temporary.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
}
