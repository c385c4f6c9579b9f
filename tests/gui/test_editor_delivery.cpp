#include "app/workspace.h"
#include "base/prompter.h"
#include "editor/maildelivery.h"
#include "editor/passengertreemodel.h"
#include "editor/pdfconverter.h"
#include "editor/printscripts.h"
#include "editor/savedfile.h"
#include "editor/ui/pdfconverterfactory.h"
#include "editor/ui/tfmhtmledit.h"
#include "platform/settings.h"
#include "tests/support/editorfixture.h"
#include "tests/support/fakedesktop.h"
#include "tests/support/guifixture.h"
#include "tests/support/recordingmailclient.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QWebEngineView>

using namespace trov;

namespace {

// The document as composition leaves it: a page-break ruler between two pages and a
// table whose cells carry the editor's dotted border.
const QString kItinerary = QStringLiteral("<div contenteditable=\"true\"><table><tr><td>CI 65 "
                                          "TPE LHR</td></tr></table><hr id=\"hr_page\">"
                                          "<p>第二頁</p></div>");

// A file that cannot be opened gives the same empty array as an empty file, so a caller can check
// for output that was never written without testing for the file first.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Adds page scripting and settings access to the editor fixture. GoogleTest builds a new fixture
// for each test, so neither the page nor the output folder carries over from one test to the next.
class DeliveryTest : public EditorFixture {
protected:
    // Scripts run only for their effect end in '' so that they still yield a plain string.
    QString script(const QString& js) { return RunScript(editor().page(), js).toString(); }
    void showItinerary() {
        ASSERT_TRUE(WaitUntil([this] { return editor().isPageLoaded(); }));
        // A JSON document holds an array or object at its top, so the HTML travels as a
        // one-element array and the script takes element 0. The JSON escaping also keeps the
        // quotes inside the HTML from ending the script's literal.
        const QByteArray html = QJsonDocument(QJsonArray{kItinerary}).toJson();
        script(QStringLiteral("document.body.innerHTML = %1[0]; ''").arg(QString::fromUtf8(html)));
    }
    // Parses the JSON text that the query script returns. Text that is not JSON gives an empty
    // object, whose missing fields then fail the comparisons in the tests.
    QJsonObject printState() {
        return QJsonDocument::fromJson(script(PrintStateQueryScript()).toUtf8()).object();
    }
    // The field is set between edit() and post() on the workspace's own dataset, so a test has to
    // call this before the action that reads the setting.
    void setSysdb(const QString& field, const QString& value) {
        Dataset& sysdb = workspace().da().tbSysdb;
        sysdb.edit();
        sysdb.setFieldText(field, value);
        sysdb.post();
    }

    // Receives the printed and saved files and is deleted together with the fixture.
    QTemporaryDir out;
};

} // namespace

