#pragma once

#include "base/inifile.h"
#include "compose/documentassembly.h"
#include "editor/bookingcheck.h"
#include "editor/pdfconverter.h"
#include "editor/savedfile.h"
#include "editor/ui/pdfconverterfactory.h"

#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QKeySequence;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolBar;
class QToolButton;
class QTreeView;
class QVBoxLayout;
class QWebEnginePage;
class QWebEngineView;

namespace trov {

class AutomationFactory;
class EditorMail;
class EditorPage;
class LocalOnlyInterceptor;
class MailClient;
class PassengerTreeModel;
class PrintedItinerary;
class SmsDelivery;
class TFmEtiSetup;
class ChangesPanel;
class TripCheckPanel;
class ItinerarySession;
enum class EditorIcon;

// The itinerary editor: the passenger/ticket tree with the print mode, the export and
// the terminal command box on the left; the template menu and the formatting buttons
// above; the itinerary itself as an editable HTML document.
class TFmHtmlEdit : public QWidget {
    Q_OBJECT
public:
    explicit TFmHtmlEdit(ItinerarySession& workspace, QWidget* parent = nullptr);
    ~TFmHtmlEdit() override;

    // Where the editor asks for Debug Mode (the main window's check box).
    void setDebugModeSource(std::function<bool()> source) { m_debugMode = std::move(source); }
    // The interface language file for the dialogs the editor creates.
    void setLanguageSource(std::function<IniFile()> source) { m_language = std::move(source); }
    // Replaces the terminal command mode that the command box runs (RunTerminalCommand).
    using CommandRunner = std::function<void(const QString& command)>;
    void setCommandRunner(CommandRunner runner) { m_commandRunner = std::move(runner); }

    // The dialogs in which the agent chooses how to deliver; by default Qt's print,
    // print preview and file dialogs. Tests put their own in place.
    struct Dialogs {
        // Lets the agent choose the printer; false when cancelled.
        std::function<bool(QPrinter& printer)> print;
        // Shows the print preview; render draws the document into the printer it is given
        // (false when that failed).
        std::function<void(QPrinter& printer, const std::function<bool(QPrinter*)>& render)>
            preview;
        // Asks for the file to save to, set up from state (the dialog writes the filter the
        // agent picked back into it); empty when cancelled.
        std::function<QString(SaveDialogState& state)> save;
    };
    void setDialogs(Dialogs dialogs) { m_dialogs = std::move(dialogs); }
    // The program xdg-email stands for on the mail route client (by default xdg-email).
    void setMailClient(std::unique_ptr<MailClient> client);
    // The mail menu's flow: the send dialog or the hand-off to the desktop's mail program.
    EditorMail* mail() const { return m_mail; }
    // Where the SMS program's object comes from (by default the external program); the
    // SMS delivery and what it read from the host start afresh.
    void setAutomationFactory(std::unique_ptr<AutomationFactory> factory);

    // Fills the template menu from table Template (kinds "1" and "2"; "nolist" rows
    // under "其他範本"); each entry carries its template number as its data. Called again
    // after the language database changed.
    void fillTemplateMenu();
    // Sends one editing command to the document's current selection; a command the
    // document refuses is an error box.
    void execEditorCommand(const QString& name, const QString& value = {});
    // The font boxes take the font family and size at the caret; fontsFollowed is
    // emitted once they have.
    void followCaret();
    // Fills the font list: the families the templates use first, then the machine's.
    void fillFontList();
    // Loads a template and shows it in the caption.
    void selectTemplate(const QString& sno);
    // Adds the loaded template to the caption again (after a language set the caption).
    void showTemplateInCaption();
    // After the window's texts came from a language file: the caption's template and the
    // tips of the font lists (messages "FontNameHint", "FontSizeHint").
    void languageApplied();
    // Composes the itinerary from the working tables and shows it.
    void composeItinerary();
    // Imports a booking (empty locator: the one open in the terminal) and rebuilds the
    // tree from it. Returns whether a booking was read (a failure has been reported).
    bool importBooking(const QString& recordLocator);
    // Rebuilds the tree from the workspace's page tree.
    void refreshTree();

    // Whether the agent has changed the composed document (typed, formatted, pasted).
    // Waits for the document's answer.
    bool isDocumentEdited();
    // Asks through the prompter before an edited document is replaced or closed: true
    // when it may go (not edited, or the agent discards the changes), false to keep
    // editing.
    bool confirmDiscardEdits();

