/*
 * Runs the main window: it owns the workspace, shows the editor and the maintenance windows as
 * pages of one tab widget, and links the menus to the update, translation and host services. The
 * constructor first settles with an instance that already runs and, if that one stays, stops
 * before building anything. Otherwise menus come first, then services, windows and texts, as later
 * steps look up what earlier ones made. The first show starts a timer that imports the terminal's
 * booking. Closing asks the pages and the editor before it releases anything. Texts are looked up
 * by object name, so names, language keys and page lookup depend on each other.
 */
#include "tfmmain.h"

#include "app/developersignon.h"
#include "app/instancechannel.h"
#include "app/sharetest.h"
#include "app/startuplogic.h"
#include "app/translationservice.h"
#include "app/updateservice.h"
#include "app/updatesignature.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/paths.h"
#include "base/prompter.h"
#include "booking/ui/tfmtransdata.h"
#include "bookingimport/ui/tfmpno.h"
#include "compose/ui/tfmetisetup.h"
#include "editor/smtpsender.h"
#include "editor/ui/tfmhtmledit.h"
#include "editor/ui/tfmmailsend.h"
#include "editor/ui/tfmmailserver.h"
#include "helpwindow.h"
#include "hostaccess/hostconfig.h"
#include "hostaccess/hostsession.h"
#include "hostaccess/ui/tfmhostconnection.h"
#include "hostaccess/ui/tfmlog.h"
#include "platform/languagefile.h"
#include "platform/protectedvalue.h"
#include "platform/settings.h"
#include "platform/ui/languageui.h"
#include "refdata/paramsrefresh.h"
#include "refdata/ui/tfmband.h"
#include "refdata/ui/tfmclient.h"
#include "refdata/ui/tfmcomp.h"
#include "refdata/ui/tfmtable.h"
#include "refdata/ui/tfmtemplate.h"
#include "tfmdownloadfile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

