#pragma once

#include "base/inifile.h"

#include <QList>
#include <QPair>
#include <QString>

class QWidget;
class QComboBox;

namespace trov {

// The interface language files applied to and written from Qt windows. A window's
// section is its objectName; its components are its named descendants of these kinds:
// QLabel, QPushButton, QToolButton (caption and tooltip), QGroupBox, QRadioButton,
// QCheckBox, pages of a QTabWidget (tab text), QMenu (title), RadioGroup (caption and
// items), QComboBox marked with MarkAsItemList (items) and QTableView (column titles).
// A descendant marked as a window of its own (a docked page) belongs to that window.

// Marks form as a window of its own for the language files.
void MarkAsLanguageWindow(QWidget* form);
// Marks a combo box whose items are data (they take part in the language files).
void MarkAsItemList(QComboBox* combo);

// Sets the window's texts from its section of languageFile.
void ApplyLanguage(QWidget* form, const IniFile& languageFile);
// Writes the window's section of languageFile (not saved); extraKeys follow "Caption".
void SaveLanguage(QWidget* form, IniFile& languageFile,
                  const QList<QPair<QString, QString>>& extraKeys = {});

} // namespace trov
