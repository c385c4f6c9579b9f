#pragma once

#include "app/processlist.h"
#include "app/workspace.h"
#include "base/inifile.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QMenu;
class QTabWidget;
class QTimer;

namespace trov {

class DeveloperSignOnService;
class HelpMenu;
class InstanceChannel;
class Prompter;
class TranslationService;
class UpdateService;
class TFmHtmlEdit;
class MaintenancePage;
class TFmClient;
class TFmDownLoadFile;
class TFmComp;
class TFmLog;
class TFmTable;
class TFmTemplate;
class TFmTransData;

// The application's name, version and desktop entry. No display name is set: the window
// system would add it to every window's title ("Wayfolio Ver 1.0 — Wayfolio").
void ConfigureApplication();

// What the program was started with.
struct MainOptions {
    QString programFolder;
    bool developerMode = false; // "-l": tool panel shown, no other instance asked to close
    QString hostFolder;         // the simulated reservation host; empty: none
    QString executablePath;     // this program, for the single-instance rule
    // The user's runtime folder: window records and the single-instance socket.
    QString recordFolder = ProcessList::DefaultRecordFolder();
    QString procRoot = QStringLiteral("/proc"); // the process table (tests have their own)
    // Starts a program without waiting for it (the daily automatic update).
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
};

// The main window: the application menu with the language, translation and function
// entries, the developer's tool panel, and the editor and maintenance windows docked as
// pages of which only the editor's tab shows.
class TFmMain : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "TFmMain";
    static constexpr const char* kApplicationTitle = "Wayfolio";

    TFmMain(MainOptions options, Prompter& prompter, QWidget* parent = nullptr);
    ~TFmMain() override;

    // A resident window of another subsystem (template, table, company, client
    // windows): docked as a page when docked is set, and taking part in the languages.
    void addResidentWindow(QWidget* form, bool docked);
    // A short-lived dialog that "make INI" writes too (it applies the language itself
    // when created).
    void addLanguageDialog(std::function<std::unique_ptr<QWidget>()> create);

    void dockWindow(QWidget* form);
    void applyLanguageToAll();
    // "製作Ini": writes the texts of every window into the interface language file.
    void writeLanguageFiles();
    // "ViewData": the developer's view of the placeholder lists.
    void showPlaceholderData();
    // "Test": the developer's network-share test.
    void testNetworkShare();
    // "更新變數": the placeholder list of the language database from Doc/Params.txt.
    void refreshPlaceholderList();
    // Back to the itinerary editor, the only page whose tab shows.
    void showEditorPage();
    void chooseInterfaceLanguage(QAction* action);
    // Switches the translation data, fetching its database when the agent agrees.
    void chooseTranslation(QAction* action);
    // A function of the application menu: its page, the log or the update.
    void runFunction(QAction* action);
    // Fetches the agency's signed updater and starts it.
    void startUpdate();
    // "Host connection...": edits [Host] of the settings file and reconnects the host.
    void editHostConnection();
    // "Mail server...": edits [Mail] of the settings file, the password sealed.
    void editMailServer();
    // After the start: the developer's sign-on in developer mode, then the import of the
    // booking open in the terminal.
    void importTerminalBooking();

    // True when the agent kept working in the instance that ran before: this start ends
    // without showing its window.
    bool yieldsToRunningInstance() const { return m_yielded; }
    InstanceChannel* instanceChannel() const { return m_instance; }

    Workspace& workspace() { return m_workspace; }
    const QString& languageCode() const { return m_languageCode; }
    IniFile languageFile() const;
    QString message(const QString& key) const;