namespace trov {
namespace {

const QString kMainSection = QStringLiteral("FmMain");
// The main window's colour, which docked windows take over: a very light blue, the
// colour value 16775668 (0xFFF8F4, blue-green-red).
const QColor kPageColour(0xF4, 0xF8, 0xFF);

// The resident windows in the order the languages are applied to them.
const QStringList kLanguageOrder = {QStringLiteral("FmMain"),     QStringLiteral("FmHtmlEdit"),
                                    QStringLiteral("FmTemplate"), QStringLiteral("FmTable"),
                                    QStringLiteral("FmComp"),     QStringLiteral("FmClient"),
                                    QStringLiteral("FmLog"),      QStringLiteral("FmEtiSetup")};
// The order "make INI" writes them in.
const QStringList kSaveOrder = {QStringLiteral("FmMain"),  QStringLiteral("FmHtmlEdit"),
                                QStringLiteral("FmComp"),  QStringLiteral("FmClient"),
                                QStringLiteral("FmTable"), QStringLiteral("FmTemplate"),
                                QStringLiteral("FmLog"),   QStringLiteral("FmEtiSetup")};

// The name is both the action's key in the language file and the source of its function: for
// "AtnTable" the suffix "Table" leads to the page "FmTable". The caption is UTF-8 text shown when
// the language file has no entry.
struct FunctionAction {
    const char* name;
    const char* caption;
};
// The order is that of the menu. The log entry has to stay last, because buildMenus gives Ctrl+L
// to the last action.
const FunctionAction kFunctionActions[] = {
    {"AtnTemplate", "行程表樣板"}, {"AtnTable", "翻譯資料設定"}, {"AtnComp", "基本資料設定"},
    {"AtnClient", "用戶端設定"},   {"AtnUpdate", "更新程式"},    {"AtnLog", "紀錄檔"},
};

// Given to the host session in prepareAtStart, so that painting and timers go on during a long
// exchange. Key presses and clicks are held back and delivered later, so the agent cannot start a
// second action in the middle of the first.
void PumpMessages() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void ConfigureApplication() {
    QGuiApplication::setApplicationName(QStringLiteral("Trov"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TROV_VERSION));
    // The desktop uses this name to match the window with its .desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("trov"));
}

// The members after m_options read from it and not from the parameter, which has been moved from.
// C++ initialises members in the order of their declaration, so m_options must be declared before
// them.
TFmMain::TFmMain(MainOptions options, Prompter& prompter, QWidget* parent)
    : QMainWindow(parent), m_options(std::move(options)), m_prompter(prompter),
      m_workspace(m_options.programFolder, prompter),
      m_processes(m_options.recordFolder, m_options.procRoot),
      m_languageCode(m_workspace.settings().languageCode()) {
    setObjectName(QStringLiteral("FmMain"));
    MarkAsLanguageWindow(this);
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    setWindowIcon(QIcon(QStringLiteral(":/app/icons/trov.png")));
    resize(1280, 800);
    m_instance = new InstanceChannel(m_options.recordFolder, m_options.executablePath, this);
    // This comes before any menu or page is made. When it returns false most members stay unset,
    // and m_yielded tells main() and closeEvent not to count on them.
    if (!settleRunningInstance()) {
        m_yielded = true;
        return;
    }
    buildMenus();
    buildToolPanel();
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->setDocumentMode(true);
    setCentralWidget(m_pages);
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    // Fires once, a second after prepareFirstShow starts it, so that the window can appear before
    // the import begins.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TFmMain::importTerminalBooking);

    // Needs the menus, because it looks up the update action. prepareAtStart in turn needs the
    // tool panel, which it may hide, and the two menus that it fills.
    buildServices();
    prepareAtStart();

    // The resident windows, then their texts from the interface language file.
    m_editor = new TFmHtmlEdit(m_workspace, this);
    // The editor gets functions instead of values, so a later change of the check box or the
    // language reaches it without being passed on.
    m_editor->setDebugModeSource([this] { return m_debug->isChecked(); });
    m_editor->setLanguageSource([this] { return languageFile(); });
    connect(m_editor, &TFmHtmlEdit::statusMessage, this,
            [this](const QString& text) { statusBar()->showMessage(text); });
    m_log = new TFmLog(m_workspace.host().log(), this);
    m_viewer = new TFmTransData(m_workspace.tables(), this);
    MarkAsLanguageWindow(m_viewer); // the developer's viewer keeps its texts
    // The map is keyed by object name, and applyLanguageToAll and writeLanguageFiles look windows
    // up in it. This window and the print field dialog are entered under fixed names, which must
    // match those in the two order lists.
    m_residents.insert(QStringLiteral("FmMain"), this);
    m_residents.insert(m_editor->objectName(), m_editor);
    m_residents.insert(m_log->objectName(), m_log);
    m_residents.insert(QStringLiteral("FmEtiSetup"), m_editor->printFieldDialog());
    // The editor has to be docked first: dockWindow leaves the tab at index 0 visible and hides
    // the later ones.
    dockWindow(m_editor);
    Da& da = m_workspace.da();
    // The template window fills its placeholder list now, before the first import.
    m_templateWindow = new TFmTemplate(da, prompter, m_workspace.state().itineraryLanguage, this);
    m_tableWindow = new TFmTable(da, prompter, this);
    m_companyWindow = new TFmComp(da, prompter, ProtectedValue(), this);
    m_clientWindow = new TFmClient(da, prompter, this);
    // The pages after the editor: company, client, lookup tables, templates.
    for (MaintenancePage* page : std::initializer_list<MaintenancePage*>{
             m_companyWindow, m_clientWindow, m_tableWindow, m_templateWindow})
        addMaintenancePage(page);
    m_templateWindow->setDialogLanguage(
        [this](QWidget* dialog) { ApplyLanguage(dialog, languageFile()); });
    addLanguageDialog([this]() -> std::unique_ptr<QWidget> {
        auto dialog = std::make_unique<TFmBand>(this);
        ApplyLanguage(dialog.get(), languageFile());
        return dialog;
    });
    // The signal is sent from the handler of TranslationService::switched, once the new database
    // is in use.
    connect(this, &TFmMain::translationChanged, this, [this](const QString& code) {
        m_tableWindow->setTranslationCode(code);
        m_companyWindow->setTranslationCode(code);
    });
    // Made before applyLanguageToAll, so that its entries are translated in the same pass.
    m_help = new HelpMenu(*this);
    // Has to follow the docking, since an action is enabled only if its page is found.
    updateFunctionActions();
    applyLanguageToAll();
    // From here on closeForLaterStart closes the window at once instead of trying again later.
    m_built = true;
    warnAboutUnreadableFiles();
}

void TFmMain::warnAboutUnreadableFiles() {
    const Settings& settings = m_workspace.settings();
    // A line number above 0 marks the place in the settings file that could not be read; 0 means
    // there is nothing to report.
    if (const int line = settings.unreadableLine(); line > 0)
        m_prompter.warning(
            message(QStringLiteral("SettingsUnreadable"))
                .arg(QDir::toNativeSeparators(settings.fileName()), QString::number(line)));
    warnAboutLanguageFile();
}

// Runs at the start and after the interface language is changed. An empty path means the file can
// be used; otherwise the path goes into the warning.
void TFmMain::warnAboutLanguageFile() {
    const QString unusable =
        UnusableLanguageFile(WithTrailingSlash(m_options.programFolder), m_languageCode);
    if (!unusable.isEmpty())
        m_prompter.warning(
            message(QStringLiteral("LanguageFileMissing")).arg(QDir::toNativeSeparators(unusable)));
}

// Enters a page in both the list and the map: the list serves the questions before closing and the
// deletion in the destructor, the map serves the translation of texts.
void TFmMain::addMaintenancePage(MaintenancePage* page) {
    m_maintenancePages.append(page);
    page->setMessageSource([this](const QString& key) { return message(key); });
    MarkAsLanguageWindow(page);
    m_residents.insert(page->objectName(), page);
    dockWindow(page);
    connect(page, &MaintenancePage::closeRequested, this, &TFmMain::showEditorPage);
    connect(page, &MaintenancePage::tableSaved, this, [this](const QString& table) {
        // The editor's template menu is a copy of the table's content, so it is refilled after a
        // save. The other tables do not touch it.
        if (table.compare(QStringLiteral("Template"), Qt::CaseInsensitive) == 0)
            m_editor->fillTemplateMenu();
    });
}

// The cast gives null for the editor, which is no MaintenancePage, so leaving it needs no
// question. A maintenance page may refuse, and the caller must then stay on it.
bool TFmMain::leaveCurrentPage() {
    auto* page = qobject_cast<MaintenancePage*>(m_pages->currentWidget());
    return !page || page->confirmLeave();
}

// One tab is visible at a time; the others are hidden and keep their contents.
void TFmMain::showEditorPage() {
    const int editor = m_pages->indexOf(m_editor);
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->setTabVisible(i, i == editor);
    m_pages->setCurrentIndex(editor);
}

// Left to Qt, the pages would be deleted as child widgets in the base class destructor, when the
// m_workspace member is already gone. Deleting them here takes them off their parent, so they are
// not deleted twice. After a yielded start the list is empty.
TFmMain::~TFmMain() {
    // The maintenance windows hold connections of the workspace's databases: they go first.
    qDeleteAll(m_maintenancePages);
}

void TFmMain::buildMenus() {
    m_appMenu = menuBar()->addMenu(QStringLiteral("功能表"));
    m_appMenu->setObjectName(QStringLiteral("MnApplication"));
    m_languageMenu = m_appMenu->addMenu(QStringLiteral("&Language"));
    m_languageMenu->setObjectName(QStringLiteral("MnLanguage"));
    m_translationMenu = m_appMenu->addMenu(QStringLiteral("翻譯語言"));
    // Named after its language-file key, so that the key and the menu are one.
    m_translationMenu->setObjectName(QStringLiteral("AtnTranslation"));
    m_appMenu->addSeparator();
    for (const FunctionAction& f : kFunctionActions) {
        auto* action = new QAction(QString::fromUtf8(f.caption), this);
        action->setObjectName(QString::fromLatin1(f.name));
        // The action itself is captured, and runFunction derives what to do from its object name.
        connect(action, &QAction::triggered, this, [this, action] { runFunction(action); });
        m_appMenu->addAction(action);
        m_functionActions.append(action);
    }
    m_functionActions.last()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    // This entry and the mail server's open dialogs and have no page. They stay out of
    // m_functionActions, or updateFunctionActions would disable them.
    auto* hostConnection = new QAction(QStringLiteral("Host connection…"), this);
    hostConnection->setObjectName(QStringLiteral("AtnHostConnection"));
    connect(hostConnection, &QAction::triggered, this, &TFmMain::editHostConnection);
    m_appMenu->addAction(hostConnection);
    auto* mailServer = new QAction(QStringLiteral("Mail server…"), this);
    mailServer->setObjectName(QStringLiteral("AtnMailServer"));
    connect(mailServer, &QAction::triggered, this, &TFmMain::editMailServer);
    m_appMenu->addAction(mailServer);
    m_appMenu->addSeparator();
    auto* close = new QAction(QStringLiteral("關閉"), this);
    close->setObjectName(QStringLiteral("AtnClose"));
    close->setShortcut(QKeySequence::Quit);
    close->setMenuRole(QAction::QuitRole);
    connect(close, &QAction::triggered, this, &QWidget::close);
    m_appMenu->addAction(close);
    // Added to the list only now, after the shortcut went to its last entry, so that it is
    // translated with the others. It is connected to close() and not to runFunction.
    m_functionActions.prepend(close);
}

// Builds the developer's tools in the corner of the menu bar. prepareAtStart hides the panel
// outside developer mode, but it is built in either case because the editor asks m_debug for its
// state.
void TFmMain::buildToolPanel() {
    m_toolPanel = new QWidget(this);
    m_toolPanel->setObjectName(QStringLiteral("PnTool"));
    auto* view = new QPushButton(QStringLiteral("ViewData"), m_toolPanel);
    view->setObjectName(QStringLiteral("BitData"));
    connect(view, &QPushButton::clicked, this, &TFmMain::showPlaceholderData);
    auto* ini = new QPushButton(QStringLiteral("製作Ini"), m_toolPanel);
    ini->setObjectName(QStringLiteral("BtnIni"));
    connect(ini, &QPushButton::clicked, this, &TFmMain::writeLanguageFiles);
    auto* params = new QPushButton(QStringLiteral("更新變數"), m_toolPanel);
    params->setObjectName(QStringLiteral("BtnParams"));
    connect(params, &QPushButton::clicked, this, &TFmMain::refreshPlaceholderList);
    m_debug = new QCheckBox(QStringLiteral("Debug Mode"), m_toolPanel);
    m_debug->setObjectName(QStringLiteral("IsDebug"));
    auto* test = new QPushButton(QStringLiteral("Test"), m_toolPanel);
    test->setObjectName(QStringLiteral("BtnTest"));
    connect(test, &QPushButton::clicked, this, &TFmMain::testNetworkShare);
    auto* layout = new QHBoxLayout(m_toolPanel);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(view);
    layout->addWidget(ini);
    layout->addWidget(params);
    layout->addWidget(m_debug);
    layout->addWidget(test);
    menuBar()->setCornerWidget(m_toolPanel, Qt::TopRightCorner);
}

void TFmMain::buildServices() {
    m_update = new UpdateService(
        m_options.programFolder, m_workspace.settings(), m_processes,
        [this](const QString& program) {
            // Without a start function in the options the result is false, which the service sees
            // as a program that did not start.
            return m_options.startDetached && m_options.startDetached(program, {});
        },
        this);
    QAction* update = functionAction(QStringLiteral("AtnUpdate"));
    connect(m_update, &UpdateService::alreadyRunning, this,
            [this] { m_prompter.error(message(QStringLiteral("UpdateAlreadyExec"))); });
    connect(m_update, &UpdateService::failed, this, &TFmMain::showError);
    connect(m_update, &UpdateService::downloading, this, &TFmMain::showDownload);
    connect(m_update, &UpdateService::progress, this, &TFmMain::showDownloadProgress);
    // Undoes what startUpdate did: the dialog goes and the update entry can be chosen again.
    connect(m_update, &UpdateService::finished, this, [this, update] {
        closeDownload();
        update->setEnabled(true);
    });

    m_translation = new TranslationService(m_workspace.da(), m_workspace.settings(), this);
    connect(m_translation, &TranslationService::downloading, this, &TFmMain::showDownload);
    connect(m_translation, &TranslationService::progress, this, &TFmMain::showDownloadProgress);
    // The menu was disabled in chooseTranslation and is enabled here. The marks are set one by
    // one, as the entries form no exclusive group. The template menu is refilled because the
    // templates are kept in the language database that was just changed.
    connect(m_translation, &TranslationService::switched, this, [this](const QString& code) {
        closeDownload();
        m_translationMenu->setEnabled(true);
        for (QAction* entry : m_translationMenu->actions())
            entry->setChecked(CodeOfMenuAction(entry->objectName()) == code);
        m_editor->fillTemplateMenu();
        Q_EMIT translationChanged(code);
    });
    connect(m_translation, &TranslationService::failed, this,
            [this](const QString&, const QString& problem) {
                // An empty problem gives no message; the rest of the clean-up still runs.
                if (!problem.isEmpty())
                    showError(problem);
                closeDownload();
                m_translationMenu->setEnabled(true);
                // The old translation is still open after a failure, so the marks are set from the
                // database in use. If CT is in use and a switch to EN fails, the click's mark on
                // EN is removed and CT is marked.
                const QString current = m_workspace.da().translationCode();
                for (QAction* entry : m_translationMenu->actions())
                    entry->setChecked(CodeOfMenuAction(entry->objectName()) == current);
            });

    m_signOn = new DeveloperSignOnService(m_workspace.host(), this);
    connect(m_signOn, &DeveloperSignOnService::signInRequired, this,
            [this](const QString& message) { m_prompter.error(message); });
}

// The prefix is the language file's word for an error, giving a text such as "Error: " followed by
// the problem.
void TFmMain::showError(const QString& problem) {
    m_prompter.error(m_workspace.errorPrefix() + QStringLiteral(": ") + problem);
}

// Shared by the update and the translation service. The first file creates the dialog and later
// files reuse it. It is modal but opened with show(), which returns at once, so the service that
// sent the signal can go on.
void TFmMain::showDownload(const QString& fileName) {
    if (!m_download) {
        m_download = new TFmDownLoadFile(m_prompter, m_workspace.errorPrefix(), this);
        ApplyLanguage(m_download, languageFile());
        m_download->setModal(true);
        m_download->show();
    }
    m_download->showFile(fileName);
}

void TFmMain::showDownloadProgress(qint64 received, qint64 total) {
    // Progress that arrives when no dialog is open is dropped.
    if (m_download)
        m_download->showProgress(received, total);
}

void TFmMain::closeDownload() {
    if (m_download) {
        m_download->close();
        // Deletion waits for the event loop, because this runs inside a service's signal. The
        // pointer is cleared at once, so the next download makes a new dialog. Without an open
        // dialog the method does nothing.
        m_download->deleteLater();
        m_download.clear();
    }
}

// Returns false when this start must give way, which happens only if the running instance answers
// that it stays open. With no answer, the program logs that and starts beside it. In developer
// mode the running instance is not asked to close.
bool TFmMain::settleRunningInstance() {
    HostSession& host = m_workspace.host();
    // The developer's second instance leaves the running one alone, and its socket too.
    if (m_options.developerMode && m_instance->isAnotherListening())
        return true;
    if (!m_options.developerMode) {
        switch (m_instance->askRunningToClose()) {
        case InstanceChannel::CloseAnswer::KeptOpen:
            return false;
        case InstanceChannel::CloseAnswer::NoAnswer:
            host.AddLogLine(QStringLiteral("Error:The running instance did not answer the "
                                           "request to close; this one starts beside it"));
            break;
        case InstanceChannel::CloseAnswer::NoneRunning:
        case InstanceChannel::CloseAnswer::Closed:
            break;
        }
    }
    try {
        // Reached by a normal start that goes on, and by a developer's start that found nobody
        // listening. A failure is only logged: the window works without the channel, but a later
        // start cannot reach it.
        m_instance->listen();
        connect(m_instance, &InstanceChannel::closeRequested, this, [this] {
            // Outside the socket's signal: closing may ask the agent.
            QTimer::singleShot(0, this, &TFmMain::closeForLaterStart);
        });
    } catch (const Error& e) {
        host.AddLogLine(QStringLiteral("Error:") + e.message());
    }
    return true;
}

void TFmMain::closeForLaterStart() {
    // The request can arrive as soon as listen() has been called, long before the constructor
    // ends. It is tried again every 100 ms until m_built is set.
    if (!m_built) {
        // A request that came while the windows were still being made waits for them.
        QTimer::singleShot(100, this, &TFmMain::closeForLaterStart);
        return;
    }
    // The agent answers its questions in front of everything else.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
    // close() runs closeEvent, where the agent can refuse; it then returns false and the window is
    // brought forward again. The answer has to come after it, since the result is what the later
    // start is waiting for.
    const bool closed = close();
    if (!closed) {
        raise();
        activateWindow();
    }
    m_instance->answerCloseRequest(closed);
}

void TFmMain::prepareAtStart() {
    HostSession& host = m_workspace.host();
    // Set before connectHost, so that the pump is in place when channels are created.
    host.setMessagePump(&PumpMessages);
    if (!m_options.developerMode)
        m_toolPanel->hide();
    try {
        // On failure m_record stays null and the start goes on; prepareFirstShow therefore checks
        // it before use.
        m_record = std::make_unique<MainWindowRecord>(
            m_options.recordFolder, QCoreApplication::applicationPid(),
            QString::fromLatin1(kClassName), windowTitle());
    } catch (const std::exception& e) {
        host.AddLogLine(QStringLiteral("Error:") + QString::fromUtf8(e.what()));
    }
    connectHost();
    m_workspace.startHistory();
    startAutomaticUpdate();
    fillLanguageMenu();
    fillTranslationMenu();
}

// Used at the start and again after the connection settings were edited. The old channels are
// released first, so the new ones do not join them. An error is logged and not shown, and the
// program goes on without a new connection.
void TFmMain::connectHost() {
    HostSession& host = m_workspace.host();
    host.ReleaseChannels();
    try {
        HostConfig::createChannels(
            host,
            HostConfig::choose(m_options.hostFolder, {}, m_workspace.settings(), ProtectedValue()));
    } catch (const Error& e) {
        host.AddLogLine(QStringLiteral("Error:") + e.message());
    }
}

// The first read insists on opening the stored password and throws if it cannot. The second reads
// the settings without that demand, so the other values still appear in the dialog. Cancelling
// leaves both the settings and the connection alone.
void TFmMain::editHostConnection() {
    Settings& settings = m_workspace.settings();
    const ProtectedValue protector;
    HostSettings stored;
    try {
        stored = HostSettings::read(settings, protector, true);
    } catch (const Error& e) {
        // A password that cannot be opened is entered again.
        m_prompter.warning(e.message());
        stored = HostSettings::read(settings, protector, false);
    }
    TFmHostConnection dialog(stored, this);
    dialog.setMessageSource([this](const QString& key) { return message(key); });
    ApplyLanguage(&dialog, languageFile());
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        // If saving fails the method returns before connectHost, so the connection in use is not
        // dropped.
        dialog.entered().write(settings, protector);
    } catch (const Error& e) {
        showError(ErrorText(e, m_workspace.language()));
        return;
    }
    connectHost();
}

void TFmMain::editMailServer() {
    Settings& settings = m_workspace.settings();
    MailSettings stored;
    try {
        // When this throws, nothing is assigned to stored, and the dialog opens with the values of
        // a new MailSettings.
        stored = ReadMailSettings(settings);
    } catch (const Error& e) {
        // The dialog shows what can be read; OK writes the section anew.
        m_prompter.warning(ErrorText(e, m_workspace.language()));
    }
    TFmMailServer dialog(
        stored, m_workspace.da().company().text(QStringLiteral("cmp_email")).trimmed(), this);
    dialog.setMessageSource([this](const QString& key) { return message(key); });
    ApplyLanguage(&dialog, languageFile());
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        WriteMailSettings(settings, dialog.entered());
    } catch (const Error& e) {
        showError(ErrorText(e, m_workspace.language()));
    }
}

