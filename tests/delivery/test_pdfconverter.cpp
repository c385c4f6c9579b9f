#include "deliveryfixture.h"

#include "editor/pdfconverter.h"
#include "editor/pdfconverterchoice.h"
#include "editor/pdfconverterhelper.h"
#include "editor/wkhtmltopdfconverter.h"

#include "base/inifile.h"

#include <QStandardPaths>

using namespace trov;
using namespace deliverytest;

namespace {

// A program folder holding a fake wkhtmltopdf, and a folder for the results.
class FakeConverterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.isValid() && out.isValid());
        html = out.filePath(QStringLiteral("in put.htm"));
        WriteFile(html, ItineraryHtml(1));
    }
    void install(const QByteArray& script) {
        WriteScript(program.filePath(QStringLiteral("wkhtmltopdf")), script);
    }
    QStringList outFiles() const {
        return QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir program;
    QTemporaryDir out;
    QString html;
};

TEST_F(FakeConverterTest, PathsGoAsSeparateArgumentsAfterThePageOptions) {
    // Every argument on its own line.
    install("for a; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n" +
            QByteArray(kLastTwoArguments) + WritePdfTo("\"$out\""));
    const QString pdf = out.filePath(Q("it's \"$(touch pwned)\"; x.pdf"));
    WkhtmltopdfConverter converter(program.path());
    const QString logo = out.filePath(Q("logo.png"));
    converter.setAllowedFiles({logo});
    QString error;
    ASSERT_TRUE(TryConvertHtmlToPdf(converter, html, pdf, &error)) << error.toStdString();

    const QStringList args = QString::fromUtf8(ReadFile(program.filePath(Q("wkhtmltopdf.args"))))
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(args.size(), 4);
    EXPECT_EQ(args[args.size() - 2], html);
    // The converter writes into a private folder of its own, removed afterwards.
    const QString written = args.last();
    EXPECT_NE(QFileInfo(written).absolutePath(), out.path());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(written).absolutePath()));
    for (const char* option : {"--page-size", "A4", "--user-style-sheet", "--disable-javascript",
                               "--disable-local-file-access"})
        EXPECT_TRUE(args.contains(Q(option))) << option;
    EXPECT_FALSE(args.contains(Q("--enable-local-file-access")));
    // Only the logo is let through.
    EXPECT_EQ(args.value(args.indexOf(Q("--allow")) + 1), logo);
    EXPECT_TRUE(IsCompletePdf(ReadFile(pdf)));
    EXPECT_EQ(outFiles(), (QStringList{Q("in put.htm"), QFileInfo(pdf).fileName()}));
    EXPECT_FALSE(QFileInfo::exists(program.filePath(Q("pwned"))));
    EXPECT_FALSE(QFileInfo::exists(out.filePath(Q("pwned"))));
}

TEST_F(FakeConverterTest, SlowConversionStillSucceeds) {
    // Longer than the 4.2 seconds after which the original gave up.
    install(QByteArray(kLastTwoArguments) + "sleep 5\n" + WritePdfTo("\"$out\""));
    WkhtmltopdfConverter converter(program.path());
    EXPECT_TRUE(TryConvertHtmlToPdf(converter, html, out.filePath(Q("slow.pdf"))));
    EXPECT_TRUE(IsCompletePdf(ReadFile(out.filePath(Q("slow.pdf")))));
}

