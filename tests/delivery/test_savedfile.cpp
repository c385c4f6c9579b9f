#include "deliveryfixture.h"

#include "editor/pdfconverter.h"
#include "editor/savedfile.h"
#include "editor/wkhtmltopdfconverter.h"

#include "base/errors.h"

#include <sys/stat.h>

using namespace trov;
using namespace deliverytest;

namespace {

const QString kBody = QStringLiteral("<p>王小明 CI 065</p>\r\n<table><tr><td>x</td></tr></table>");

// Remembering the folder of savedPath fails with an error that names the file and
// carries the database's own error.
void ExpectFolderNotRemembered(Workspace& ws, const QString& savedPath, const QString& cause) {
    try {
        RememberSaveFolder(ws, savedPath);
        ADD_FAILURE() << "the folder was remembered";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(QDir::toNativeSeparators(savedPath) +
                                           QStringLiteral(" was saved, but its folder")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(cause)) << e.message().toStdString();
    }
}

TEST(SavedFileText, HtmlLayoutByteForByte) {
    const QByteArray expected =
        "\xEF\xBB\xBF<!DOCTYPE html>\r\n"
        "<html lang=\"zh-Hant\">\r\n"
        "<head>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
        "<title>\xE6\x82\xA8\xE7\x9A\x84\xE8\xA1\x8C\xE7\xA8\x8B\xE8\xA1\xA8</title>\r\n"
        "<style>\r\n"
        "body,table,td,div {font-family:\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94,Courier New;}\r\n"
        "</style>\r\n"
        "</head>\r\n"
        "<body>\r\n" +
        kBody.toUtf8() + "\r\n</body>\r\n</html>\r\n";
    EXPECT_EQ(EncodeUtf8WithBom(BuildSavedFileText(kBody, QStringLiteral("c"), Q("x.htm"))),
              expected);
}

TEST(SavedFileText, DocLinesFollowTheExtensionInAnyCase) {
    const QString docPart = QStringLiteral("@page Section1 {\r\n"
                                           " margin:1.0cm 1.0cm 1.0cm 1.0cm;\r\n"
                                           "  mso-paper-source:0;}\r\n"
                                           "div.Section1 {page:Section1;}\r\n"
                                           "</style>\r\n"
                                           "</head>\r\n"
                                           "<body>\r\n"
                                           "<div class=Section1>\r\n") +
                            kBody + QStringLiteral("\r\n</div>\r\n</body>\r\n</html>\r\n");
    for (const char* name : {"a.doc", "/tmp/B.DOC"}) {
        const QString text = BuildSavedFileText(kBody, QStringLiteral("e"), Q(name));
        EXPECT_TRUE(text.endsWith(docPart)) << name;
        EXPECT_TRUE(text.contains(QStringLiteral("<title>Your Itinerary</title>\r\n"))) << name;
        EXPECT_TRUE(text.startsWith(QStringLiteral("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n")));
    }
    for (const char* name : {"x.htm", "x.pdf", "x.doc.htm"}) {
        const QString text = BuildSavedFileText(kBody, QStringLiteral("e"), Q(name));
        EXPECT_FALSE(text.contains(QStringLiteral("Section1"))) << name;
        EXPECT_TRUE(text.endsWith(QStringLiteral("<body>\r\n") + kBody +
                                  QStringLiteral("\r\n</body>\r\n</html>\r\n")));
    }
}

// A small PNG (its signature is what tells the type) as the agency's logo.
class LogoFile {
public:
    LogoFile() {
        EXPECT_TRUE(dir.isValid());
        WriteFile(path(), bytes());
    }
    QString path() const { return dir.filePath(QStringLiteral("my logo.png")); }
    static QByteArray bytes() { return QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16); }
    QString dataAddress() const {
        return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes().toBase64());
    }
    // As the composition writes it: "file:///" and the path without its leading slash.
    QString composedAddress() const { return QStringLiteral("file:///") + path().mid(1); }