// Does nothing when the settings say no update is due today or when the options give no way to
// start a program. The second check also makes the call inside the lambda valid, as calling an
// empty std::function would throw.
void TFmMain::startAutomaticUpdate() {
    if (!IsAutomaticUpdateDue(m_workspace.settings(), Clock::today()) || !m_options.startDetached)
        return;
    const QString updater =
        WithTrailingSlash(m_options.programFolder) + ExecutableName(QStringLiteral("update"));
    auto start = [this](const QString& program, const QStringList& arguments) {
        const bool started = m_options.startDetached(program, arguments);
        // A start that fails is only logged, so the agent is not disturbed at the start of the
        // day's work.
        if (!started)
            m_workspace.host().AddLogLine(QStringLiteral("Error:cannot start ") + program);
        return started;
    };
    StartAutomaticUpdate(updater, m_processes, start);
}

void TFmMain::fillLanguageMenu() {
    // The entries are children of the menu, so clear() deletes them as well and the menu can be
    // filled again.
    m_languageMenu->clear();
    for (const MenuEntry& entry : LanguageMenuEntries(m_workspace.settings(), m_languageCode)) {
        auto* action = new QAction(entry.caption, m_languageMenu);
        action->setObjectName(entry.actionName);
        MarkAsDataText(action); // its caption comes from the settings
        action->setCheckable(true);
        action->setChecked(entry.checked);
        // triggered comes from the agent's choice and not from setChecked, so correcting marks in
        // code does not start another switch.
        connect(action, &QAction::triggered, this,
                [this, action] { chooseInterfaceLanguage(action); });
        m_languageMenu->addAction(action);
    }
}

