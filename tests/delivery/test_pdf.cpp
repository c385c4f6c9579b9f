#include "deliveryfixture.h"

#include "editor/pdfconverter.h"
#include "editor/pdfconverterhelper.h"
#include "editor/printscripts.h"
#include "editor/ui/pdfconverterfactory.h"
#include "editor/ui/webenginepdfconverter.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

using namespace trov;
using namespace deliverytest;

namespace {

QList<PdfConverterKind> InstalledConverters() {
    QList<PdfConverterKind> kinds{PdfConverterKind::WebEngine};
    if (!QStandardPaths::findExecutable(Q("wkhtmltopdf")).isEmpty())
        kinds.append(PdfConverterKind::Wkhtmltopdf);
    return kinds;
}

// Both converters on the same itinerary of many rows.
TEST(PdfConverters, ChineseSearchableA4AndNoRowSplitAcrossPages) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int rows = 40;
    const QString html = dir.filePath(Q("temp.htm"));
    WriteFile(html, ItineraryHtml(rows));

    for (PdfConverterKind kind : InstalledConverters()) {
        const std::string name = PdfConverterKindName(kind).toStdString();
        std::unique_ptr<PdfConverter> converter = CreatePdfConverter(kind, dir.path());
        const QString pdf = dir.filePath(PdfConverterKindName(kind) + Q(".pdf"));
        QString error;
        ASSERT_TRUE(TryConvertHtmlToPdf(*converter, html, pdf, &error))
            << name << error.toStdString();

        EXPECT_EQ(PdfPageSize(pdf), Q("595 x 842")) << name;
        EXPECT_GE(PdfPageCount(pdf), 3) << name;
        const QString text = PdfText(pdf);
        for (const char* word : {"旅客姓名", "中華航空", "臺北", "桃園國際機場"})
            EXPECT_TRUE(text.contains(Q(word))) << name << " " << word;
        if (kind == PdfConverterKind::WebEngine) {
            // Characters that are also Kangxi radicals ("二") come back as themselves; the
            // system's wkhtmltopdf maps them to the radical's code point instead.
            EXPECT_TRUE(text.contains(Q("第二航廈"))) << name;
            // Only the in-process converter keeps rows whole; the system's wkhtmltopdf
            // ignores the rule for table rows.
            EXPECT_EQ(SplitRows(pdf, rows), QStringList()) << name;
        }
    }
}

const QString kHelper = Q(TROV_PROGRAM_DIR "/trov-pdf");

// Markup that came in with a booking: no converter, in process or in the helper program,
// lets it read local files, run scripts or stall the conversion; the agency logo still
// shows.
TEST(PdfConverters, HostileMarkupReadsNoFilesRunsNoScriptsAndDoesNotStall) {
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(dir.isValid() && elsewhere.isValid());
    const QString secret = elsewhere.filePath(Q("secret.txt"));
    WriteFile(secret, "SECRET-OF-ANOTHER-FOLDER\n");
    WriteFile(dir.filePath(Q("beside.txt")), "SECRET-BESIDE-THE-PAGE\n");
    const QString logo = elsewhere.filePath(Q("logo.png"));
    ASSERT_TRUE(QFile::copy(Q(TROV_SOURCE_DIR "/demo/download/logo.png"), logo));
    const QString html = dir.filePath(Q("itinerary.htm"));
    WriteFile(html, (Q("<html><head><meta charset=\"utf-8\"><title>K7TQ2M - 行程表</title></head>"
                       "<body><p>VISIBLE-TEXT</p>"
                       "<iframe src=\"/etc/passwd\"></iframe>"
                       "<iframe src=\"%1\"></iframe><iframe src=\"beside.txt\"></iframe>"
                       "<object data=\"%1\"></object>"
                       "<img src=x onerror=\"for(;;){}\">"
                       "<script>document.body.appendChild("
                       "document.createTextNode('SCRIPT-RAN'))</script>"
                       "<img src=\"%2\"></body></html>")
                         .arg(QUrl::fromLocalFile(secret).toString(),
                              QUrl::fromLocalFile(logo).toString()))
                        .toUtf8());

    std::vector<std::pair<QString, std::unique_ptr<PdfConverter>>> converters;
    for (PdfConverterKind kind : InstalledConverters())
        converters.emplace_back(PdfConverterKindName(kind), CreatePdfConverter(kind, dir.path()));
    converters.emplace_back(Q("helper"), std::make_unique<HelperPdfConverter>(kHelper));
    for (const auto& [label, converter] : converters) {
        const std::string name = label.toStdString();
        converter->setAllowedFiles({logo});
        const QString pdf = dir.filePath(label + Q(".pdf"));
        QString error;
        ASSERT_TRUE(TryConvertHtmlToPdf(*converter, html, pdf, &error))
            << name << error.toStdString();
        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains(Q("VISIBLE-TEXT"))) << name;
        for (const char* leaked :
             {"root:", "SECRET-OF-ANOTHER-FOLDER", "SECRET-BESIDE-THE-PAGE", "SCRIPT-RAN"})
            EXPECT_FALSE(text.contains(Q(leaked))) << name << " " << leaked;
        // The logo (480 x 160) is drawn.
        EXPECT_TRUE(RunTool(Q("pdfimages"), {Q("-list"), pdf})
                        .contains(QRegularExpression(Q("image +480 +160 "))))
            << name;
    }
}