private:
    QTemporaryDir dir;
};

TEST(SelfContainedBody, StyleBlocksGoToTheHeadOnceEachInTheirOrder) {
    const QString style1 = Q("<style type=\"text/css\">\n.wf{color:red}\n</style>");
    const QString style2 = Q("<STYLE>.x{}</STYLE>");
    const QString body = Q("<div>") + style1 + Q("<p>one</p></div><hr id=\"hr_page\">\r\n<div>") +
                         style1 + Q("<p>two</p>") + style2 + Q("</div>") + style1;
    const SelfContainedBody content = MakeBodySelfContained(body, QString());
    EXPECT_EQ(content.styleBlocks, (QStringList{style1, style2}));
    // The page rulers, one id each in the editor, are told apart by a class in a file.
    EXPECT_EQ(content.body,
              Q("<div><p>one</p></div><hr class=\"hr_page\">\r\n<div><p>two</p></div>"));

    // In the file they stand in the head, after the fixed style, before the extra content.
    ItineraryFileHead head;
    head.title = Q("A & B");
    head.extraHead = Q("<script type=\"application/ld+json\">[]</script>");
    const QString text = BuildItineraryFile(body, head);
    EXPECT_TRUE(text.contains(Q("<title>A &amp; B</title>")));
    EXPECT_TRUE(text.contains(Q("</style>\r\n") + style1 + Q("\r\n") + style2 + Q("\r\n") +
                              head.extraHead + Q("\r\n</head>\r\n<body>\r\n<div><p>one")));
    EXPECT_EQ(text.count(Q(".wf{color:red}")), 1);
}

// The editor's wrapper opens a <center> that the composed text never closes; a file
// centres the wrapper's table itself.
TEST(SelfContainedBody, TheEditorsCentringBecomesTheTablesOwn) {
    EXPECT_EQ(
        MakeBodySelfContained(Q("<center><table border=0><tr><td>x</td></tr></table>"), QString())
            .body,
        Q("<table style=\"margin-left:auto;margin-right:auto\" border=0><tr><td>x</td></tr>"
          "</table>"));
    // A table that has a style of its own keeps it; the <center> goes all the same.
    EXPECT_EQ(
        MakeBodySelfContained(Q("<CENTER><table style=\"width:1px\">y</table></CENTER>"), QString())
            .body,
        Q("<table style=\"width:1px\">y</table>"));
}