void TFmMain::fillTranslationMenu() {
    m_translationMenu->clear();
    for (const MenuEntry& entry :
         TranslationMenuEntries(m_workspace.settings(), WithTrailingSlash(m_options.programFolder),
                                m_workspace.da().translationCode())) {
        auto* action = new QAction(entry.caption, m_translationMenu);
        action->setObjectName(entry.actionName);
        MarkAsDataText(action);
        action->setCheckable(true);
        action->setChecked(entry.checked);
        connect(action, &QAction::triggered, this, [this, action] { chooseTranslation(action); });
        m_translationMenu->addAction(action);
    }
}

// The file is opened anew at each call with the present m_languageCode, so callers see a changed
// language without being told.
IniFile TFmMain::languageFile() const {
    return OpenLanguageFile(WithTrailingSlash(m_options.programFolder), m_languageCode);
}

QString TFmMain::message(const QString& key) const {
    return GetMessageText(WithTrailingSlash(m_options.programFolder), m_languageCode, key);
}

// Returns null for an unknown name. The callers here pass "AtnUpdate" and use the result
// unchecked, so that entry must stay in kFunctionActions.
QAction* TFmMain::functionAction(const QString& name) const {
    for (QAction* action : m_functionActions)
        if (action->objectName() == name)
            return action;
    return nullptr;
}

