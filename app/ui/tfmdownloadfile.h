#pragma once

#include "app/filedownload.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;

namespace trov {

class Prompter;

// The download dialog: fetches one file when the source is newer, showing the progress,
// and closes by itself with OK (downloaded), No (already current) or Cancel (error).
class TFmDownLoadFile : public QDialog {
    Q_OBJECT
public:
    // The dialog's results as exec() returns them.
    enum Code { CodeCancel = QDialog::Rejected, CodeOk = QDialog::Accepted, CodeNo = 2 };

    // errorPrefix: the "Error" word of the language file. openAfter: start the file
    // afterwards (also when it was already current, or after a failed fetch when an
    // older copy is there).
    TFmDownLoadFile(const QString& source, const QString& destination, bool openAfter,
                    Prompter& prompter, const QString& errorPrefix, QWidget* parent = nullptr);
    // A dialog that only shows the progress of a download a service runs (showFile,
    // showProgress); it fetches nothing itself.
    TFmDownLoadFile(Prompter& prompter, const QString& errorPrefix, QWidget* parent = nullptr);

    // The file being fetched, with the bar back at the start.
    void showFile(const QString& fileName);
    void showProgress(qint64 received, qint64 total);

    // How the destination is opened afterwards (by default StartFile).
    void setOpener(std::function<void(const QString&)> opener) { m_opener = std::move(opener); }

    // Opens a file as the desktop does: a program of this platform (a file without a
    // name extension) is made executable and started without waiting, anything else
    // goes to its associated application.
    static void StartFile(const QString& path);

    FileDownload& download() { return m_download; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void finished(FileDownload::Result result);

    FileDownload m_download;
    bool m_openAfter;
    Prompter& m_prompter;
    QString m_errorPrefix;
    QProgressBar* m_progress;
    QLabel* m_file;
    bool m_started = false;
    bool m_followsService = false;
    std::function<void(const QString&)> m_opener = &TFmDownLoadFile::StartFile;
};

} // namespace trov
