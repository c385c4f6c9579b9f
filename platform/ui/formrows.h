#pragma once

#include <QFormLayout>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <type_traits>

namespace trov {

// Adds a row to form whose caption label carries labelName (the language files key the
// caption on it) and, for a single field, points the label's mnemonic at that field.
// field is a widget or a layout holding several.
template <typename Field>
QLabel* AddNamedRow(QFormLayout* form, QWidget* owner, const char* labelName,
                    const QString& caption, Field* field) {
    auto* label = new QLabel(caption, owner);
    label->setObjectName(QString::fromLatin1(labelName));
    if constexpr (std::is_base_of_v<QWidget, Field>)
        label->setBuddy(field);
    form->addRow(label, field);
    return label;
}

} // namespace trov
