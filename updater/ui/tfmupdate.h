#pragma once

#include "updater/downloadfiles.h"
#include "updater/stepprogress.h"
#include "updater/updatelog.h"
#include "updater/updaterun.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;

namespace trov {

class DataSteps;
class Prompter;

// The updater's window: the step in progress, a progress bar, the log, the start button
// and the template check box; in tray mode it lives in the notification area. The run
// itself is UpdateJob's.
class TFmUpdate : public QDialog, public StepProgress {
    Q_OBJECT
public:
    struct Services {
        Prompter* prompter = nullptr;
        DataSteps* steps = nullptr;
        DownloadOptions download;
        // Whether the main program still runs (tray mode waits for it to end).
        std::function<bool()> mainProgramRunning;
        // Whether a notification area exists; without one tray mode keeps the window
        // minimised instead.
        bool trayAvailable = true;
        // Shows the developer's button "Write Ini" (started with -l).
        bool developer = false;
    };

    TFmUpdate(UpdateRun run, Services services, QWidget* parent = nullptr);

    // Starts tray mode's wait without showing the window (it is started hidden).
    void startInTray();

    void appendLog(const QString& text) { m_log.append(text); }
    const UpdateLog& log() const { return m_log; }
    const UpdateRun& run() const { return m_run; }
    // True once the updater has been told to end.
    bool isEnding() const { return m_closing; }

    // StepProgress
    void showStep(const QString& text) override;
    void setMaximum(int maximum) override;
    void setValue(int value) override;
    void processEvents() override;

    // The update run (the start button and the timer).
    void runUpdate();
    // The tray menu's "&Open" and a double click on the icon.
    void openFromTray();
    // The tray menu's "&Close": asks, then ends the updater.
    void closeFromTray();
    // The start timer: -a starts the run; -aa starts it once the main program has ended,
    // checking every minute.
    void checkToStart();
    // The developer's "Write Ini": writes this window's texts into its section FmUpdate
    // of the language file that [System] Language of the install folder's settings names
    // (default EN), beside the settings file; the file's other sections stay.
    void writeLanguageSection();

Q_SIGNALS:
    void runFinished();
    // The updater's work is over (after a run, or closed from the tray): the program ends.
    void ended();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    void layOutControls();
    // The notification-area icon and its menu of tray mode.
    void buildTrayIcon();
    void storeTemplateChoice(bool checked);
    void closeForGood();
    bool trayMode() const { return m_run.mode == UpdaterMode::Tray; }

    UpdateRun m_run;
    Services m_services;
    UpdateLog m_log;
    QLabel* m_stepLabel;
    QProgressBar* m_progressBar;
    QPlainTextEdit* m_logView;
    QPushButton* m_startButton;
    QPushButton* m_writeIniButton;
    QCheckBox* m_templateBox;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_trayMenu = nullptr;
    QTimer* m_startTimer;
    bool m_shownOnce = false;
    bool m_closing = false;
};

} // namespace trov
