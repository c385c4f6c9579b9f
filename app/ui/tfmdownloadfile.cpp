/*
 * Shows the progress of one file fetch and closes itself with a code for the outcome. In its own
 * mode the first show event starts the FileDownload, whose signals move the bar and then report an
 * error, open the file if wanted and end the dialog. In the other mode nothing is started here,
 * and the owner feeds in the name and byte counts through showFile and showProgress.
 */
#include "tfmdownloadfile.h"

#include "base/prompter.h"
#include "platform/ui/languageui.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace trov {

TFmDownLoadFile::TFmDownLoadFile(const QString& source, const QString& destination, bool openAfter,
                                 Prompter& prompter, const QString& errorPrefix, QWidget* parent)
    : QDialog(parent), m_download(source, destination), m_openAfter(openAfter),
      m_prompter(prompter), m_errorPrefix(errorPrefix), m_progress(new QProgressBar(this)),
      m_file(new QLabel(QFileInfo(destination).fileName(), this)) {
    setObjectName(QStringLiteral("FmDownLoadFile"));
    MarkAsLanguageWindow(this);
    setWindowTitle(QStringLiteral("下載檔案"));
    setMinimumWidth(420);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_file);
    layout->addWidget(m_progress);

    connect(&m_download, &FileDownload::progress, this, &TFmDownLoadFile::showProgress);
    connect(&m_download, &FileDownload::finished, this, &TFmDownLoadFile::finished);
}

TFmDownLoadFile::TFmDownLoadFile(Prompter& prompter, const QString& errorPrefix, QWidget* parent)
    : TFmDownLoadFile(QString(), QString(), false, prompter, errorPrefix, parent) {
    // Set once the delegated constructor is done, still before any show event, so showEvent does
    // not start a fetch with the empty paths passed above.
    m_followsService = true;
}

void TFmDownLoadFile::showFile(const QString& fileName) {
    m_file->setText(fileName);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
}

void TFmDownLoadFile::showProgress(qint64 received, qint64 total) {
    if (total > 0) {
        // Progress in thousandths keeps large files within the bar's int range.
        m_progress->setRange(0, 1000);
        // Multiplying first keeps the fraction: 300 of 1200 bytes gives 300000 / 1200 = 250 of
        // 1000. The product is a qint64; only the quotient is narrowed to int.
        m_progress->setValue(int(received * 1000 / total));
    } else {
        m_progress->setRange(0, 0); // size not announced: a busy bar
    }
}

void TFmDownLoadFile::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_started || m_followsService)
        return;
    // A dialog hidden and shown again gets another show event; the flag keeps the fetch to one
    // start.
    m_started = true;
    // The work starts once the dialog is on the screen.
    QTimer::singleShot(0, this, [this] {
        m_progress->setValue(0);
        m_download.start();
    });
}

void TFmDownLoadFile::finished(FileDownload::Result result) {
    if (result == FileDownload::Result::Cancel)
        m_prompter.error(m_errorPrefix + QStringLiteral(": ") + m_download.errorText());
    const QString destination = m_download.destination();
    // After an error an older copy at the destination is still opened, but headerFailed() rules
    // opening out whatever the result.
    const bool open = m_openAfter && !m_download.headerFailed() &&
                      (result != FileDownload::Result::Cancel || QFileInfo::exists(destination));
    if (open && m_opener)
        m_opener(destination);
    switch (result) {
    case FileDownload::Result::Ok:
        done(CodeOk);
        break;
    case FileDownload::Result::No:
        done(CodeNo);
        break;
    case FileDownload::Result::Cancel:
        done(CodeCancel);
        break;
    }
}

void TFmDownLoadFile::StartFile(const QString& path) {
    const QFileInfo info(path);
    if (info.suffix().isEmpty()) {
        // The execute bits are added to the permissions already there, so the others stay as they
        // were.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner |
                                        QFileDevice::ExeUser);
        QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath());
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

} // namespace trov
