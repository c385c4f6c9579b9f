/*
 * Lets the user tick bands and hands them back as one comma-separated text. A single table drives
 * the constructor: each entry becomes a check box that carries its band name in a property, and
 * m_boxes keeps the boxes in table order, which bands() follows.
 */
#include "tfmband.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace trov {

TFmBand::TFmBand(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FmBand"));
    setWindowTitle(QStringLiteral("選取列印內容"));
    struct Band {
        const char* box;
        const char* band;
        const char* caption;
    };
    static const Band bands[] = {
        {"cbHeader", "header", "頁首"},     {"cbDetail", "detail", "行程"},
        {"cbTicket", "ticket", "機票行程"}, {"cbHotel", "hotel", "訂房"},
        {"cbCar", "car", "租車"},           {"cbFooter", "footer", "頁尾"}};
    auto* layout = new QVBoxLayout(this);
    for (const Band& b : bands) {
        auto* box = new QCheckBox(QString::fromUtf8(b.caption), this);
        box->setObjectName(QString::fromLatin1(b.box));
        // bands() reads this property, so a caption can change without altering the result.
        box->setProperty("band", QString::fromLatin1(b.band));
        m_boxes.append(box);
        layout->addWidget(box);
    }
    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName(QStringLiteral("BtnSave"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    // Both buttons only close the dialog with a result code; bands() reads the boxes either way,
    // so the caller has to check that code.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

// With the header and hotel boxes checked the result is "header,hotel".
QString TFmBand::bands() const {
    QStringList checked;
    for (const QCheckBox* box : m_boxes)
        if (box->isChecked())
            checked.append(box->property("band").toString());
    return checked.join(QLatin1Char(','));
}

// Searches by object name such as "cbHotel", not by band name; null when none matches.
QCheckBox* TFmBand::box(const QString& name) const {
    for (QCheckBox* b : m_boxes)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

} // namespace trov
