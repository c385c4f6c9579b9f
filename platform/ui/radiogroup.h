#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QVBoxLayout;

namespace trov {

// A captioned group of radio buttons whose items are texts, as data-bound windows use
// it: the items can be replaced as a whole and the chosen one is known by its index.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(const QString& caption = {}, QWidget* parent = nullptr);

    QStringList items() const;
    // Replaces the items; the chosen index stays when it still exists.
    void setItems(const QStringList& items);
    int itemIndex() const;
    void setItemIndex(int index);

Q_SIGNALS:
    void itemIndexChanged(int index);

private:
    QButtonGroup* m_buttons;
    QVBoxLayout* m_layout;
};

} // namespace trov
