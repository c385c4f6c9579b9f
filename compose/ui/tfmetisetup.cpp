#include "tfmetisetup.h"

#include "booking/compositionstate.h"
#include "platform/settings.h"
#include "platform/ui/languageui.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace trov {
namespace {

QString CaptionOf(const QString& key) {
    static const QHash<QString, QString> captions = {
        {QStringLiteral("chkAGN"), QStringLiteral("Agency Name")},
        {QStringLiteral("chkAGD"), QStringLiteral("Agency Address")},
        {QStringLiteral("chkAGT"), QStringLiteral("Agency Telephone")},
        {QStringLiteral("chkMMN"), QStringLiteral("Mileage Membership Number")},
        {QStringLiteral("chkCLS"), QStringLiteral("Booking Class Code")},
        {QStringLiteral("chkSSR"), QStringLiteral("Special Request(SSR)")},
        {QStringLiteral("chkSSRS"), QStringLiteral("Special Request Status(SSR Status)")},
        {QStringLiteral("chlARI"), QStringLiteral("Associated Remarks")},
        {QStringLiteral("chkURI"), QStringLiteral("Unassociated Remarks")},
        {QStringLiteral("chkFOID"), QStringLiteral("FOID")},
        {QStringLiteral("chkFC"), QStringLiteral("Fare Calculation")},
        {QStringLiteral("chkFARE"), QStringLiteral("Published Fare")},
        {QStringLiteral("chkTTAC"), QStringLiteral("Total Fare")},
        {QStringLiteral("chkTTA"), QStringLiteral("Additional Fare")},
        {QStringLiteral("chkENDO"), QStringLiteral("Endorsement")},
        {QStringLiteral("chkTaxData"), QStringLiteral("Tax Amount")},
        {QStringLiteral("chkTourCode"), QStringLiteral("Tour Code")},
        {QStringLiteral("chkFOP"), QStringLiteral("FOP")},
        {QStringLiteral("chkORT"), QStringLiteral("Orginal Ticket")},
        {QStringLiteral("chkETS"), QStringLiteral("Eticket Status")},
        {QStringLiteral("chkMeal"), QStringLiteral("Meal Request")},
        {QStringLiteral("chkMealStatus"), QStringLiteral("Meal Request Status")},
        {QStringLiteral("chkITFare"), QStringLiteral("Show Fare or IT")},
    };
    return captions.value(key);
}

} // namespace

TFmEtiSetup::TFmEtiSetup(Settings& settings, CompositionState& state, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_state(state) {
    setObjectName(QStringLiteral("FmEtiSetup"));
    MarkAsLanguageWindow(this);
    setWindowTitle(QStringLiteral("選擇列印欄位"));

    auto* grid = new QGridLayout;
    const QStringList& keys = PrintFieldKeys();
    const int rows = int((keys.size() + 1) / 2);
    for (int i = 0; i < keys.size(); ++i) {
        auto* box = new QCheckBox(CaptionOf(keys[i]), this);
        box->setObjectName(keys[i]);
        m_boxes.append(box);
        grid->addWidget(box, i % rows, i / rows);
    }
    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(ok, &QPushButton::clicked, this, &TFmEtiSetup::storeChoicesAndAccept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

QCheckBox* TFmEtiSetup::box(const QString& key) const {
    for (QCheckBox* b : m_boxes)
        if (b->objectName() == key)
            return b;
    return nullptr;
}

void TFmEtiSetup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    loadChoices();
}

void TFmEtiSetup::loadChoices() {
    for (QCheckBox* b : m_boxes)
        b->setChecked(m_settings.printField(b->objectName()));
}

void TFmEtiSetup::storeChoicesAndAccept() {
    QList<QPair<QString, bool>> fields;
    for (QCheckBox* b : m_boxes)
        fields.append({b->objectName(), b->isChecked()});
    m_settings.setPrintFields(fields);
    m_state.ShowMealStatus = box(QStringLiteral("chkMealStatus"))->isChecked();
    accept();
}

} // namespace trov
