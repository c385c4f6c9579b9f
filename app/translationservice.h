#pragma once

#include <QObject>
#include <QString>

namespace trov {

class Da;
class FileDownload;
class Settings;

// Switches the translation data: fetches the language database when it is missing, then
// stores the choice in the settings and reopens the reference data on it. A switch that
// fails leaves the settings and the open databases as they were.
class TranslationService : public QObject {
    Q_OBJECT
public:
    TranslationService(Da& da, Settings& settings, QObject* parent = nullptr);

    // Whether the database of code must be fetched first.
    bool needsDownload(const QString& code) const;
    // Switches to code, fetching its database from downloadBase (the agency's update
    // address) when it is missing. Ends with switched() or failed().
    void switchTo(const QString& code, const QString& downloadBase);
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // The database is being fetched.
    void downloading(const QString& fileName);
    void progress(qint64 received, qint64 total);
    void failed(const QString& code, const QString& problem);
    void switched(const QString& code);

private:
    void apply(const QString& code);

    Da& m_da;
    Settings& m_settings;
    bool m_running = false;
};

} // namespace trov