TEST(SelfContainedBody, NoEditingSwitchAndNoLocalAddress) {
    LogoFile logo;
    const QString data = logo.dataAddress();
    const struct {
        QString in;
        QString out;
    } cases[] = {
        // The document shell's editing switch, in the forms a browser gives it back.
        {Q("<div CONTENTEDITABLE><p>x</p></div>"), Q("<div><p>x</p></div>")},
        {Q("<div class=\"a\" contenteditable=\"true\" id=b>x</div>"),
         Q("<div class=\"a\" id=b>x</div>")},
        {Q("<span contentEditable='' >x</span>"), Q("<span>x</span>")},
        // The logo, as composed and as a browser writes it back, travels as data.
        {Q("<img src=\"") + logo.composedAddress() + Q("\" border=0>"),
         Q("<img src=\"") + data + Q("\" border=0>")},
        {Q("<img border=\"0\" src=\"") + QUrl::fromLocalFile(logo.path()).toString() + Q("\">"),
         Q("<img border=\"0\" src=\"") + data + Q("\">")},
        // A local picture that is not the logo, and the empty logo address: no image.
        {Q("<td class=\"logo\"><img src=\"file:///\" border=0></td>"),
         Q("<td class=\"logo\"></td>")},
        {Q("a<IMG SRC='FILE:///home/agent/photo.jpg' alt=\"p\"/>b"), Q("ab")},
        // A link to a local file stays text; web addresses and other attributes stay.
        {Q("<a href=\"file:///c:/x.pdf\" class=k>x</a>"), Q("<a class=k>x</a>")},
        {Q("<img src=\"https://agency.example/logo.png\" alt=\"file: x\">"),
         Q("<img src=\"https://agency.example/logo.png\" alt=\"file: x\">")},
        {Q("<p title=\"a>b\">file:///x is text</p>"), Q("<p title=\"a>b\">file:///x is text</p>")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeBodySelfContained(c.in, logo.path()).body, c.out) << c.in.toStdString();

    // Without a logo file of the settings, its address is just another local one.
    EXPECT_EQ(
        MakeBodySelfContained(Q("<img src=\"") + logo.composedAddress() + Q("\">"), QString()).body,
        QString());
    // A logo that is no image, or is gone, is left out rather than linked.
    WriteFile(logo.path(), "not a picture");
    EXPECT_EQ(EmbeddedImageAddress(logo.path()), QString());
    EXPECT_EQ(
        MakeBodySelfContained(Q("<img src=\"") + logo.composedAddress() + Q("\">"), logo.path())
            .body,
        QString());
    EXPECT_EQ(EmbeddedImageAddress(logo.path() + Q(".gone")), QString());
}

// Word processors apply only simple selectors: the fixed font line of a Word file names
// the template's own fonts, so that a monospaced family cannot widen the text past the
// page (headings too, which word processors give fonts of their own); without a declared
// font it stays as it was.
TEST(SavedFileText, WordFontLineTakesTheTemplatesFonts) {
    const QString body = Q("<style>.wf td{font-family:inherit}\n.wf{font-family: \"Noto Sans "
                           "CJK TC\",Arial ;color:red}</style><p>x</p>");
    EXPECT_TRUE(BuildSavedFileText(body, Q("c"), Q("x.doc"))
                    .contains(Q("<style>\r\nbody,table,td,div,h1,h2,h3,h4,h5,h6 "
                                "{font-family:\"Noto Sans CJK TC\",Arial;}\r\n@page Section1 {")));
    EXPECT_TRUE(BuildSavedFileText(body, Q("c"), Q("x.htm"))
                    .contains(Q("body,table,td,div {font-family:細明體,Courier New;}")));
    EXPECT_TRUE(BuildSavedFileText(Q("<p>x</p>"), Q("c"), Q("x.doc"))
                    .contains(Q("h6 {font-family:細明體,Courier New;}")));
}

// A Word file carries the template's rules in its elements' style attributes, because
// word processors apply neither descendant nor element-with-class selectors.
TEST(InlineStyleRules, WritesTheCascadeIntoEachElement) {
    const QStringList styles{
        Q("<style type=\"text/css\">\n/* rules */\n"
          ".a td{border-bottom:.2mm solid #eee;color:red}\n"
          ".a td.k{color:blue !important}\n"
          "td.k{color:green}\n" // less specific than .a td.k, though later
          ".a>span{font-weight:700}\n"
          ".a .f{font-family:\"Noto Sans\",Arial}\n"
          ".a img{height:19mm;width:auto}\n"
          ".a td{font-family:inherit}\n"
          ".a span:empty{display:none}\n.a [data-x]{color:red}\n.a b + b{color:red}\n"
          "@page{size:A4;margin:1cm}\n@media print{.a td{color:black}}\n"
          ".a .last{color:red}\n.a .last{color:purple}\n"
          ".a h2{font:inherit;color:inherit;letter-spacing:inherit}\n.a .bold{font-weight:700}\n"
          "</style>")};
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<td>x</td>", "<td>x</td>"},
        {"<table class=a><tr><td>x</td></tr></table>",
         "<table class=a><tr><td style=\"border-bottom:0.2mm solid #eee;color:red;\">x</td></tr>"
         "</table>"},
        {"<table class=a><tr><td class=\"k\" style=\"padding:0\">x</td></tr></table>",
         "<table class=a><tr><td class=\"k\" style=\"border-bottom:0.2mm solid "
         "#eee;color:blue;padding:0\">x</td></tr></table>"},
        {"<div class=a><span>1</span><p><span>2</span></p></div>",
         "<div class=a><span style=\"font-weight:700;\">1</span><p><span>2</span></p></div>"},
        {"<div class=a><i class=f><img src=x></i></div>",
         "<div class=a><i class=f style=\"font-family:'Noto Sans',Arial;\"><img src=x "
         "style=\"height:19mm;\"></i></div>"},
        {"<div class=\"a\"><b class=\"last\">x</b></div>",
         "<div class=\"a\"><b class=\"last\" style=\"color:purple;\">x</b></div>"},
        // A cell the next cell closes; an element the table's end closes.
        {"<table class=a><tr><td class=k>1<td>2</table><td>3",
         "<table class=a><tr><td class=k style=\"border-bottom:0.2mm solid "
         "#eee;color:blue;\">1<td style=\"border-bottom:0.2mm solid #eee;color:red;\">2</table>"
         "<td>3"},
        // Inherited fonts written out, since word processors style headings their way.
        {"<div class=a><i class=f><h2>x</h2></i><p class=bold><h2>y</h2></p></div>",
         "<div class=a><i class=f style=\"font-family:'Noto Sans',Arial;\"><h2 "
         "style=\"font-family:'Noto Sans',Arial;font-size:1em;font-weight:normal;font-style:"
         "normal;\">x</h2></i><p class=bold style=\"font-weight:700;\"><h2 "
         "style=\"font-size:1em;font-weight:700;font-style:normal;\">y</h2></p></div>"},
        {"<!-- <td> --><div class=a><!--x--><br/></div>",
         "<!-- <td> --><div class=a><!--x--><br/></div>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InlineStyleRules(Q(c.in), styles), Q(c.out)) << c.in;
    EXPECT_EQ(InlineStyleRules(Q("<td>x</td>"), {}), Q("<td>x</td>"));
}

// Word processors show a picture at its own size whatever its style's height says: an
// embedded picture sized on one side gets both sides as attributes, in its proportions.
TEST(InlineStyleRules, GivesAPictureSizedOnOneSideBothSides) {
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\xE0\0\0\0\xA0", 24);
    const QString data = Q("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    const QStringList styles{Q("<style>.h img{height:19mm;width:auto}\n.w img{width:120px}\n"
                               ".b img{width:1in;height:1in}</style>")};
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {Q("<p class=h><img src=\"") + data + Q("\"></p>"),
         Q("<p class=h><img src=\"") + data +
             Q("\" width=\"215\" height=\"72\" style=\"height:19mm;\"></p>")},
        {Q("<p class=w><img src=\"") + data + Q("\"></p>"),
         Q("<p class=w><img src=\"") + data +
             Q("\" width=\"120\" height=\"40\" style=\"width:120px;\"></p>")},
        // Both sides given, sizes of its own, or a picture not embedded: as it was.
        {Q("<p class=b><img src=\"") + data + Q("\"></p>"),
         Q("<p class=b><img src=\"") + data + Q("\" style=\"width:1in;height:1in;\"></p>")},
        {Q("<p class=h><img width=10 src=\"") + data + Q("\"></p>"),
         Q("<p class=h><img width=10 src=\"") + data + Q("\" style=\"height:19mm;\"></p>")},
        {Q("<p class=h><img src=\"https://agency.example/logo.png\"></p>"),
         Q("<p class=h><img src=\"https://agency.example/logo.png\" style=\"height:19mm;\"></p>")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InlineStyleRules(c.in, styles), c.out) << c.in.left(60).toStdString();
}

TEST(SavedFileText, OnlyTheWordFileCarriesInlinedStyles) {
    const QString body = Q("<style>.a td{color:red}</style><table class=a><tr><td>x</td></tr>"
                           "</table>");
    EXPECT_TRUE(BuildSavedFileText(body, Q("c"), Q("x.doc"))
                    .contains(Q("<td style=\"color:red;\">x</td>")));
    EXPECT_TRUE(BuildSavedFileText(body, Q("c"), Q("x.htm")).contains(Q("<td>x</td>")));
}

TEST(SaveProposal, FollowsDefextAndRecordLocator) {
    struct Case {
        const char* defext;
        const char* locator;
        const char* fileName;
        const char* suffix;
        int filter; // expected 0-based filter; the dialog started on filter 1 ("htm")
    };
    const Case cases[] = {
        {"Doc", "ABC123", "ABC123", "doc", 2},
        {"PDF", "ABC123", "ABC123", "pdf", 0},
        {"htm", "ABC123", "ABC123", "htm", 1},
        {"", "ABC123", "ABC123.htm", "doc", 1},
        {"", "", ".htm", "doc", 1},
        {"txt", "ABC123", "ABC123", "txt", 1},
    };
    for (const Case& c : cases) {
        SaveDialogState dialog;
        dialog.filterIndex = 1;
        ProposeSave(dialog, QStringLiteral("/home/agent/out/"), Q(c.defext), Q(c.locator));
        EXPECT_EQ(dialog.fileName, Q(c.fileName)) << c.defext << "/" << c.locator;
        EXPECT_EQ(dialog.defaultSuffix, Q(c.suffix)) << c.defext;
        EXPECT_EQ(dialog.filterIndex, c.filter) << c.defext;
        EXPECT_EQ(dialog.folder, QStringLiteral("/home/agent/out/"));
    }
    EXPECT_EQ(SaveDialogState::filters(),
              (QStringList{Q("PDF File (*.pdf)"), Q("HTML File (*.htm)"), Q("Doc File (*.doc)")}));
    EXPECT_EQ(SaveDialogState().defaultSuffix, QStringLiteral("doc"));
    EXPECT_EQ(SaveDialogState::title(), Q("儲存檔案"));
}

// Saving through the workspace: Sysdb, the work file and the converter.
class SaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(out.isValid());
        program.sys({QStringLiteral("UPDATE Sysdb SET defext='Doc', savemirpath=''")});
        program.workspace().state().currentRecordLocator = QStringLiteral("ABC123");
    }
    QString outPath(const char* name) const { return out.filePath(Q(name)); }
    QStringList outFiles() const {
        return QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    DeliveryFolder program;
    QTemporaryDir out;
    // A fake converter in the program folder that writes a small PDF.
    void installConverter(const QByteArray& script) {
        WriteScript(program.filePath(QStringLiteral("wkhtmltopdf")), script);
    }
};