// Takes in a window after the main ones: it is translated at once, and docking it can enable its
// menu entry. Later language changes and "make INI" find windows by the names in kLanguageOrder
// and kSaveOrder, so a new name has to be added to both.
void TFmMain::addResidentWindow(QWidget* form, bool docked) {
    MarkAsLanguageWindow(form);
    m_residents.insert(form->objectName(), form);
    if (docked)
        dockWindow(form);
    ApplyLanguage(form, languageFile());
    updateFunctionActions();
}

// Keeps a function that makes the dialog and not the dialog itself; writeLanguageFiles calls it
// when the texts are needed.
void TFmMain::addLanguageDialog(std::function<std::unique_ptr<QWidget>()> create) {
    m_languageDialogs.append(std::move(create));
}

void TFmMain::dockWindow(QWidget* form) {
    // Without this the widget would not paint the background colour set in its palette.
    form->setAutoFillBackground(true);
    QPalette palette = form->palette();
    palette.setColor(QPalette::Window, kPageColour);
    form->setPalette(palette);
    const int index = m_pages->addTab(form, form->windowTitle());
    // ApplyLanguage can change a window's title, and the tab's text has to follow. The index is
    // looked up at that time, as tabs may have been added since.
    connect(form, &QWidget::windowTitleChanged, this, [this, form](const QString& title) {
        m_pages->setTabText(m_pages->indexOf(form), title);
    });
    // Only the first page (the editor) shows its tab until a function is chosen.
    m_pages->setTabVisible(index, index == 0);
    form->show();
}