TEST_F(FakeConverterTest, FailuresLeaveNoPartialPdfAndTheOlderOneAsAsked) {
    struct Case {
        const char* what;
        QByteArray script;
        int limitMs;
    };
    const QByteArray last(kLastTwoArguments);
    const Case cases[] = {
        {"exit code without a file", "exit 1\n", 60000},
        {"half-written file", last + "printf '%%PDF-1.4\\n1 0 obj' > \"$out\"\nexit 1\n", 60000},
        {"crash after writing", last + WritePdfTo("\"$out\"") + "kill -SEGV $$\n", 60000},
        {"claims success, writes garbage", last + "echo '<html>' > \"$out\"\n", 60000},
        {"outlasts the limit", last + "printf '%%PDF-1.4' > \"$out\"\nexec sleep 60\n", 1000},
    };
    const QByteArray older = "%PDF-1.4 an older itinerary\n%%EOF\n";
    for (const Case& c : cases) {
        install(c.script);
        const QString pdf = out.filePath(Q("x.pdf"));
        for (const ExistingPdf existing : {ExistingPdf::RemovedFirst, ExistingPdf::Kept}) {
            WriteFile(pdf, older);
            WkhtmltopdfConverter converter(program.path(), c.limitMs);
            QString error;
            EXPECT_FALSE(TryConvertHtmlToPdf(converter, html, pdf, &error, existing)) << c.what;
            EXPECT_FALSE(error.isEmpty()) << c.what;
            if (existing == ExistingPdf::Kept) {
                EXPECT_EQ(ReadFile(pdf), older) << c.what;
                QFile::remove(pdf);
            }
            EXPECT_EQ(outFiles(), QStringList{Q("in put.htm")}) << c.what;
        }
    }
}

TEST_F(FakeConverterTest, MissingConverterOrInputFails) {
    const QString savedPath = qEnvironmentVariable("PATH");
    qputenv("PATH", program.path().toUtf8()); // nothing on PATH either
    WkhtmltopdfConverter converter(program.path());
    QString error;
    EXPECT_FALSE(TryConvertHtmlToPdf(converter, html, out.filePath(Q("x.pdf")), &error));
    EXPECT_TRUE(error.contains(Q("wkhtmltopdf not found"))) << error.toStdString();
    qputenv("PATH", savedPath.toUtf8());

    install(QByteArray(kLastTwoArguments) + WritePdfTo("\"$out\""));
    EXPECT_FALSE(
        TryConvertHtmlToPdf(converter, out.filePath(Q("none.htm")), out.filePath(Q("x.pdf"))));
    EXPECT_EQ(outFiles(), QStringList{Q("in put.htm")});
}

// The helper program, played by a script: what it is given, and each way it can fail.
TEST_F(FakeConverterTest, HelperGetsTheAllowedFilesAndWritesIntoAPrivateFolder) {
    const QString helper = program.filePath(Q("trov-pdf"));
    WriteScript(helper, "for a; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n" +
                            QByteArray(kLastTwoArguments) + WritePdfTo("\"$out\""));
    HelperPdfConverter converter(helper, true);
    const QString logo = out.filePath(Q("logo.png"));
    converter.setAllowedFiles({logo});
    const QString pdf = out.filePath(Q("-x.pdf"));
    QString error;
    ASSERT_TRUE(TryConvertHtmlToPdf(converter, html, pdf, &error)) << error.toStdString();

    const QStringList args = QString::fromUtf8(ReadFile(helper + Q(".args")))
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(args.size(), 6) << args.join(u' ').toStdString();
    EXPECT_EQ(args.mid(0, 5), (QStringList{Q("--verbose"), Q("--allow"), logo, Q("--"), html}));
    const QString written = args.last();
    EXPECT_NE(QFileInfo(written).absolutePath(), out.path());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(written).absolutePath()));
    EXPECT_TRUE(IsCompletePdf(ReadFile(pdf)));
    EXPECT_EQ(outFiles(), (QStringList{Q("-x.pdf"), Q("in put.htm")}));
}