// The helper program itself, given what it cannot use: the reason on standard output and
// a failure status, never a PDF.
TEST(PdfHelper, BadInputFailsWithItsReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString html = dir.filePath(Q("x.htm"));
    WriteFile(html, "<html><body>x</body></html>");
    const QString pdf = dir.filePath(Q("x.pdf"));
    const struct {
        QStringList args;
        int exitCode;
        const char* reason;
    } cases[] = {
        {{html}, 2, "needs the HTML file and the PDF file"},
        {{Q("--frame"), html, pdf}, 2, "frame"},
        {{dir.filePath(Q("none.htm")), pdf}, 1, "none.htm not found"},
        {{html, dir.filePath(Q("no folder/x.pdf"))}, 1, "no folder"},
    };
    for (const auto& c : cases) {
        QProcess helper;
        helper.start(kHelper, c.args);
        ASSERT_TRUE(helper.waitForFinished(180000));
        const std::string what = c.args.join(u' ').toStdString();
        EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit) << what;
        EXPECT_EQ(helper.exitCode(), c.exitCode) << what;
        EXPECT_TRUE(helper.readAllStandardOutput().contains(c.reason)) << what;
        EXPECT_FALSE(QFileInfo::exists(pdf)) << what;
    }
}

// The style sheet the shipped itinerary template puts into every itinerary.
QString ItineraryTemplateStyle() {
    const QString sql =
        QString::fromUtf8(ReadFile(Q(TROV_SOURCE_DIR "/data/templates/001_itinerary_zh.sql")));
    static const QRegularExpression style(Q("<style type=\"text/css\">.*?</style>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QString shared =
        QString::fromUtf8(ReadFile(Q(TROV_SOURCE_DIR "/data/templates/style.css")));
    return style.match(sql)
        .captured(0)
        .replace(Q("@include style.css\n"), shared)
        .replace(Q("''"), Q("'"));
}

// The page (1-based) of the first page text holding mark, 0 when none does.
int PageOf(const QStringList& pageTexts, const QString& mark) {
    for (int p = 0; p < pageTexts.size(); ++p)
        if (pageTexts[p].contains(mark))
            return p + 1;
    return 0;
}

// The notices box and the remarks box of the footer, after a block that ends ever lower
// on the page: a box that does not fit where the page ends goes whole to the next page,
// heading and every line together; only a box longer than a page breaks inside. Each
// case starts on a page of its own; the heights sweep the end of the page across the
// notices box (the converters lay out at different scales).
TEST(PdfConverters, FooterBoxesStayWholeUnlessLongerThanAPage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString style = ItineraryTemplateStyle();
    ASSERT_TRUE(style.contains(Q(".wf-notice{"))) << "no template style sheet";
    const int lines = 8;
    const struct {
        PdfConverterKind kind;
        int fromMm, toMm, stepMm;
    } sweeps[] = {{PdfConverterKind::WebEngine, 236, 268, 2},
                  {PdfConverterKind::Wkhtmltopdf, 300, 352, 4}};

    for (const auto& sweep : sweeps) {
        if (!InstalledConverters().contains(sweep.kind))
            continue;
        const std::string name = PdfConverterKindName(sweep.kind).toStdString();
        QString body;
        QList<int> heights;
        for (int mm = sweep.fromMm; mm <= sweep.toMm; mm += sweep.stepMm) {
            heights.append(mm);
            QString notice;
            for (int k = 1; k <= lines; ++k)
                notice += Q("%1L%2N%3Z 請於班機起飛前兩小時抵達機場辦理報到")
                              .arg(k == 1 ? QString() : Q("<br>"))
                              .arg(mm)
                              .arg(k);
            body +=
                Q("<div class=\"wf\"%1><div style=\"height:%2mm\">SPACER S%2Z</div>"
                  "<div class=\"wf-notice\"><div class=\"h\">旅客注意事項 H%2Z</div>%3</div>"
                  "</div>")
                    .arg(mm == sweep.fromMm ? QString() : Q(" style=\"page-break-before:always\""))
                    .arg(mm)
                    .arg(notice);
        }
        // A remarks box taller than the room left after the spacer, and one taller than a
        // page.
        const auto remarksBox = [&](const char* mark, int count) {
            QString remarks;
            for (int k = 1; k <= count; ++k)
                remarks += Q("%1%2%3Z PASSPORTS MUST BE VALID 6 MONTHS BEYOND RETURN")
                               .arg(k == 1 ? QString() : Q("<br>"), Q(mark))
                               .arg(k);
            return Q("<div class=\"wf\" style=\"page-break-before:always\"><div "
                     "style=\"height:%1mm\">SPACER</div><table class=\"wf-box\"><tr><td "
                     "class=\"k\">行程備註<span>%2REMARKS</span></td><td>%3</td></tr></table></"
                     "div>")
                .arg(sweep.fromMm)
                .arg(Q(mark), remarks);
        };
        const int longBox = 150;
        body += remarksBox("R", 3 * lines) + remarksBox("Q", longBox);
        const QString html = dir.filePath(PdfConverterKindName(sweep.kind) + Q(".htm"));
        WriteFile(html, (Q("<html><head><meta charset=\"utf-8\"></head><body>") + style + body +
                         Q("</body></html>"))
                            .toUtf8());

        std::unique_ptr<PdfConverter> converter = CreatePdfConverter(sweep.kind, dir.path());
        const QString pdf = dir.filePath(PdfConverterKindName(sweep.kind) + Q(".pdf"));
        QString error;
        ASSERT_TRUE(TryConvertHtmlToPdf(*converter, html, pdf, &error))
            << name << error.toStdString();
        QStringList pageTexts;
        for (int p = 1, pages = PdfPageCount(pdf); p <= pages; ++p)
            pageTexts.append(PdfText(pdf, p).remove(QLatin1Char('\n')));

        int moved = 0;
        for (int mm : heights) {
            const int heading = PageOf(pageTexts, Q("H%1Z").arg(mm));
            ASSERT_GT(heading, 0) << name << " " << mm;
            for (int k = 1; k <= lines; ++k)
                EXPECT_EQ(PageOf(pageTexts, Q("L%1N%2Z").arg(mm).arg(k)), heading)
                    << name << " the notices box broke at " << mm << " mm before line " << k;
            if (heading != PageOf(pageTexts, Q("S%1Z").arg(mm)))
                ++moved;
        }
        EXPECT_GT(moved, 0) << name << ": the notices box always fitted; nothing was checked";
        const int firstRemark = PageOf(pageTexts, Q("R1Z"));
        EXPECT_EQ(firstRemark, PageOf(pageTexts, Q("R%1Z").arg(3 * lines)))
            << name << ": the remarks box broke inside";
        EXPECT_EQ(PageOf(pageTexts, Q("RREMARKS")), firstRemark) << name;
        // Longer than a page: broken, but all of it printed.
        EXPECT_LT(PageOf(pageTexts, Q("Q1Z")), PageOf(pageTexts, Q("Q%1Z").arg(longBox))) << name;
    }
}

// The PDF's properties: the document's title, and the file mode every saved file gets.
TEST(WebEnginePdfConverter, TitleInTheDocumentPropertiesAndTheUsersFileMode) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString html = dir.filePath(Q("itinerary.htm"));
    WriteFile(html, "<html><head><meta charset=\"utf-8\"><title>K7TQ2M - "
                    "\xe8\xa1\x8c\xe7\xa8\x8b</title></head><body>x</body></html>");
    WebEnginePdfConverter converter;
    const QString pdf = dir.filePath(Q("K7TQ2M.pdf"));
    ASSERT_TRUE(TryConvertHtmlToPdf(converter, html, pdf));
    EXPECT_TRUE(RunTool(Q("pdfinfo"), {pdf}).contains(Q("K7TQ2M - 行程")))
        << RunTool(Q("pdfinfo"), {pdf}).toStdString();
    EXPECT_EQ(QFileInfo(pdf).permissions(), QFileInfo(html).permissions());
}

TEST(WebEnginePdfConverter, StaysUsableAfterAFailure) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WebEnginePdfConverter converter;
    QString error;
    EXPECT_FALSE(TryConvertHtmlToPdf(converter, dir.filePath(Q("none.htm")),
                                     dir.filePath(Q("a.pdf")), &error));
    EXPECT_FALSE(error.isEmpty());

    const QString html = dir.filePath(Q("one.htm"));
    WriteFile(html, ItineraryHtml(1));
    for (const char* name : {"first.pdf", "second.pdf"}) {
        ASSERT_TRUE(TryConvertHtmlToPdf(converter, html, dir.filePath(Q(name)), &error))
            << error.toStdString();
        EXPECT_TRUE(PdfText(dir.filePath(Q(name))).contains(Q("ROW01LINE6")));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{Q("first.pdf"), Q("one.htm"), Q("second.pdf")}));
}

