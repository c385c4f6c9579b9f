#pragma once

#include "base/inifile.h"

#include <QList>
#include <QPair>
#include <QString>

class QObject;
class QWidget;
class QComboBox;

namespace trov {

// The interface language files applied to and written from Qt windows. A window's
// section is its objectName; its components are its named descendants of these kinds:
// QLabel, QPushButton, QToolButton (caption and tooltip), QGroupBox, QRadioButton,
// QCheckBox, pages of a QTabWidget (tab text), QMenu (title), QAction (text), RadioGroup
// (caption and items), QComboBox marked with MarkAsItemList (items) and QTableView
// (column titles). A button keeps a shortcut of its own through every caption.
// A descendant marked as a window of its own (a docked page) belongs to that window.

// Marks form as a window of its own for the language files.
void MarkAsLanguageWindow(QWidget* form);
// Marks a combo box whose items are data (they take part in the language files).
void MarkAsItemList(QComboBox* combo);
// Marks a named object whose text is data, not a caption (a language menu entry, whose
// caption comes from the settings): it takes no part in the language files.
void MarkAsDataText(QObject* object);

// Loads Qt's own translations (standard buttons and dialogs: Save, Print, Yes/No, print
// preview, the web engine's menus) for an interface language: Traditional Chinese for
// "CT", Simplified Chinese for "CS", Qt's English texts for any other code. Returns
// whether the translations of a Chinese language were found.
bool LoadQtTranslations(const QString& languageCode);
// Qt's locale name of an interface language ("zh_TW" for "CT"); empty for English.
QString QtLocaleOfLanguage(const QString& languageCode);

// Sets the window's texts from its section of languageFile.
void ApplyLanguage(QWidget* form, const IniFile& languageFile);
// Writes the window's section of languageFile (not saved); extraKeys follow "Caption".
void SaveLanguage(QWidget* form, IniFile& languageFile,
                  const QList<QPair<QString, QString>>& extraKeys = {});

} // namespace trov