void TFmMain::updateFunctionActions() {
    // A function whose window is not part of this program cannot be chosen.
    for (QAction* action : m_functionActions) {
        const QString suffix = SuffixOfFunctionAction(action->objectName());
        // These three work without a page: the log is a window of its own, the update is a service
        // and the last closes the program.
        if (suffix == QStringLiteral("Log") || suffix == QStringLiteral("Update") ||
            suffix == QStringLiteral("Close"))
            continue;
        bool present = false;
        // For "AtnComp" the suffix "Comp" is looked up as a page named "FmComp"; hidden tabs count
        // as well.
        for (int i = 0; i < m_pages->count(); ++i)
            present = present || m_pages->widget(i)->objectName() == QStringLiteral("Fm") + suffix;
        action->setEnabled(present);
    }
}

// Brings the texts in line with m_languageCode and can be run repeatedly. Qt's own translations
// come first, then the menus, the windows and the title.
void TFmMain::applyLanguageToAll() {
    LoadQtTranslations(m_languageCode);
    const IniFile ini = languageFile();
    m_translationMenu->setTitle(ini.readString(kMainSection, QStringLiteral("AtnTranslation"),
                                               QStringLiteral("Translation")));
    // The current text is the default, so an entry missing from the file keeps its caption.
    for (QAction* action : m_functionActions)
        action->setText(ini.readString(kMainSection, action->objectName(), action->text()));
    if (m_help)
        m_help->applyLanguage(ini);
    for (const QString& name : kLanguageOrder)
        if (QWidget* form = m_residents.value(name))
            ApplyLanguage(form, ini);
    // Called after the loop, which includes this window, so that the title set here is the one
    // that stays.
    showTitle(ini);
    m_editor->languageApplied();
    for (MaintenancePage* page : std::as_const(m_maintenancePages))
        page->setMessageSource([this](const QString& key) { return message(key); });
}

