#include "tfmupdate.h"

#include "base/errors.h"
#include "base/inifile.h"
#include "base/paths.h"
#include "base/prompter.h"
#include "platform/settings.h"
#include "platform/ui/languageui.h"
#include "updater/datasteps.h"
#include "updater/updatejob.h"
#include "updater/updaterstartup.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>

namespace trov {

TFmUpdate::TFmUpdate(UpdateRun run, Services services, QWidget* parent)
    : QDialog(parent), m_run(std::move(run)), m_services(std::move(services)),
      m_log([this](const QString& line) { m_logView->appendPlainText(line); }) {
    setObjectName(QStringLiteral("FmUpdate"));
    setWindowTitle(QStringLiteral("更新相關資料"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    buildControls();
    layOutControls();

    m_startTimer = new QTimer(this);
    m_startTimer->setObjectName(QStringLiteral("Timer1"));
    m_startTimer->setInterval(1000);
    connect(m_startTimer, &QTimer::timeout, this, &TFmUpdate::checkToStart);
    connect(m_startButton, &QPushButton::clicked, this, &TFmUpdate::runUpdate);
    connect(m_templateBox, &QCheckBox::clicked, this, &TFmUpdate::storeTemplateChoice);
    connect(m_writeIniButton, &QPushButton::clicked, this, &TFmUpdate::writeLanguageSection);

    if (trayMode())
        buildTrayIcon();
}

void TFmUpdate::buildControls() {
    m_stepLabel = new QLabel(this);
    m_stepLabel->setObjectName(QStringLiteral("Msg"));
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar->setValue(0);
    m_logView = new QPlainTextEdit(this);
    m_logView->setObjectName(QStringLiteral("MmLog"));
    m_logView->setReadOnly(true);
    m_startButton = new QPushButton(QStringLiteral("開  始"), this);
    m_startButton->setObjectName(QStringLiteral("BtnGo"));
    m_templateBox = new QCheckBox(QStringLiteral("更新行程表樣板"), this);
    m_templateBox->setObjectName(QStringLiteral("CheckBox1"));
    m_templateBox->setChecked(m_run.mergeTemplates);

    m_writeIniButton = new QPushButton(QStringLiteral("Write Ini"), this);
    m_writeIniButton->setObjectName(QStringLiteral("BtnIni"));
    m_writeIniButton->setVisible(m_services.developer);
}

void TFmUpdate::layOutControls() {
    auto* grid = new QGridLayout(this);
    const auto label = [this](const char* name, const QString& text) {
        auto* caption = new QLabel(text, this);
        caption->setObjectName(QLatin1String(name));
        return caption;
    };
    grid->addWidget(label("Label1", QStringLiteral("檔案:")), 0, 0);
    grid->addWidget(m_stepLabel, 0, 1, 1, 3);
    grid->addWidget(label("Label2", QStringLiteral("進度:")), 1, 0);
    grid->addWidget(m_progressBar, 1, 1, 1, 3);
    grid->addWidget(label("Label3", QStringLiteral("狀況:")), 2, 0, Qt::AlignTop);
    grid->addWidget(m_logView, 2, 1, 1, 3);
    grid->addWidget(m_templateBox, 3, 1);
    grid->addWidget(m_writeIniButton, 3, 2, Qt::AlignRight);
    grid->addWidget(m_startButton, 3, 3, Qt::AlignRight);
    resize(560, 380);
}

void TFmUpdate::buildTrayIcon() {
    m_trayMenu = new QMenu(this);
    QAction* open = m_trayMenu->addAction(QStringLiteral("&Open"));
    open->setObjectName(QStringLiteral("N1"));
    QAction* close = m_trayMenu->addAction(QStringLiteral("&Close"));
    close->setObjectName(QStringLiteral("N2"));
    connect(open, &QAction::triggered, this, &TFmUpdate::openFromTray);
    connect(close, &QAction::triggered, this, &TFmUpdate::closeFromTray);
    m_trayIcon = new QSystemTrayIcon(windowIcon(), this);
    m_trayIcon->setObjectName(QStringLiteral("TrayIcon"));
    m_trayIcon->setToolTip(windowTitle());
    m_trayIcon->setContextMenu(m_trayMenu);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    openFromTray();
            });
}

void TFmUpdate::startInTray() {
    if (m_services.trayAvailable && m_trayIcon) {
        m_trayIcon->show();
        m_shownOnce = true; // the window is not shown: the wait starts now
        m_startTimer->start();
    } else {
        showMinimized();
    }
}

void TFmUpdate::showStep(const QString& text) {
    m_stepLabel->setText(text);
}

void TFmUpdate::setMaximum(int maximum) {
    m_progressBar->setMaximum(maximum);
}

void TFmUpdate::setValue(int value) {
    m_progressBar->setValue(value);
}

void TFmUpdate::processEvents() {
    QCoreApplication::processEvents();
}

void TFmUpdate::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
        if (m_run.automatic())
            m_startTimer->start();
    }
}