// Prints a file with a bare page, as the converter's engine does but with nothing added.
QString PrintUnprepared(const QString& html, const QString& pdf) {
    QWebEngineProfile profile;
    QWebEnginePage page(&profile);
    QEventLoop loop;
    bool printed = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&](bool) {
        const QMarginsF margins(kPdfMarginMillimetres, kPdfMarginMillimetres, kPdfMarginMillimetres,
                                kPdfMarginMillimetres);
        page.printToPdf(pdf, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins,
                                         QPageLayout::Millimeter));
    });
    QObject::connect(&page, &QWebEnginePage::pdfPrintingFinished, &loop,
                     [&](const QString&, bool ok) {
                         printed = ok;
                         loop.quit();
                     });
    page.load(QUrl::fromLocalFile(html));
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return printed ? pdf : QString();
}

// The first page as a picture.
QByteArray Picture(const QString& pdf) {
    QProcess p;
    p.start(Q("pdftoppm"), {Q("-r"), Q("60"), Q("-png"), Q("-singlefile"), pdf});
    p.waitForFinished(120000);
    return p.readAllStandardOutput();
}

TEST(WebEnginePdfConverter, DrawsTraditionalChineseGlyphShapes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Characters whose Japanese and Traditional Chinese shapes differ.
    const QByteArray text = Q("<body style=\"font-family:細明體,Courier New;font-size:40pt\">"
                              "骨 直 角 写 說 別</body></html>")
                                .toUtf8();
    const auto page = [&](const char* lang) {
        const QString path = dir.filePath(Q(lang) + Q(".htm"));
        WriteFile(path, QByteArray("<html lang=\"") + lang +
                            "\"><head><meta charset=\"utf-8\">"
                            "</head>" +
                            text);
        return path;
    };
    const QByteArray japanese = Picture(PrintUnprepared(page("ja"), dir.filePath(Q("ja.pdf"))));
    const QByteArray chinese =
        Picture(PrintUnprepared(page("zh-Hant"), dir.filePath(Q("zh-Hant.pdf"))));
    ASSERT_FALSE(japanese.isEmpty());
    ASSERT_NE(japanese, chinese) << "the fonts draw both languages alike; nothing to check";

    // The converter is handed the page marked Japanese.
    WebEnginePdfConverter converter;
    const QString pdf = dir.filePath(Q("converted.pdf"));
    ASSERT_TRUE(TryConvertHtmlToPdf(converter, page("ja"), pdf));
    EXPECT_EQ(Picture(pdf), chinese);
}

