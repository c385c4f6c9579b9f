#pragma once

#include "app/aboutinfo.h"
#include "base/inifile.h"

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QWidget>

class QAction;
class QMenu;
class QTableWidget;
class QTextBrowser;

namespace trov {

class TFmMain;

// The agent's guide to the day's work, in the interface language, in a small window of
// its own beside the main window.
class TFmHelp : public QWidget {
    Q_OBJECT
public:
    explicit TFmHelp(QWidget* parent = nullptr);

    // Shows the guide written for a language code ("CT", "CS", "EN"); a code without
    // one of its own gets the English guide.
    void showGuideFor(const QString& languageCode);
    QTextBrowser* browser() const { return m_browser; }
    // The resource of the guide for a language code.
    static QString guideResource(const QString& languageCode);

private:
    QTextBrowser* m_browser;
};

// The version, the libraries the program links with their licences, and where the
// settings, the log and the data live.
class TFmAbout : public QDialog {
    Q_OBJECT
public:
    TFmAbout(const ProgramLocations& where, QWidget* parent = nullptr);

    QTableWidget* libraries() const { return m_libraries; }
    // The line with the program's and Qt's versions.
    static QString versionLine();

private:
    QTableWidget* m_libraries = nullptr;
};

// The main window's Help menu: the guide and the About box.
class HelpMenu : public QObject {
    Q_OBJECT
public:
    // Adds the menu to the main window's menu bar; "make INI" writes both windows.
    explicit HelpMenu(TFmMain& main);

    // The menu entries' captions, from the main window's section.
    void applyLanguage(const IniFile& languageFile);
    // What "make INI" writes for the entries into the main window's section.
    QList<QPair<QString, QString>> languageKeys() const;

    void showGuide();
    void showAbout();

    QMenu* menu() const { return m_menu; }
    TFmHelp* guideWindow() const { return m_guide; }
    TFmAbout* aboutBox() const { return m_about; }

private:
    ProgramLocations locations() const;

    TFmMain& m_main;
    QMenu* m_menu;
    QAction* m_guideAction;
    QAction* m_aboutAction;
    QPointer<TFmHelp> m_guide;
    QPointer<TFmAbout> m_about;
};

} // namespace trov