    // Runs a script in the document's isolated world; done gets its result.
    void runScript(const QString& script, const std::function<void(const QVariant&)>& done = {});
    bool isPageLoaded() const { return m_pageLoaded; }

    // Handlers of the window's controls.
    // The font lists: the family, or the document's size 1-7 by the list's position.
    void setFontFamily(int index);
    void setFontSize(int index);
    void chooseTextColour();
    void chooseBackgroundColour();
    void insertLineBreak();
    // A template of the menu: loads it and composes, unless the agent keeps an edited
    // document.
    void chooseTemplate(const QString& sno);
    // "全選": ticks or unticks every passenger and ticket.
    void selectAllPassengers(bool checked);
    // "轉出行程表": composes the itinerary again.
    void recompose();
    // "列印欄位": the print-field dialog, then the itinerary with the fields chosen.
    void editPrintFields();
    // "電腦代號": imports the booking of a record locator the agent gives.
    void importByRecordLocator();
    // "執行": runs the command box's entry and keeps it in the history.
    void runCommandBox();
    // Command mode with the page counter, the print mode and Debug Mode: the reply goes to
    // MmCmd, a composed display replaces the tree and the document.
    void runTerminalCommand(const QString& text);
    // Prints (previewButton false) or previews the document: the pages of the PDF the
    // chosen converter makes of it (PrintedItinerary). BtnPrint previews instead of
    // printing when the workstation says so; BtnPreview always previews.
    void printItinerary(bool previewButton);
    void saveItinerary();
    // The mail menu's entries by name ("N11" ... "N31").
    void mailItinerary(const QString& entryName);
    void sendSms();
    // Checks the booking (or command-mode schedule) on screen and shows the findings.
    void runTripCheck(const CheckRequest& request = {});
    TripCheckPanel* tripCheckPanel() const { return m_checkPanel; }
    ChangesPanel* changesPanel() const { return m_changesPanel; }
    QToolButton* tripCheckCount() const { return m_checkCount; }
    QAction* mailCalendarOption() const { return m_mailCalendar; }

    QWebEngineView* browser() const { return m_view; }
    QWebEnginePage* page() const;
    QToolBar* toolBar() const { return m_toolBar; }
    QMenu* templateMenu() const { return m_popup; }
    QMenu* otherTemplatesMenu() const { return m_menuOther; }
    QTreeView* tree() const { return m_tree; }
    PassengerTreeModel* passengerModel() const { return m_passengers; }
    QCheckBox* selectAllBox() const { return m_selectAll; }
    QRadioButton* splitButton() const { return m_split; }
    QComboBox* commandBox() const { return m_cmd; }
    QSpinBox* pageCounter() const { return m_pageNum; }
    QPlainTextEdit* commandResponse() const { return m_mmCmd; }
    QComboBox* fontSizeBox() const { return m_fontSize; }
    QComboBox* fontNameBox() const { return m_fontName; }
    TFmEtiSetup* printFieldDialog() const { return m_etiSetup; }
    QMenu* mailMenu() const { return m_mailMenu; }
    // True from a click on print, save or mail until deliveryFinished().
    bool isDelivering() const { return m_delivering; }
    LocalOnlyInterceptor* interceptor() const { return m_interceptor; }

protected:
    // Enter in the command box runs the command.
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // The "DEFAULT" page is loaded and can take documents.
    void pageLoaded();
    // A composed itinerary (or the note that no booking is loaded) has been written into
    // the document.
    void documentComposed();
    // The font boxes show the font at the caret.
    void fontsFollowed();
    // A short note for the status bar (where a file was saved).
    void statusMessage(const QString& text);
    // A print, preview, save or mail has ended (done, cancelled or failed); after a print
    // the document is editable again.
    void deliveryFinished();

private:
    // The window's controls and their layout (tfmhtmledit.cpp).
    void buildBrowser();
    void createDeliveryServices();
    // Qt's print, print preview and file dialogs, until setDialogs replaces them.
    void installStandardDialogs();
    void layOutWindow();
    QWidget* buildDocumentColumn(QWidget* parent);
    QWidget* buildCheckPanel(QWidget* parent);
    void buildToolBar();
    void buildTemplateButton();
    void buildFontBoxes();
    void buildFormattingButtons();
    QToolButton* addCommandButton(const QString& name, const QString& caption, EditorIcon icon,
                                  const QString& command);
    QToolButton* addDeliveryButton(const QString& name, const QString& caption,
                                   const QString& iconName, const QKeySequence& shortcut);
    void buildDeliveryButtons();
    void buildMailMenu();
    void buildFindingCount();
    QWidget* buildLeftPanel();
    // The left panel's rows: the tree with its buttons, the print mode, the command box.
    void addPassengerRows(QWidget* panel, QVBoxLayout* layout);
    void addPrintModeRows(QWidget* panel, QVBoxLayout* layout);
    void addCommandRows(QWidget* panel, QVBoxLayout* layout);