void TFmMain::showTitle(const IniFile& ini) {
    // Once shown, the title carries the program's version in every language.
    setWindowTitle(m_shown ? VersionedTitle()
                           : ini.readString(kMainSection, QStringLiteral("Caption"),
                                            QString::fromLatin1(kApplicationTitle)));
}

void TFmMain::saveLanguageSection(QWidget* form, const QList<QPair<QString, QString>>& extra) {
    // The file on disk, never the built-in texts that stand in for a missing one.
    const QString path =
        LanguageFilePath(WithTrailingSlash(m_options.programFolder), m_languageCode);
    // The existing file is loaded and one section is put into it, so the sections of other windows
    // are kept.
    IniFile ini(path);
    SaveLanguage(form, ini, extra);
    if (QFileInfo::exists(path))
        ini.save();
    else // a new file is named as the updater installs them: "ct.ini"
        ini.saveAs(WithTrailingSlash(m_options.programFolder) + m_languageCode.toLower() +
                   QStringLiteral(".ini"));
}

// Writes the designed or translated texts of the windows into the present language's file, section
// by section. Each call opens and saves the file anew, so a later window builds on what the
// earlier one wrote.
void TFmMain::writeLanguageFiles() {
    for (const QString& name : kSaveOrder) {
        QWidget* form = m_residents.value(name);
        if (!form)
            continue;
        QList<QPair<QString, QString>> extra;
        // The main window's section also carries texts of menus and actions, including the two
        // entries that HelpMenu names.
        if (form == this) {
            extra.append({QStringLiteral("AtnTranslation"), m_translationMenu->title()});
            for (QAction* action : m_functionActions)
                extra.append({action->objectName(), action->text()});
            extra.append(m_help->languageKeys());
        }
        saveLanguageSection(form, extra);
    }
    // The short-lived dialogs: created (they take the language then), written, destroyed.
    {
        // The inner block destroys the dialog before the next one is made. It is created for its
        // texts and is not shown.
        TFmPno dialog(this);
        ApplyLanguage(&dialog, languageFile());
        saveLanguageSection(&dialog);
    }
    for (const auto& create : m_languageDialogs) {
        // Covers the dialogs registered with addLanguageDialog, such as the guide and the About
        // box. The factory has already applied the language, so the dialog is only written and
        // then deleted.
        const std::unique_ptr<QWidget> dialog = create();
        saveLanguageSection(dialog.get());
    }
    {
        TFmDownLoadFile dialog(QString(), QString(), false, m_prompter, m_workspace.errorPrefix(),
                               this);
        ApplyLanguage(&dialog, languageFile());
        saveLanguageSection(&dialog);
    }
    {
        TFmHostConnection dialog(HostSettings(), this);
        ApplyLanguage(&dialog, languageFile());
        saveLanguageSection(&dialog);
    }
    {
        TFmMailServer dialog(MailSettings(), QString(), this);
        ApplyLanguage(&dialog, languageFile());
        saveLanguageSection(&dialog);
    }
    {
        TFmMailSend dialog(MailEnvelope(), false, this);
        ApplyLanguage(&dialog, languageFile());
        saveLanguageSection(&dialog);
    }
}

void TFmMain::testNetworkShare() {
    RunShareTest(DeveloperShare::fromEnvironment(), m_prompter);
}

void TFmMain::showPlaceholderData() {
    // The viewer gets a copy of the list as it is now; a later import does not change it until the
    // button is pressed again.
    m_viewer->paramsAll()->setPlainText(m_workspace.state().GlobalList.text());
    m_viewer->show();
    m_viewer->raise();
}

void TFmMain::refreshPlaceholderList() {
    Da& da = m_workspace.da();
    // The search ignores case because file names on Linux are case-sensitive and the file may be
    // spelled differently.
    const QString file =
        FindFileIgnoringCase(WithTrailingSlash(m_options.programFolder) + QStringLiteral("Doc"),
                             QStringLiteral("Params.txt"));
    try {
        // The order matters: the database is filled from the file, then the table in memory is
        // reloaded from it, then the page shows the new rows. An error skips the steps that are
        // left and is shown.
        RefreshParamsFromFile(da.database(Da::Connection::Language), file);
        da.reload(da.tbParams);
        m_tableWindow->reloadTable(QStringLiteral("TabParams"));
    } catch (const Error& e) {
        showError(ErrorText(e, m_workspace.language()));
    }
}

void TFmMain::chooseInterfaceLanguage(QAction* action) {
    const QString code = CodeOfMenuAction(action->objectName());
    try {
        // Stored before anything on screen changes, so a failed write leaves the old language in
        // use.
        m_workspace.settings().setLanguageCode(code);
    } catch (const Error& e) {
        // The click has already changed the mark, so it is set back by comparison. If CT is in use
        // and choosing EN fails, EN is unmarked again.
        action->setChecked(code == m_languageCode);
        showError(ErrorText(e, m_workspace.language()));
        return;
    }
    m_languageCode = code;
    ApplyLanguage(this, languageFile());
    // The entries are no exclusive group, so the old mark has to be removed here.
    for (QAction* entry : m_languageMenu->actions())
        entry->setChecked(entry == action);
    applyLanguageToAll();
    warnAboutLanguageFile();
}