void TFmUpdate::checkToStart() {
    if (trayMode()) {
        m_startTimer->setInterval(60000);
        if (m_services.mainProgramRunning && m_services.mainProgramRunning())
            return;
    }
    m_startTimer->stop();
    runUpdate();
}

void TFmUpdate::runUpdate() {
    m_startTimer->stop();
    m_startButton->setEnabled(false);
    NoDataSteps noSteps;
    DataSteps& steps = m_services.steps ? *m_services.steps : noSteps;
    const UpdateJob::Result result =
        UpdateJob(m_run, m_log, *this, steps, m_services.download).run();
    if (result.messageKind == UpdateJob::MessageKind::Information)
        m_services.prompter->information(result.message);
    else if (result.messageKind == UpdateJob::MessageKind::Error)
        m_services.prompter->error(result.message);
    if (!result.logError.isEmpty())
        m_log.append(QStringLiteral("Error: ") + result.logError);
    Q_EMIT runFinished();
    // A run that ends the updater closes the window; any other leaves it usable: the
    // start button runs again and Close ends the updater.
    const bool succeeded =
        result.outcome == UpdateJob::Outcome::Succeeded && result.lastUpdateWritten;
    if (succeeded || (trayMode() && result.outcome == UpdateJob::Outcome::Failed))
        closeForGood();
    else
        m_startButton->setEnabled(true);
}

void TFmUpdate::openFromTray() {
    showNormal();
    raise();
    activateWindow();
}

void TFmUpdate::closeFromTray() {
    if (m_services.prompter->askYesNo(QStringLiteral("You sure you want to close it.")))
        closeForGood();
}

void TFmUpdate::closeForGood() {
    m_closing = true;
    if (m_trayIcon)
        m_trayIcon->hide();
    close();
    Q_EMIT ended();
}

void TFmUpdate::closeEvent(QCloseEvent* event) {
    if (trayMode() && !m_closing) {
        event->ignore();
        hide();
        return;
    }
    QDialog::closeEvent(event);
    // Closed by the user outside tray mode: the updater ends.
    if (!m_closing && event->isAccepted()) {
        m_closing = true;
        Q_EMIT ended();
    }
}

void TFmUpdate::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Minimised in tray mode, the window lives in the notification area.
    if (event->type() == QEvent::WindowStateChange && trayMode() && isMinimized() &&
        m_services.trayAvailable)
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}

void TFmUpdate::writeLanguageSection() {
    try {
        const QString settingsPath = SettingsFileIn(m_run.installFolder);
        const Settings settings(IniFile(settingsPath), SettingsReader::Updater);
        const QString path =
            FindFileIgnoringCase(m_run.installFolder, settings.languageCode().trimmed().toLower() +
                                                          QStringLiteral(".ini"));
        IniFile languageFile(path);
        SaveLanguage(this, languageFile);
        languageFile.save();
    } catch (const Error& e) {
        m_services.prompter->error(e.message());
    }
}

void TFmUpdate::storeTemplateChoice(bool checked) {
    m_run.mergeTemplates = checked;
    try {
        WriteTemplateChoice(m_run.installFolder, checked);
    } catch (const Error& e) {
        m_services.prompter->error(e.message());
    }
}

} // namespace trov