TEST_F(SaveTest, DocProposalSecondSaveOpensInFirstFolder) {
    Workspace& ws = program.workspace();
    WkhtmltopdfConverter converter(ws.programFolder());
    SaveDialogState dialog;
    ProposeSave(dialog, ws);
    EXPECT_EQ(dialog.fileName, QStringLiteral("ABC123"));
    EXPECT_EQ(dialog.filterIndex, 2);
    EXPECT_EQ(dialog.folder, QString());

    const QString first = outPath("ABC123.doc");
    SaveItinerary(ws, kBody, first, converter);
    RememberSaveFolder(ws, first);
    const QByteArray saved = ReadFile(first);
    EXPECT_TRUE(saved.startsWith("\xEF\xBB\xBF<!DOCTYPE html>\r\n"));
    EXPECT_TRUE(saved.contains("@page Section1 {\r\n"));
    EXPECT_TRUE(saved.contains("<div class=Section1>\r\n"));

    ProposeSave(dialog, ws);
    EXPECT_EQ(dialog.folder, out.path() + QLatin1Char('/'));

    // The folder is stored in the database, not only in memory.
    Workspace again(ws.programFolder(), program.prompter);
    EXPECT_EQ(again.da().tbSysdb.fieldText(QStringLiteral("savemirpath")),
              out.path() + QLatin1Char('/'));
}