// Starts a switch that ends later in the switched or failed handler of buildServices. A choice
// made during a running switch, or a refused download, only puts the mark back.
void TFmMain::chooseTranslation(QAction* action) {
    const QString code = CodeOfMenuAction(action->objectName());
    Da& da = m_workspace.da();
    if (m_translation->isRunning()) {
        action->setChecked(code == da.translationCode());
        return;
    }
    if (m_translation->needsDownload(code) &&
        !m_prompter.askYesNo(message(QStringLiteral("NoTransData")))) {
        action->setChecked(code == da.translationCode());
        return;
    }
    // Disabled before the call, because the switch may end within it and the handlers enable the
    // menu again.
    m_translationMenu->setEnabled(false);
    m_translation->switchTo(code, da.tbComp.fieldText(QStringLiteral("cmp_updurl")));
}

// Opens the log window, starts the update or changes to a page, depending on the action's suffix.
void TFmMain::runFunction(QAction* action) {
    const QString suffix = SuffixOfFunctionAction(action->objectName());
    if (suffix == QStringLiteral("Log")) {
        m_log->show();
        m_log->raise();
        m_log->activateWindow();
        return;
    }
    if (suffix == QStringLiteral("Update")) {
        startUpdate();
        return;
    }
    const QString form = QStringLiteral("Fm") + suffix;
    // Choosing the page already shown asks nothing. Otherwise the page may refuse to be left, and
    // the choice is dropped before a tab changes.
    if (m_pages->currentWidget() && m_pages->currentWidget()->objectName() != form &&
        !leaveCurrentPage())
        return;
    int found = -1;
    for (int i = 0; i < m_pages->count() && found < 0; ++i)
        if (m_pages->widget(i)->objectName() == form)
            found = i;
    if (found < 0)
        return;
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->setTabVisible(i, i == found);
    m_pages->setCurrentIndex(found);
}

void TFmMain::startUpdate() {
    if (m_update->isRunning())
        return;
    // A missing or broken key stops the update before anything is fetched (after the
    // check for a running updater, which the service makes); said here in the interface
    // language.
    const Settings& settings = m_workspace.settings();
    // The key is tested only when the updater is not running. If it is, the service is started all
    // the same and reports that through alreadyRunning, which is the more useful message.
    if (const QString key = settings.updatePublicKey();
        !PublicKeyProblem(key).isEmpty() &&
        !m_processes.IsProgramRunning(m_update->updaterPath())) {
        showError(message(key.isEmpty() ? QStringLiteral("NoUpdatePublicKey")
                                        : QStringLiteral("BadUpdatePublicKey"))
                      .arg(QDir::toNativeSeparators(settings.fileName())));
        return;
    }
    // Disabled before the start, so that a result that comes at once can enable it again.
    functionAction(QStringLiteral("AtnUpdate"))->setEnabled(false);
    m_update->start(m_workspace.da().tbComp.fieldText(QStringLiteral("cmp_updurl")));
}

void TFmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events come again, for instance after the window was hidden. m_shown is set before the
    // work, so the start-up steps run once.
    if (!m_shown) {
        m_shown = true;
        prepareFirstShow();
    }
}

QString TFmMain::VersionedTitle() {
    return QString::fromLatin1(kApplicationTitle) + QStringLiteral(" Ver ") +
           QStringLiteral(TROV_VERSION);
}

void TFmMain::prepareFirstShow() {
    const QString caption = VersionedTitle();
    setWindowTitle(caption);
    // The record was written with the title of that time, so it has to be told about the new one.
    if (m_record)
        m_record->setCaption(caption);
    // Without a terminal there is no booking to fetch and the editor stays as it is. The template
    // is selected before the timer starts, so the import finds it chosen.
    if (m_workspace.host().hasTerminal()) {
        m_editor->selectTemplate(m_workspace.defaultTemplate());
        m_timer->start();
    }
}

void TFmMain::importTerminalBooking() {
    m_timer->stop();
    if (m_options.developerMode) {
        m_toolPanel->show();
        // The developer's sign-on is asked for before the import, which needs the host.
        m_signOn->signOn(DeveloperSignOn::fromEnvironment());
    }
    m_editor->importBooking(QString());
}

void TFmMain::closeEvent(QCloseEvent* event) {
    // After a yielded start the timer, the log and the editor do not exist, so the steps below
    // must not run.
    if (m_yielded) {
        event->accept(); // nothing was built to be closed
        return;
    }
    // Asks the hidden pages too, not only the one shown. These questions and the editor's come
    // before anything is released, so a refusal leaves a window that still works.
    for (MaintenancePage* page : std::as_const(m_maintenancePages)) {
        if (!page->confirmLeave()) {
            event->ignore(); // a rejected row stays for the agent to correct
            return;
        }
    }
    if (!m_editor->confirmDiscardEdits()) {
        event->ignore(); // the agent keeps editing
        return;
    }
    // From here the close can no longer be refused. The host channels, the timer, the window's
    // record and the listening end in turn, and the two separate windows close with this one.
    m_workspace.host().ReleaseChannels();
    m_timer->stop();
    m_record.reset();
    m_instance->stopListening();
    m_log->close();
    m_viewer->close();
    event->accept();
}

} // namespace trov