TEST_F(FakeConverterTest, HelperFailuresAreNamedAndLeaveNoPdf) {
    struct Case {
        const char* what;
        QByteArray script; // empty: no helper at all
        const char* error;
        int limitMs = 60000;
    };
    const QByteArray last(kLastTwoArguments);
    const Case cases[] = {
        {"missing", {}, "The PDF converter trov-pdf is missing"},
        {"its reason", "echo 'Cannot load /x/in put.htm'\nexit 1\n", "Cannot load /x/in put.htm"},
        {"no reason", "exit 3\n", "trov-pdf failed (exit code 3)"},
        {"crash", last + "printf '%%PDF-1.4' > \"$out\"\nkill -SEGV $$\n",
         "trov-pdf stopped abnormally"},
        {"success without a file", "exit 0\n", "webengine produced no complete PDF document"},
        {"outlasts the limit", "exec sleep 60\n", "trov-pdf did not finish within 1 seconds", 1000},
    };
    const QString helper = program.filePath(Q("trov-pdf"));
    for (const Case& c : cases) {
        QFile::remove(helper);
        if (!c.script.isEmpty())
            WriteScript(helper, c.script);
        HelperPdfConverter converter(helper, false, c.limitMs);
        QString error;
        EXPECT_FALSE(TryConvertHtmlToPdf(converter, html, out.filePath(Q("x.pdf")), &error))
            << c.what;
        EXPECT_TRUE(error.startsWith(Q(c.error))) << c.what << ": " << error.toStdString();
        EXPECT_EQ(outFiles(), QStringList{Q("in put.htm")}) << c.what;
    }
}

TEST(PdfConverterSetting, DefaultsToChromium) {
    const struct {
        const char* ini;
        PdfConverterKind kind;
    } cases[] = {
        {"", PdfConverterKind::Chromium},
        {"[System]\nPdfConverter=wkhtmltopdf\n", PdfConverterKind::Wkhtmltopdf},
        {"[System]\nPdfConverter= WKHTMLTOPDF \n", PdfConverterKind::Wkhtmltopdf},
        {"[System]\nPdfConverter=webengine\n", PdfConverterKind::WebEngine},
        {"[System]\nPdfConverter=Chromium\n", PdfConverterKind::Chromium},
        {"[System]\nPdfConverter=other\n", PdfConverterKind::Chromium},
    };
    for (const auto& c : cases) {
        const Settings settings(IniFile::fromText(Q(c.ini)));
        EXPECT_EQ(ReadPdfConverterSetting(settings), c.kind) << c.ini;
        const QString warning = UnknownPdfConverterWarning(settings, c.kind);
        EXPECT_EQ(warning.isEmpty(), !QByteArray(c.ini).contains("other")) << c.ini;
    }
    EXPECT_EQ(
        UnknownPdfConverterWarning(Settings(IniFile::fromText(Q("[System]\nPdfConverter=other\n"))),
                                   PdfConverterKind::Wkhtmltopdf),
        Q("[System] PdfConverter=other is not a PDF converter (chromium, webengine or "
          "wkhtmltopdf); using wkhtmltopdf"));
}

// Stands in for a program's WebEngine converter.
class StandInWebEngine : public PdfConverter {
public:
    QString name() const override { return Q("stand-in webengine"); }
    void convert(const QString&, const QString&) override {}
};

PdfConverterChooser ChooserWithWebEngine(bool built) {
    if (!built)
        return PdfConverterChooser({});
    return PdfConverterChooser([] { return std::make_unique<StandInWebEngine>(); });
}

// Every program's converter comes from the setting, except that a program without the
// WebEngine converter uses wkhtmltopdf in its place; an unknown value is warned about with
// the converter used instead.
TEST(PdfConverterChoice, TheSettingDecidesWhereTheWebEngineConverterIsBuilt) {
    const struct {
        const char* ini;
        bool webEngineBuilt;
        const char* converter;
        const char* warning;
    } cases[] = {
        {"", true, "chromium", ""},
        {"[System]\nPdfConverter=webengine\n", true, "stand-in webengine", ""},
        {"[System]\nPdfConverter=wkhtmltopdf\n", true, "wkhtmltopdf", ""},
        {"[System]\nPdfConverter=other\n", true, "chromium",
         "[System] PdfConverter=other is not a PDF converter (chromium, webengine or "
         "wkhtmltopdf); using chromium"},
        {"", false, "chromium", ""},
        {"[System]\nPdfConverter=webengine\n", false, "wkhtmltopdf", ""},
        {"[System]\nPdfConverter=chromium\n", false, "chromium", ""},
        {"[System]\nPdfConverter=other\n", false, "chromium",
         "[System] PdfConverter=other is not a PDF converter (chromium, webengine or "
         "wkhtmltopdf); using chromium"},
    };
    for (const auto& c : cases) {
        const Settings settings(IniFile::fromText(Q(c.ini)));
        RecordingPrompter prompter;
        const std::unique_ptr<PdfConverter> converter =
            ChooserWithWebEngine(c.webEngineBuilt).make(settings, QString(), prompter);
        EXPECT_EQ(converter->name(), Q(c.converter)) << c.ini << c.webEngineBuilt;
        const QString warning =
            prompter.messages().isEmpty() ? QString() : prompter.messages().first().text;
        EXPECT_EQ(warning, Q(c.warning)) << c.ini << c.webEngineBuilt;
        EXPECT_LE(prompter.messages().size(), 1);
    }
}