    TFmHtmlEdit* editor() const { return m_editor; }
    TFmLog* logWindow() const { return m_log; }
    TFmTransData* viewer() const { return m_viewer; }
    TFmTemplate* templateWindow() const { return m_templateWindow; }
    TFmTable* tableWindow() const { return m_tableWindow; }
    TFmComp* companyWindow() const { return m_companyWindow; }
    TFmClient* clientWindow() const { return m_clientWindow; }
    QMenu* applicationMenu() const { return m_appMenu; }
    QMenu* languageMenu() const { return m_languageMenu; }
    QMenu* translationMenu() const { return m_translationMenu; }
    QTabWidget* pageControl() const { return m_pages; }
    QWidget* toolPanel() const { return m_toolPanel; }
    QCheckBox* debugBox() const { return m_debug; }
    QTimer* timer() const { return m_timer; }
    QAction* functionAction(const QString& name) const;
    UpdateService* updateService() const { return m_update; }
    TranslationService* translationService() const { return m_translation; }
    HelpMenu* helpMenu() const { return m_help; }

Q_SIGNALS:
    // The translation data was switched (windows showing Chinese columns follow).
    void translationChanged(const QString& code);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildToolPanel();
    void buildServices();
    // The single-instance rule: a running instance is asked to close as the agent closes
    // it. Returns false when it stays open and this start is to end.
    bool settleRunningInstance();
    // A later start asks this window to close: it comes to the front and closes as the
    // agent closes it; when the agent keeps working, it stays in front.
    void closeForLaterStart();
    // The window record, the host and the menus.
    void prepareAtStart();
    // The caption with the version; with a host, the default template and the timer.
    void prepareFirstShow();
    // Warns, naming the file, when the settings file is no settings file or the
    // language file cannot be read (the built-in texts are shown then).
    void warnAboutUnreadableFiles();
    void warnAboutLanguageFile();
    void showTitle(const IniFile& ini);
    static QString VersionedTitle();
    void fillLanguageMenu();
    void fillTranslationMenu();
    void startAutomaticUpdate();
    // Connects the host that --host, TROV_HOST or [Host] of settings chooses; a choice
    // that cannot be used leaves no host and its reason in the log.
    void connectHost();
    void showError(const QString& problem);
    // The download dialog while a service fetches a file; closed when it is done.
    void showDownload(const QString& fileName);
    void showDownloadProgress(qint64 received, qint64 total);
    void closeDownload();
    void updateFunctionActions();
    void addMaintenancePage(MaintenancePage* page);
    // The maintenance page shown leaves only when its unsaved edits are settled.
    bool leaveCurrentPage();
    void saveLanguageSection(QWidget* form, const QList<QPair<QString, QString>>& extra = {});

    MainOptions m_options;
    Prompter& m_prompter;
    Workspace m_workspace;
    ProcessList m_processes;
    std::unique_ptr<MainWindowRecord> m_record;
    InstanceChannel* m_instance = nullptr;
    bool m_yielded = false;
    bool m_built = false; // every window of the constructor exists
    QString m_languageCode;

    QMenu* m_appMenu = nullptr;
    QMenu* m_languageMenu = nullptr;
    QMenu* m_translationMenu = nullptr;
    QList<QAction*> m_functionActions;
    QWidget* m_toolPanel = nullptr;
    QCheckBox* m_debug = nullptr;
    QTabWidget* m_pages = nullptr;
    QTimer* m_timer = nullptr;
    QPointer<TFmDownLoadFile> m_download;

    UpdateService* m_update = nullptr;
    TranslationService* m_translation = nullptr;
    DeveloperSignOnService* m_signOn = nullptr;
    HelpMenu* m_help = nullptr;

    TFmHtmlEdit* m_editor = nullptr;
    TFmLog* m_log = nullptr;
    TFmTransData* m_viewer = nullptr;
    TFmTemplate* m_templateWindow = nullptr;
    TFmTable* m_tableWindow = nullptr;
    TFmComp* m_companyWindow = nullptr;
    TFmClient* m_clientWindow = nullptr;
    QList<MaintenancePage*> m_maintenancePages;
    QHash<QString, QWidget*> m_residents; // by component name
    QList<std::function<std::unique_ptr<QWidget>()>> m_languageDialogs;
    bool m_shown = false;
};

} // namespace trov