// Rulers and cell borders are hidden and the body is not editable only while the print
// dialog, the preview or the printing runs; afterwards they are back, whether the agent
// printed, previewed, cancelled or the printing failed.
TEST_F(DeliveryTest, PrintHidesRulersAndBordersOnlyWhilePrinting) {
    // One way of asking for a print. The button and isViewL go in, while dialog and rendered are
    // what must come out.
    struct Case {
        const char* name;
        bool previewButton;
        const char* isViewL;
        const char* answer; // "cancel", or the PDF file the printer writes to
        const char* dialog; // the dialog that is expected to open
        bool rendered;
    };
    // Either the preview button or isViewL "1" leads to the preview; with neither, the print
    // dialog opens. The folder "missing" is never created, so the printer has nowhere to write in
    // the last case.
    const QList<Case> cases = {
        {"print, cancelled", false, "0", "cancel", "print", false},
        {"print", false, "0", "printed.pdf", "print", true},
        {"print with preview set", false, "1", "previewed.pdf", "preview", true},
        {"preview button", true, "0", "preview-button.pdf", "preview", true},
        {"print into a missing folder", false, "0", "missing/x.pdf", "print", false},
    };
    showItinerary();
    const QJsonObject editing = printState();
    // Makes sure there is a ruler to look at, since the checks below read the first element of
    // this array.
    ASSERT_EQ(editing[QStringLiteral("rulers")].toArray().size(), 1);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages pile up in the prompter, and the count at the end of the loop body is meant for
        // this case alone.
        prompter.clear();
        setSysdb(QStringLiteral("isViewL"), QString::fromLatin1(c.isViewL));
        const QString answer = QString::fromLatin1(c.answer);
        // For "cancel" this names a file that nobody writes, so reading it later gives no bytes
        // and rendered is expected to be false.
        const QString pdf = out.filePath(answer);
        QStringList opened;
        // Filled from inside a dialog callback. If no dialog opens it stays empty and the checks
        // for the hidden state fail.
        QJsonObject during;
        // Runs while the dialog counts as open, which is the moment the page must already be in
        // its print state. Sending the output to a PDF file makes the result readable without a
        // real printer.
        auto usePrinter = [&](QPrinter& printer) {
            during = printState();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
        };
        TFmHtmlEdit::Dialogs dialogs;
        // Returning false stands for Cancel. Returning true lets the editor go on with the printer
        // as it was set up here.
        dialogs.print = [&](QPrinter& printer) {
            opened.append(QStringLiteral("print"));
            if (answer == QStringLiteral("cancel")) {
                // The cancel path skips usePrinter, so the page state has to be taken here as
                // well.
                during = printState();
                return false;
            }
            usePrinter(printer);
            return true;
        };
        // Takes the place of the preview window, which gets a render function instead of returning
        // a choice. Calling it once on the PDF printer produces the file that is checked below.
        dialogs.preview = [&](QPrinter& printer, const std::function<bool(QPrinter*)>& render) {
            opened.append(QStringLiteral("preview"));
            usePrinter(printer);
            EXPECT_TRUE(render(&printer));
        };
        editor().setDialogs(dialogs);
        deliver([&] { editor().printItinerary(c.previewButton); });

        // Comparing the whole list also catches a second dialog, for example a print dialog
        // opening after the preview.
        EXPECT_EQ(opened, QStringList{QString::fromLatin1(c.dialog)});
        EXPECT_EQ(during[QStringLiteral("rulers")].toArray().first().toString(),
                  QStringLiteral("hidden"));
        EXPECT_TRUE(during[QStringLiteral("border")].toString().contains(QStringLiteral("255")))
            << during[QStringLiteral("border")].toString().toStdString();
        EXPECT_EQ(during[QStringLiteral("editable")].toString(), QStringLiteral("false"));
        EXPECT_EQ(IsCompletePdf(ReadBytes(pdf)), c.rendered);
        // Cancelling is no error: "cancel" expects no message, while "missing/x.pdf", also not
        // rendered, expects exactly one.
        const bool failed = !c.rendered && answer != QStringLiteral("cancel");
        ASSERT_EQ(prompter.messages().size(), failed ? 1 : 0);

        // Read after deliver() has returned. The next case also starts from this state, so a page
        // left in print state would spoil the cases that follow.
        const QJsonObject after = printState();
        EXPECT_EQ(after[QStringLiteral("rulers")].toArray().first().toString(),
                  QStringLiteral("visible"));
        EXPECT_TRUE(after[QStringLiteral("border")].toString().contains(QStringLiteral("238")))
            << after[QStringLiteral("border")].toString().toStdString();
        EXPECT_EQ(after[QStringLiteral("editable")].toString(), QStringLiteral("true"));
    }
}