TEST_F(SaveTest, HtmFileHasNoPageSectionLines) {
    WkhtmltopdfConverter converter(program.path());
    const QString path = outPath("x.htm");
    SaveItinerary(program.workspace(), kBody, path, converter);
    const QByteArray saved = ReadFile(path);
    EXPECT_FALSE(saved.contains("Section1"));
    EXPECT_TRUE(
        saved.endsWith(QByteArray("<body>\r\n" + kBody.toUtf8() + "\r\n</body>\r\n</html>\r\n")));
}

// What leaves the program carries the agency's logo; the agent's disk stays unnamed.
TEST_F(SaveTest, SavedFilesCarryTheLogoItself) {
    WriteFile(program.filePath(Q("logo.png")), LogoFile::bytes());
    program.sys({QStringLiteral("UPDATE Company SET cmp_logo='logo.png'")});
    const QString body = Q("<img src=\"file:///") + program.filePath(Q("logo.png")).mid(1) +
                         Q("\" border=0>") + kBody;
    WkhtmltopdfConverter converter(program.path());
    for (const char* name : {"x.htm", "x.doc"}) {
        SaveItinerary(program.workspace(), body, outPath(name), converter);
        const QString saved = QString::fromUtf8(ReadFile(outPath(name)));
        EXPECT_TRUE(saved.contains(Q("<img src=\"data:image/png;base64,") +
                                   QString::fromLatin1(LogoFile::bytes().toBase64()) + Q("\"")))
            << name;
        EXPECT_FALSE(saved.contains(program.path())) << name;
    }
}

