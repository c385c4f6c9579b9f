/*
 * Edits row 0 of table Sysdb through controls that are not bound to the model. showRow copies the
 * row into the controls and commitControls copies them back, which has to happen before anything
 * looks for unsaved edits. The constructor builds the controls and loads the model, while the
 * printer lists are filled when the page is shown. m_table is null when the table could not be
 * loaded, so the copying methods test it first.
 */
#include "tfmclient.h"

#include "base/errors.h"
#include "base/prompter.h"
#include "refdata/da.h"
#include "refdata/dataset.h"
#include "refdata/recordtable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace trov {
namespace {

const QString kLocal = QStringLiteral("LocalPrinter");
const QString kFax = QStringLiteral("FaxPrinter");
const QString kViewL = QStringLiteral("isViewL");
const QString kDefExt = QStringLiteral("defext");
const QString kPast = QStringLiteral("isPast");

QString YesNo(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

TFmClient::TFmClient(Da& da, Prompter& prompter, QWidget* parent)
    : MaintenancePage(da, prompter, parent) {
    setObjectName(QStringLiteral("FmClient"));
    setWindowTitle(QStringLiteral("用戶端設定"));
    // Called by showWorkstationRow and not here, so a source set after construction still takes
    // effect.
    m_printers = [] { return QPrinterInfo::availablePrinterNames(); };

    auto labelled = [this](QFormLayout* form, const char* name, const char* caption,
                           QWidget* field) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        label->setObjectName(QString::fromLatin1(name));
        form->addRow(label, field);
    };
    auto* form = new QFormLayout;
    m_local = new QComboBox(this);
    m_local->setObjectName(kLocal);
    m_local->setEditable(true); // a stored printer that is not installed still shows
    labelled(form, "LbLocalPrinter", "預設印表機:", m_local);
    m_fax = new QComboBox(this);
    m_fax->setObjectName(kFax);
    m_fax->setEditable(true);
    labelled(form, "LbFaxPrinter", "傳真印表機:", m_fax);

    auto* mode = new QGroupBox(this);
    mode->setObjectName(QStringLiteral("rgPrint"));
    // Radio buttons with the same parent exclude each other, so the group box has to be the parent
    // of both.
    m_preview = new QRadioButton(QStringLiteral("預覽"), mode);
    m_preview->setObjectName(QStringLiteral("rbPreview"));
    m_direct = new QRadioButton(QStringLiteral("直接列印"), mode);
    m_direct->setObjectName(QStringLiteral("rbDirect"));
    auto* modeLayout = new QHBoxLayout(mode);
    modeLayout->addWidget(m_preview);
    modeLayout->addWidget(m_direct);
    form->addRow(mode);

    m_fileExt = new QComboBox(this);
    m_fileExt->setObjectName(QStringLiteral("cbFileExt"));
    m_fileExt->addItems({QStringLiteral("PDF"), QStringLiteral("Doc"), QStringLiteral("Htm")});
    labelled(form, "LbFileExt", "行程表存檔類型:", m_fileExt);
    m_past = new QCheckBox(this);
    m_past->setObjectName(QStringLiteral("DBCheckBox1"));
    labelled(form, "LbPast", "顯示過期資料:", m_past);

    auto* save = new QPushButton(QStringLiteral("存檔"), this);
    save->setObjectName(QStringLiteral("BtnSave"));
    connect(save, &QPushButton::clicked, this, &TFmClient::save);
    auto* close = new QPushButton(QStringLiteral("關閉"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    connect(close, &QPushButton::clicked, this, &TFmClient::closePage);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);

    loadModel();
}

// Defined here because the header only declares RecordTable, and unique_ptr needs the full type to
// delete it.
TFmClient::~TFmClient() = default;

void TFmClient::loadModel() {
    try {
        m_table = std::make_unique<RecordTable>(QStringLiteral("Sysdb"),
                                                m_da.database(Da::Connection::System));
        m_table->load();
    } catch (const Error& e) {
        m_table.reset(); // the data module has reported a missing database
        return;
    }
    // Connected after the load, so the first load does not call showRow; later resets of the model
    // refresh the controls.
    connect(m_table.get(), &QAbstractItemModel::modelReset, this, &TFmClient::showRow);
}

void TFmClient::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    showWorkstationRow();
}

void TFmClient::showWorkstationRow() {
    const QStringList printers = m_printers();
    for (QComboBox* list : {m_local, m_fax}) {
        // Adding items to an emptied combo box selects the first printer, so showRow must run
        // afterwards to put the stored name back.
        list->clear();
        list->addItems(printers);
    }
    // The new row stays in the model, so showing the page again does not add a second one.
    if (m_table && m_table->rowCount() == 0) {
        m_table->insertRow(0);
        m_table->setText(0, QStringLiteral("Sno"), QStringLiteral("1"));
    }
    showRow();
}

void TFmClient::showRow() {
    if (!m_table || m_table->rowCount() == 0)
        return;
    m_local->setCurrentText(m_table->text(0, kLocal));
    m_fax->setCurrentText(m_table->text(0, kFax));
    // Both buttons are set from this one value, so a field that does not read as yes selects
    // direct printing.
    const bool preview = ReadYesNo(m_table->data(m_table->index(0, m_table->fieldColumn(kViewL))));
    m_preview->setChecked(preview);
    m_direct->setChecked(!preview);
    // MatchFixedString ignores case, so a stored "pdf" selects entry 0, "PDF". A type not in the
    // list gives -1, which leaves nothing selected.
    const int type = m_fileExt->findText(m_table->text(0, kDefExt), Qt::MatchFixedString);
    m_fileExt->setCurrentIndex(type);
    m_past->setChecked(ReadYesNo(m_table->data(m_table->index(0, m_table->fieldColumn(kPast)))));
}

void TFmClient::commitControls() {
    if (!m_table || m_table->rowCount() == 0)
        return;
    // Only values that differ from the row are set, so an untouched row stays unedited.
    auto set = [this](const QString& field, const QString& value) {
        if (m_table->text(0, field) != value)
            m_table->setText(0, field, value);
    };
    auto setYesNo = [this](const QString& field, bool value) {
        // Compares the meaning and not the text, so a value that already reads the same is not
        // rewritten as "1" or "0".
        if (ReadYesNo(m_table->data(m_table->index(0, m_table->fieldColumn(field)))) != value)
            m_table->setText(0, field, YesNo(value));
    };
    set(kLocal, m_local->currentText());
    set(kFax, m_fax->currentText());
    setYesNo(kViewL, m_preview->isChecked());
    // With nothing selected, as after a stored type that is not in the list, the field keeps its
    // value.
    if (m_fileExt->currentIndex() >= 0)
        set(kDefExt, m_fileExt->currentText());
    setYesNo(kPast, m_past->isChecked());
}

void TFmClient::save() {
    // The model needs the control values before saveTable looks at it, since a table without edits
    // is not written.
    commitControls();
    saveTable(m_table.get());
}

QList<RecordTable*> TFmClient::boundTables() const {
    // The entry is null while no model is loaded; the leave check of the base class skips it.
    return {m_table.get()};
}

} // namespace trov