// Preview and paper show the pages of the PDF a save makes of the same document, page
// for page, and nothing of the editor: the focus outline round the edited text, drawn in
// the editor's view, is on no page.
TEST_F(DeliveryTest, PreviewAndPaperArePagedAsThePdf) {
    ASSERT_TRUE(workspace().connectHost(QStringLiteral(TROV_SOURCE_DIR "/demo/host")));
    editor().selectTemplate(QStringLiteral("003"));
    ASSERT_TRUE(editor().importBooking(QStringLiteral("K7TQ2M")));
    bool composed = false;
    QObject::connect(&editor(), &TFmHtmlEdit::documentComposed, [&] { composed = true; });
    editor().recompose();
    ASSERT_TRUE(WaitUntil([&] { return composed; }));
    // The agent is editing: the caret in the text, part of it selected.
    auto* view = editor().findChild<QWebEngineView*>(QStringLiteral("WebBrowser"));
    ASSERT_NE(view, nullptr);
    view->setFocus();
    script(QStringLiteral("var e = document.querySelector('[contenteditable=true]') || "
                          "document.body; e.focus(); var r = document.createRange(); "
                          "r.selectNodeContents(document.querySelector('h1')); "
                          "getSelection().removeAllRanges(); getSelection().addRange(r); ''"));
    // How many pixels of an image have the colour of the engine's focus ring.
    auto ringPixels = [](const QImage& image) {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x) {
                const QColor c = rgb.pixelColor(x, y);
                if (std::abs(c.red() - 229) + std::abs(c.green() - 151) + std::abs(c.blue()) < 60)
                    ++count;
            }
        return count;
    };
    // The view draws the ring, so the check below would see one on paper.
    ASSERT_TRUE(WaitUntil([&] { return ringPixels(view->grab().toImage()) > 100; }));

    const QString saved = out.filePath(QStringLiteral("K7TQ2M.pdf"));
    const auto converter = CreatePdfConverter(ReadPdfConverterSetting(workspace().settings()),
                                              workspace().programFolder());
    SaveItinerary(workspace(), script(QStringLiteral("document.body.innerHTML")), saved,
                  *converter);
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(saved), QPdfDocument::Error::None);
    ASSERT_GT(pdf.pageCount(), 3);

    int previewPages = 0;
    const QString printed = out.filePath(QStringLiteral("printed.pdf"));
    TFmHtmlEdit::Dialogs dialogs;
    dialogs.preview = [&](QPrinter& printer, const std::function<bool(QPrinter*)>& render) {
        QPrintPreviewWidget preview(&printer);
        QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                         [&](QPrinter* target) { EXPECT_TRUE(render(target)); });
        preview.updatePreview();
        previewPages = preview.pageCount();
    };
    dialogs.print = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    };
    editor().setDialogs(dialogs);
    setSysdb(QStringLiteral("isViewL"), QStringLiteral("0"));
    deliver([&] { editor().printItinerary(true); });
    EXPECT_EQ(previewPages, pdf.pageCount());
    deliver([&] { editor().printItinerary(false); });
    EXPECT_TRUE(prompter.messages().isEmpty());
    QPdfDocument paper;
    ASSERT_EQ(paper.load(printed), QPdfDocument::Error::None);
    ASSERT_EQ(paper.pageCount(), pdf.pageCount());
    // Paper is A4 as the PDF, and its first page shows the ring nowhere.
    EXPECT_NEAR(paper.pagePointSize(0).width(), pdf.pagePointSize(0).width(), 1.0);
    EXPECT_NEAR(paper.pagePointSize(0).height(), pdf.pagePointSize(0).height(), 1.0);
    const QImage page = paper.render(0, (paper.pagePointSize(0) * 50 / 72).toSize());
    EXPECT_EQ(ringPixels(page), 0);
}

