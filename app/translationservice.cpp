#include "translationservice.h"

#include "app/filedownload.h"
#include "base/errors.h"
#include "platform/settings.h"
#include "refdata/da.h"

#include <QFileInfo>

namespace trov {

TranslationService::TranslationService(Da& da, Settings& settings, QObject* parent)
    : QObject(parent), m_da(da), m_settings(settings) {}

bool TranslationService::needsDownload(const QString& code) const {
    return !QFileInfo::exists(m_da.languageDatabasePath(code));
}

void TranslationService::switchTo(const QString& code, const QString& downloadBase) {
    if (m_running)
        return;
    m_running = true;
    if (!needsDownload(code)) {
        apply(code);
        return;
    }
    const QString destination = m_da.languageDatabasePath(code);
    auto* download = new FileDownload(
        downloadBase + QLatin1Char('/') + code + QStringLiteral(".zip"), destination, this);
    connect(download, &FileDownload::progress, this, &TranslationService::progress);
    connect(download, &FileDownload::finished, this,
            [this, download, code](FileDownload::Result result) {
                download->deleteLater();
                if (result == FileDownload::Result::Ok) {
                    apply(code);
                    return;
                }
                m_running = false;
                Q_EMIT failed(code, result == FileDownload::Result::Cancel ? download->errorText()
                                                                           : QString());
            });
    Q_EMIT downloading(QFileInfo(destination).fileName());
    download->start();
}

void TranslationService::apply(const QString& code) {
    m_running = false;
    try {
        m_settings.setTranslationCode(code);
    } catch (const Error& e) {
        Q_EMIT failed(code, e.message());
        return;
    }
    // A table that does not reopen is shown by the workspace, the first to be told.
    m_da.reopenLanguageDatabase(code);
    Q_EMIT switched(code);
}

} // namespace trov