TEST_F(SaveTest, PdfIsConvertedFromAPrivateCopyWithTheUsersFileMode) {
    installConverter(QByteArray(kLastTwoArguments) + "cp \"$input\" \"$0.input\"\n" +
                     "printf '%s' \"$input\" > \"$0.path\"\n" + WritePdfTo("\"$out\""));
    WriteFile(outPath("x.htm"), "the agent's own file");
    WkhtmltopdfConverter converter(program.path());

    SaveItinerary(program.workspace(), kBody, outPath("x.pdf"), converter);
    EXPECT_TRUE(IsCompletePdf(ReadFile(outPath("x.pdf"))));
    EXPECT_EQ(ReadFile(outPath("x.htm")), QByteArray("the agent's own file"));
    EXPECT_EQ(outFiles(), (QStringList{Q("x.htm"), Q("x.pdf")}));
    // The converter read the saved text, titled with the record locator, from a file
    // outside the program folder that is gone afterwards; no shared work file is written.
    EXPECT_EQ(ReadFile(program.filePath(Q("wkhtmltopdf.input"))),
              EncodeUtf8WithBom(BuildSavedFileText(kBody, Q("c"), Q("x.pdf"), Q("ABC123"))));
    const QString input = QString::fromUtf8(ReadFile(program.filePath(Q("wkhtmltopdf.path"))));
    EXPECT_FALSE(input.startsWith(program.path()));
    EXPECT_FALSE(QFileInfo::exists(input));
    EXPECT_FALSE(QFileInfo::exists(program.filePath(Q("temp.htm"))));
    EXPECT_TRUE(program.prompter.messages().isEmpty());

    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(QFileInfo(outPath("x.pdf")).permissions(), QFileInfo(outPath("x.htm")).permissions());
    EXPECT_EQ(QFile::permissions(outPath("x.pdf")).testFlag(QFileDevice::ReadOther),
              !(mask & S_IROTH));
}