// A converter that cannot make the PDF: no dialog opens, the agent is told the print
// failed, and the document is editable again.
TEST_F(DeliveryTest, PrintWithoutItsConverterSaysPrintingFailed) {
    showItinerary();
    workspace().settings().setValue(SettingKey::PdfConverter, QStringLiteral("wkhtmltopdf"));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", out.filePath(QStringLiteral("nothing")).toLocal8Bit());
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    QStringList opened;
    TFmHtmlEdit::Dialogs dialogs;
    dialogs.print = [&](QPrinter&) {
        opened.append(QStringLiteral("print"));
        return false;
    };
    dialogs.preview = [&](QPrinter&, const std::function<bool(QPrinter*)>&) {
        opened.append(QStringLiteral("preview"));
    };
    editor().setDialogs(dialogs);
    for (const bool preview : {false, true}) {
        prompter.clear();
        deliver([&] { editor().printItinerary(preview); });
        EXPECT_TRUE(opened.isEmpty());
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_TRUE(prompter.messages()[0].text.endsWith(
            workspace().language().message(QStringLiteral("PrintFailed"))))
            << prompter.messages()[0].text.toStdString();
        EXPECT_EQ(printState()[QStringLiteral("editable")].toString(), QStringLiteral("true"));
    }
}

// The save dialog is set up from Sysdb and the record locator; the chosen file gets the
// document's body, and the next save starts in its folder.
TEST_F(DeliveryTest, SaveWritesTheChosenFileAndRemembersItsFolder) {
    showItinerary();
    setSysdb(QStringLiteral("defext"), QStringLiteral("Doc"));
    setSysdb(QStringLiteral("savemirpath"), QString());
    workspace().state().currentRecordLocator = QStringLiteral("QWE123");
    QList<SaveDialogState> offered;
    QString chosen;
    TFmHtmlEdit::Dialogs dialogs;
    dialogs.save = [&](SaveDialogState& state) {
        offered.append(state);
        return chosen;
    };
    editor().setDialogs(dialogs);
    auto bodyOnPage = [&] { return script(QStringLiteral("document.body.innerHTML")); };
    // The body as a file leaving the program carries it.
    auto savedBody = [&] {
        return MakeBodySelfContained(bodyOnPage(), ItineraryLogo(workspace()).file).body.toUtf8();
    };
    QStringList notes; // the status bar's
    QObject::connect(&editor(), &TFmHtmlEdit::statusMessage,
                     [&](const QString& text) { notes.append(text); });

    chosen = out.filePath(QStringLiteral("QWE123.doc"));
    deliver([&] { editor().saveItinerary(); });
    // The status bar says where the file went.
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].endsWith(QLatin1Char(' ') + QDir::toNativeSeparators(chosen)))
        << notes[0].toStdString();
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0].fileName, QStringLiteral("QWE123"));
    EXPECT_EQ(offered[0].defaultSuffix, QStringLiteral("doc"));
    EXPECT_EQ(offered[0].filterIndex, 2);
    EXPECT_EQ(offered[0].folder, QString());
    const QByteArray doc = ReadBytes(chosen);
    EXPECT_TRUE(doc.startsWith("\xEF\xBB\xBF<!DOCTYPE html>\r\n"));
    EXPECT_TRUE(doc.contains(QByteArray("<div class=Section1>\r\n" + savedBody())));
    EXPECT_TRUE(prompter.messages().isEmpty());

    // The second save opens in the first one's folder; an ".htm" name has no Word section.
    chosen = out.filePath(QStringLiteral("copy.htm"));
    deliver([&] { editor().saveItinerary(); });
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[1].folder, out.path() + QLatin1Char('/'));
    const QByteArray htm = ReadBytes(chosen);
    EXPECT_TRUE(htm.contains(QByteArray("<body>\r\n" + savedBody())));
    EXPECT_FALSE(htm.contains("Section1"));

    // Cancelled: nothing is written. Unwritable: the error is shown, the folder kept.
    chosen.clear();
    editor().saveItinerary();
    EXPECT_FALSE(editor().isDelivering());
    chosen = out.filePath(QStringLiteral("missing/x.htm"));
    deliver([&] { editor().saveItinerary(); });
    EXPECT_EQ(notes.size(), 2); // no note for a save that failed
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages()[0].kind, Prompter::Kind::Error);
    EXPECT_EQ(workspace().da().tbSysdb.fieldText(QStringLiteral("savemirpath")),
              out.path() + QLatin1Char('/'));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("copy.htm"), QStringLiteral("QWE123.doc")}));
}