// The editor's page: the cell-border rule first, the itinerary with two page rulers.
class PrintScriptTest : public ::testing::Test {
protected:
    void load(const QString& html) {
        QEventLoop loop;
        bool ok = false;
        QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&](bool result) {
            ok = result;
            loop.quit();
        });
        page.setHtml(html);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_TRUE(ok);
    }
    QVariant run(const QString& script) {
        QEventLoop loop;
        QVariant result;
        page.runJavaScript(script, [&](const QVariant& v) {
            result = v;
            loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        return result;
    }
    QJsonObject state() {
        return QJsonDocument::fromJson(run(PrintStateQueryScript()).toString().toUtf8()).object();
    }

    QWebEngineProfile profile;
    QWebEnginePage page{&profile};
};

const char kEditorPage[] =
    "<html><head><style>td { border:1px dotted #EEEEEE;}</style></head>"
    "<body style=\"font-family:細明體,Courier New;\" contenteditable=\"true\">"
    "<table><tr><td>page 1</td></tr></table>"
    "<hr id=\"hr_page\" style=\"page-break-after:always;border:1px dashed #000000;\">"
    "<table><tr><td>page 2</td></tr></table><hr id=\"other\">"
    "<hr id=\"hr_page\" style=\"page-break-after:always;\"></body></html>";

TEST_F(PrintScriptTest, HidesRulersAndBordersOnlyWhilePrinting) {
    load(Q(kEditorPage));
    run(PrintPreparationScript());
    QJsonObject s = state();
    EXPECT_EQ(s[Q("rulers")].toVariant().toStringList(), (QStringList{Q("hidden"), Q("hidden")}));
    EXPECT_EQ(s[Q("border")].toString(), Q("1px dotted rgb(255, 255, 255)"));
    EXPECT_EQ(s[Q("editable")].toString(), Q("false"));
    EXPECT_EQ(run(Q("document.getElementById('other').style.visibility")).toString(), QString());

    run(PrintRestorationScript());
    s = state();
    EXPECT_EQ(s[Q("rulers")].toVariant().toStringList(), (QStringList{Q("visible"), Q("visible")}));
    EXPECT_EQ(s[Q("border")].toString(), Q("1px dotted rgb(238, 238, 238)"));
    EXPECT_EQ(s[Q("editable")].toString(), Q("true"));
}

TEST_F(PrintScriptTest, EachStepRunsWithoutTheOthers) {
    // No style sheet at all: the rulers and the body still change.
    load(Q("<html><body contenteditable=\"true\"><hr id=\"hr_page\"></body></html>"));
    run(PrintPreparationScript());
    QJsonObject s = state();
    EXPECT_EQ(s[Q("rulers")].toVariant().toStringList(), QStringList{Q("hidden")});
    EXPECT_EQ(s[Q("editable")].toString(), Q("false"));
    run(PrintRestorationScript());
    EXPECT_EQ(state()[Q("editable")].toString(), Q("true"));
}

// A document composed per passenger repeats its style sheet; the copies go, the result
// of the cascade stays.
TEST_F(PrintScriptTest, PdfPreparationKeepsTheLastOfIdenticalStyleSheets) {
    load(Q("<html><head><style>.c{color:red}</style><style>.c{color:blue}</style>"
           "<style>.c{color:red}</style><style media=\"print\">.c{color:red}</style>"
           "<style>@layer a{.d{color:red}}</style><style>@layer a{.d{color:red}}</style>"
           "</head><body><p class=\"c\" id=\"p\">x</p></body></html>"));
    EXPECT_TRUE(run(PdfPreparationScript()).toBool());

    EXPECT_EQ(run(Q("getComputedStyle(document.getElementById('p')).color")).toString(),
              Q("rgb(255, 0, 0)"));
    EXPECT_EQ(run(Q("Array.prototype.map.call(document.getElementsByTagName('style'),"
                    " function (s) { return s.textContent; }).join('|')"))
                  .toString(),
              Q(".c{color:blue}|.c{color:red}|.c{color:red}|@layer a{.d{color:red}}|"
                "@layer a{.d{color:red}}|") +
                  PdfPrintStyleSheet());
    EXPECT_EQ(run(Q("document.documentElement.lang")).toString(), Q("zh-Hant"));
}

} // namespace