// The desktop keeps its converter (and its warm engine) while the setting stays, and makes
// the other one as soon as the setting changes; the warning comes with each new one only.
TEST(PdfConverterChoice, TheCurrentConverterFollowsTheSetting) {
    Settings settings(IniFile::fromText(Q("[System]\nPdfConverter=other\n")));
    RecordingPrompter prompter;
    PdfConverterChooser chooser = ChooserWithWebEngine(true);
    PdfConverter* first = &chooser.current(settings, QString(), prompter);
    EXPECT_EQ(&chooser.current(settings, QString(), prompter), first);
    EXPECT_EQ(prompter.messages().size(), 1);
    settings.setValue(SettingKey::PdfConverter, Q("wkhtmltopdf"));
    EXPECT_EQ(chooser.current(settings, QString(), prompter).name(), Q("wkhtmltopdf"));
    settings.setValue(SettingKey::PdfConverter, Q("webengine"));
    EXPECT_EQ(chooser.current(settings, QString(), prompter).name(), Q("stand-in webengine"));
    EXPECT_EQ(prompter.messages().size(), 1);
}

// The real wkhtmltopdf of the system.
class RealWkhtmltopdfTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("wkhtmltopdf")).isEmpty())
            GTEST_SKIP() << "wkhtmltopdf is not installed";
        ASSERT_TRUE(out.isValid());
    }
    QTemporaryDir out;
};

TEST_F(RealWkhtmltopdfTest, ChineseTextIsSearchableInTraditionalChineseOnA4) {
    const QString html = out.filePath(Q("temp.htm"));
    WriteFile(html, ItineraryHtml(30));
    const QString pdf = out.filePath(Q("ABC123.pdf"));
    WkhtmltopdfConverter converter(out.path());
    QString error;
    ASSERT_TRUE(TryConvertHtmlToPdf(converter, html, pdf, &error)) << error.toStdString();

    EXPECT_GT(PdfPageCount(pdf), 1);
    EXPECT_EQ(PdfPageSize(pdf), Q("595 x 842"));
    // The document's title reaches the PDF's properties.
    EXPECT_TRUE(RunTool(Q("pdfinfo"), {pdf}).contains(Q("Title:           您的行程表")));
    const QString text = PdfText(pdf);
    for (const char* word : {"旅客姓名", "中華航空", "臺北", "桃園國際機場", "ROW30LINE6"})
        EXPECT_TRUE(text.contains(Q(word))) << word;
    // No character reads back as its look-alike Kangxi radical (行 as ⾏): the fonts are
    // those that map each glyph to the ideograph, not the Noto cuts (nor the Japanese one
    // fontconfig picks by default).
    static const QRegularExpression radical(Q("[\\x{2F00}-\\x{2FDF}]"));
    EXPECT_FALSE(text.contains(radical)) << text.toStdString();
    const QString fonts = RunTool(Q("pdffonts"), {pdf});
    EXPECT_TRUE(fonts.contains(Q("UMingTW"))) << fonts.toStdString();
    EXPECT_FALSE(fonts.contains(Q("CJKjp"))) << fonts.toStdString();
}

} // namespace