TEST_F(DeliveryTest, MailMenuHandsTheDocumentToTheMailClient) {
    showItinerary();
    // A default mail program that takes attachments on its command line.
    const trovtest::FakeDesktop desktop(QStringLiteral("thunderbird.desktop"));
    QList<MailMessage> sent;
    editor().setMailClient(std::make_unique<RecordingMailClient>(sent));
    QStringList captions;
    for (const QAction* entry : editor().mailMenu()->actions())
        captions.append(entry->text());
    EXPECT_EQ(captions, (QStringList{QStringLiteral("本文(Big5)"), QStringLiteral("本文(UniCode)"),
                                     QStringLiteral("附件(Big5)"), QStringLiteral("附件(UniCode)"),
                                     QStringLiteral("附件 PDF 檔"), QString(),
                                     QStringLiteral("附加行事曆 (*.ics)")}));

    workspace().state().currentRecordLocator = QStringLiteral("K7TQ2M");
    deliver([&] { editor().mailMenu()->actions()[1]->trigger(); }); // N12
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].subject, QStringLiteral("您的行程表"));
    EXPECT_EQ(sent[0].noteText, QString());
    // Handed over under the booking's name.
    EXPECT_EQ(sent[0].attachmentName, QStringLiteral("K7TQ2M.htm"));
    EXPECT_EQ(sent[0].attachmentPath, folder.filePath(QStringLiteral("Mail/K7TQ2M.htm")));
    const QString file = QString::fromUtf8(ReadBytes(sent[0].attachmentPath));
    EXPECT_TRUE(file.contains(QStringLiteral("charset=utf-8")));
    EXPECT_TRUE(file.contains(QStringLiteral("第二頁")));
}

