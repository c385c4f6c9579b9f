#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;

namespace trov {

// "選取列印內容": which bands a new template prints.
class TFmBand : public QDialog {
    Q_OBJECT
public:
    explicit TFmBand(QWidget* parent = nullptr);

    // The checked band names joined by ",", in the order header, detail, ticket, hotel,
    // car, footer; empty when none is checked.
    QString bands() const;
    QCheckBox* box(const QString& name) const;

private:
    QList<QCheckBox*> m_boxes;
};

} // namespace trov