TEST_F(SaveTest, FailedConversionShowsSavePdfErrorAndKeepsAnOlderPdf) {
    installConverter(QByteArray(kLastTwoArguments) +
                     "printf '%%PDF-1.4 half' > \"$out\"\nexit 1\n");
    const QByteArray older = "%PDF-1.4 yesterday's itinerary\n%%EOF\n";
    for (const bool hadOlder : {false, true}) {
        program.prompter.clear();
        if (hadOlder)
            WriteFile(outPath("x.pdf"), older);
        WkhtmltopdfConverter converter(program.path());
        try {
            SaveItinerary(program.workspace(), kBody, outPath("x.pdf"), converter);
            ADD_FAILURE() << "a failed conversion must not count as saved";
        } catch (const PdfSaveError& e) {
            EXPECT_EQ(e.message(), Q("錯誤->PDF 無法產生"));
            EXPECT_FALSE(e.reason().isEmpty());
        }
        EXPECT_EQ(outFiles(), hadOlder ? QStringList{Q("x.pdf")} : QStringList());
        if (hadOlder) {
            EXPECT_EQ(ReadFile(outPath("x.pdf")), older);
        }
        EXPECT_TRUE(program.prompter.messages().isEmpty());
    }
    // A failed save is not remembered either.
    SaveDialogState dialog;
    ProposeSave(dialog, program.workspace());
    EXPECT_EQ(dialog.folder, QString());
}

// The folder is remembered after the file is complete; a database that cannot take it
// costs a warning with its own error, never the saved file.
TEST_F(SaveTest, FolderThatCannotBeRememberedIsAWarningAfterACompleteSave) {
    installConverter(QByteArray(kLastTwoArguments) + WritePdfTo("\"$out\""));
    WkhtmltopdfConverter converter(program.path());
    Workspace& ws = program.workspace();

    // Another program holds the database.
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(program.filePath(Q("Data/sys.mdb")));
        ASSERT_TRUE(db.open());
        QSqlQuery lock(db);
        ASSERT_TRUE(lock.exec(Q("BEGIN EXCLUSIVE")));
        SaveItinerary(ws, kBody, outPath("x.pdf"), converter);
        ExpectFolderNotRemembered(ws, outPath("x.pdf"), Q("database is locked"));
        lock.exec(Q("ROLLBACK"));
    }
    QSqlDatabase::removeDatabase(name);
    EXPECT_TRUE(IsCompletePdf(ReadFile(outPath("x.pdf"))));

    // A system database that could not be opened at all.
    DeliveryFolder broken;
    WriteFile(broken.filePath(Q("Data/sys.mdb")), "not a database");
    Workspace& brokenWs = broken.workspace();
    SaveItinerary(brokenWs, kBody, outPath("y.htm"), converter);
    EXPECT_TRUE(ReadFile(outPath("y.htm")).startsWith("\xEF\xBB\xBF<!DOCTYPE html>"));
    ExpectFolderNotRemembered(brokenWs, outPath("y.htm"), Q("could not be opened"));
}

TEST_F(SaveTest, BatchSaveLeavesTheRememberedFolder) {
    WkhtmltopdfConverter converter(program.path());
    SaveItinerary(program.workspace(), kBody, outPath("x.htm"), converter);
    EXPECT_TRUE(QFileInfo::exists(outPath("x.htm")));
    Workspace again(program.path(), program.prompter);
    EXPECT_EQ(again.da().tbSysdb.fieldText(QStringLiteral("savemirpath")), QString());
}

TEST_F(SaveTest, UnwritableFileRaisesAndKeepsSavemirpath) {
    WkhtmltopdfConverter converter(program.path());
    SaveItinerary(program.workspace(), kBody, outPath("first.htm"), converter);
    RememberSaveFolder(program.workspace(), outPath("first.htm"));
    EXPECT_THROW(SaveItinerary(program.workspace(), kBody, outPath("missing/sub/x.htm"), converter),
                 Error);
    SaveDialogState dialog;
    ProposeSave(dialog, program.workspace());
    EXPECT_EQ(dialog.folder, out.path() + QLatin1Char('/'));
}

} // namespace