// The command box runs command mode on the availability display of the terminal and
// shows the composed schedule in the page, the reply in MmCmd and the command's node in
// the tree.
TEST_F(DeliveryTest, CommandBoxComposesTheDisplayIntoThePage) {
    // Plays the host: a folder with an index file and the screen texts it names.
    QTemporaryDir host;
    // ASSERT_TRUE returns from the lambda alone, so a file that fails to open is reported but does
    // not end the test.
    auto write = [&](const char* name, const QByteArray& text) {
        QFile file(host.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // The display depends on columns. The first line has 4 blanks, 5 characters of date and 51
    // blanks, which puts the star in column 61, so keep the padding when editing this text.
    write("p1.txt", "    05JAN" + QByteArray(51, ' ') +
                        "*\r\n"
                        "1 TPE LHR 2340#0715  CI  65\r\n"
                        "2     AMS 1130 1300  KL1008\r\n"
                        "END\r\n");
    // Maps one terminal entry to the screens that answer it. The entry is in capitals, as the
    // command must be when it reaches the host.
    write("host.json", R"({"terminal": [)"
                       R"({"entry": "A05JANTPELHR", "screens": ["p1.txt"]}], "structured": []})");
    ASSERT_TRUE(workspace().connectHost(host.path()));
    editor().selectTemplate(QStringLiteral("001"));
    ASSERT_TRUE(WaitUntil([this] { return editor().isPageLoaded(); }));
    bool composed = false;
    QObject::connect(&editor(), &TFmHtmlEdit::documentComposed, [&] { composed = true; });

    QLineEdit* line = editor().commandBox()->lineEdit();
    // Typed in small letters on purpose: the scripted entry and the node label below are both in
    // capitals, so the editor has to convert the command.
    QTest::keyClicks(line, QStringLiteral("a05jantpelhr"));
    QTest::keyClick(line, Qt::Key_Return);
    // Any message is reported before the wait, so a refused command shows its reason and not just
    // a timeout.
    for (const auto& m : prompter.messages())
        ADD_FAILURE() << m.text.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return composed; }));
    const QString text = script(QStringLiteral("document.body.innerText"));
    // "KL" and "1008" are looked for separately, so the layout may put something between carrier
    // and number.
    for (const char* expected : {"CI 65", "TPE", "LHR", "KL", "1008"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected << "\n"
                                                                  << text.toStdString();
    EXPECT_TRUE(editor().commandResponse()->toPlainText().contains(QStringLiteral("TPE LHR")));
    const PassengerTreeModel& passengers = *editor().passengerModel();
    ASSERT_EQ(passengers.rowCount(), 1);
    // The label is the node's number, a dot and the command in capitals.
    EXPECT_EQ(passengers.indexOf(0).data().toString(), QStringLiteral("1.A05JANTPELHR"));
    EXPECT_EQ(passengers.indexOf(0).data(Qt::CheckStateRole).toInt(), Qt::Checked);

    // A command the mode refuses leaves the document as it was.
    composed = false;
    // keyClicks types into whatever text is there, so the line is emptied first.
    line->clear();
    QTest::keyClicks(line, QStringLiteral("*R"));
    QTest::keyClick(line, Qt::Key_Return);
    // No message had come up before this point, so this one belongs to the refused command.
    EXPECT_EQ(prompter.messages().size(), 1);
    EXPECT_FALSE(composed);
    EXPECT_EQ(script(QStringLiteral("document.body.innerText")), text);
}

namespace {

// The processes this test program started whose command line names program.
int ChildrenRunning(const QString& program) {
    int count = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!stat.open(QIODevice::ReadOnly) || !cmdline.open(QIODevice::ReadOnly))
            continue;
        // The parent's pid is the fourth field, after the name in parentheses.
        const QList<QByteArray> fields = stat.readAll().split(')').value(1).split(' ');
        if (fields.value(2) == self.toLatin1() &&
            cmdline.readAll().split('\0').value(0).endsWith(program.toLatin1()))
            ++count;
    }
    return count;
}

} // namespace

// An itinerary that is only read costs no PDF engine; the engine starts when the agent
// reaches for a delivery that needs it, before the click.
TEST_F(DeliveryTest, ThePdfEngineStartsWhenTheAgentReachesForADelivery) {
    workspace().settings().setValue(SettingKey::PdfConverter, QStringLiteral("chromium"));
    ASSERT_TRUE(workspace().connectHost(QStringLiteral(TROV_SOURCE_DIR "/demo/host")));
    ASSERT_TRUE(editor().importBooking(QStringLiteral("K7TQ2M")));
    bool composed = false;
    QObject::connect(&editor(), &TFmHtmlEdit::documentComposed, [&] { composed = true; });
    editor().recompose();
    ASSERT_TRUE(WaitUntil([&] { return composed; }));
    QTest::qWait(1000);
    EXPECT_EQ(ChildrenRunning(QStringLiteral("chromium")), 0);

    auto* sms = editor().findChild<QToolButton*>(QStringLiteral("BtnSms"));
    ASSERT_NE(sms, nullptr);
    QEvent enterSms(QEvent::Enter);
    QCoreApplication::sendEvent(sms, &enterSms);
    QTest::qWait(300);
    EXPECT_EQ(ChildrenRunning(QStringLiteral("chromium")), 0) << "an SMS needs no PDF";

    auto* save = editor().findChild<QToolButton*>(QStringLiteral("BtnSave"));
    ASSERT_NE(save, nullptr);
    QEvent enterSave(QEvent::Enter);
    QCoreApplication::sendEvent(save, &enterSave);
    EXPECT_TRUE(WaitUntil([] { return ChildrenRunning(QStringLiteral("chromium")) == 1; }));
}