    // The editing page (tfmhtmleditpage.cpp).
    void loadDefaultPage();
    void showDocument(const ComposedDocument& document);
    // After a failed import: the document says that no booking is loaded.
    void showNoBooking();
    // The font boxes show a CSS font-family value and a size in pixels.
    void showCaretFont(const QString& familyValue, double pixels);
    void allowLocalFiles();
    QString chooseColour();

    // The booking on screen (tfmhtmleditbooking.cpp).
    void showSelectAll();
    // While a "stop" finding is open, asks once whether the itinerary goes out anyway.
    bool confirmOpenStops();
    void showFindingCount(int count);
    void selectFinding(const Finding& finding);

    // Deliveries (tfmhtmleditdelivery.cpp).
    void setDelivering(bool delivering);
    void finishDelivery();
    void reportErrors(const std::function<void()>& action);
    void withBodyHtml(std::function<void(const QString& bodyHtml)> action);
    void printPrepared(bool preview, const QString& bodyHtml);
    // The document as the converter's PDF; throws Error(printFailed), the reason logged.
    std::unique_ptr<PrintedItinerary> convertForPrinting(const QString& bodyHtml,
                                                         const QString& printFailed);
    // Previews or prints the pages (the print recorded); false when a page failed.
    bool printPages(PrintedItinerary& printed, bool preview);
    QString askSaveFile(SaveDialogState& state);
    PdfConverter& pdfConverter();
    // Writes the booking's calendar beside the mail copies; returns its path.
    QString writeMailCalendar();

    ItinerarySession& m_workspace;
    std::function<bool()> m_debugMode;
    std::function<IniFile()> m_language;
    CommandRunner m_commandRunner;

    QToolBar* m_toolBar = nullptr;
    QToolButton* m_templateButton = nullptr;
    QMenu* m_popup = nullptr;
    QAction* m_separator = nullptr;
    QMenu* m_menuOther = nullptr;
    QComboBox* m_fontName = nullptr;
    QComboBox* m_fontSize = nullptr;
    QTreeView* m_tree = nullptr;
    PassengerTreeModel* m_passengers = nullptr;
    QCheckBox* m_selectAll = nullptr;
    QRadioButton* m_merge = nullptr;
    QRadioButton* m_split = nullptr;
    QComboBox* m_cmd = nullptr;
    QSpinBox* m_pageNum = nullptr;
    QPlainTextEdit* m_mmCmd = nullptr;
    QWebEngineView* m_view = nullptr;
    EditorPage* m_page = nullptr;
    LocalOnlyInterceptor* m_interceptor = nullptr;
    TFmEtiSetup* m_etiSetup = nullptr;
    QMenu* m_mailMenu = nullptr;
    QList<QToolButton*> m_deliveryButtons;
    QAction* m_mailCalendar = nullptr;
    TripCheckPanel* m_checkPanel = nullptr;
    ChangesPanel* m_changesPanel = nullptr;
    QToolButton* m_checkCount = nullptr;
    QAction* m_checkCountAction = nullptr;
    std::unique_ptr<BookingCheck> m_bookingCheck;

    Dialogs m_dialogs;
    SaveDialogState m_saveDialog;
    PdfConverterChooser m_pdfConverters = InProcessPdfConverterChooser();
    EditorMail* m_mail = nullptr; // the mail menu's flow after an entry is chosen
    std::unique_ptr<AutomationFactory> m_smsFactory;
    std::unique_ptr<SmsDelivery> m_sms; // kept for the program's run, as the SMS object is
    bool m_delivering = false;

    bool m_pageLoaded = false;
    bool m_hasComposedDocument = false;
    bool m_hasPendingDocument = false;
    ComposedDocument m_pendingDocument;
    QPair<QString, QString> m_captionTemplate; // number and name of the loaded template
};

} // namespace trov
