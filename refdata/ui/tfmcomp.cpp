/*
 * Shows and edits row 0 of table Company, with the text controls bound to fields by name. The
 * constructor builds the controls first and then loads the model, because filling the row walks
 * the maps that the builders fill. From then on, typing goes straight into the model through
 * setField, while m_showing blocks that path whenever the controls are being filled from the row.
 * The password stays outside this binding: it is opened for display, compared with
 * m_shownPassword, and sealed into the row by commitControls or save. Writing is left to the base
 * class's saveTable.
 */
#include "tfmcomp.h"

#include "base/errors.h"
#include "base/prompter.h"
#include "refdata/da.h"
#include "refdata/recordtable.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace trov {
namespace {

const QString kUpdateKind = QStringLiteral("cmp_upd_kind");
const QString kPassword = QStringLiteral("cmp_upd_pwd");
const QString kLogo = QStringLiteral("cmp_logo");

} // namespace

// A field's edit with its label: field, label object name, caption.
struct TFmComp::FieldRow {
    const char* field;
    const char* label;
    // Captions are read as UTF-8, since they hold Chinese text; field and label names are read as
    // Latin-1.
    const char* caption;
};

TFmComp::TFmComp(Da& da, Prompter& prompter, ProtectedValue protection, QWidget* parent)
    : MaintenancePage(da, prompter, parent), m_protection(std::move(protection)),
      m_translationCode(da.translationCode()) {
    setObjectName(QStringLiteral("FmComp"));
    setWindowTitle(QStringLiteral("公司基本資料設定"));
    // Only a default: setLogoChooser replaces it, and chooseLogo calls whichever is set.
    m_chooseLogo = [this](const QString& filters) {
        return QFileDialog::getOpenFileName(this, QString(), QString(), filters);
    };
    // The controls are made in the order of the tab key's path through them.
    buildNameTabs();
    QWidget* common = buildCommonFields();
    QLabel* remarkLabel = buildRemarks();
    QGroupBox* update = buildUpdateSource();
    QHBoxLayout* buttons = buildButtons();
    layOut(common, remarkLabel, update, buttons);
    // Comes last because it fills the edits, the remarks and the password control, which must all
    // exist by then.
    loadModel();
}

// The entry in m_edits is what makes showRow fill the edit and loadModel give it a label, and
// bindEdit covers the way back. An edit made without this method would take part in neither. Field
// "cmp_fax" gets the object name "ed_cmp_fax".
QLineEdit* TFmComp::newFieldEdit(QWidget* parent, const QString& field) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("ed_") + field);
    m_edits.insert(field, edit);
    bindEdit(field, edit);
    return edit;
}

void TFmComp::addFieldRows(QWidget* page, QFormLayout* form, const QList<FieldRow>& rows) {
    for (const FieldRow& r : rows) {
        auto* label = new QLabel(QString::fromUtf8(r.caption), page);
        label->setObjectName(QString::fromLatin1(r.label));
        form->addRow(label, newFieldEdit(page, QString::fromLatin1(r.field)));
    }
}

void TFmComp::buildNameTabs() {
    // Names, addresses and contacts in English and Chinese.
    m_nameTabs = new QTabWidget(this);
    m_nameTabs->setObjectName(QStringLiteral("PcName"));
    auto* english = new QWidget;
    english->setObjectName(QStringLiteral("TabNameE"));
    auto* englishForm = new QFormLayout(english);
    addFieldRows(english, englishForm,
                 {{"cmp_ename", "LbEName", "公司名稱(英文):"},
                  {"cmp_eads", "LbEAds", "英文地址:"},
                  {"cmp_eads1", "LbEAds1", "英文地址(分3行): 1"},
                  {"cmp_eads2", "LbEAds2", "2"},
                  {"cmp_eads3", "LbEAds3", "3"},
                  {"cmp_eman", "LbEMan", "聯絡人(英文):"}});
    auto* chinese = new QWidget;
    chinese->setObjectName(QStringLiteral("TabNameC"));
    auto* chineseForm = new QFormLayout(chinese);
    addFieldRows(chinese, chineseForm,
                 {{"cmp_cname", "LbCName", "公司名稱(中文):"},
                  {"cmp_cads", "LbCAds", "中文地址:"},
                  {"cmp_cman", "LbCMan", "聯絡人(中文):"}});
    // The order matters: refreshView hides the Chinese tab by its index, 1. The pages are made
    // without a parent and belong to the tab widget once added.
    m_nameTabs->addTab(english, QStringLiteral("英文"));
    m_nameTabs->addTab(chinese, QStringLiteral("中文"));
}

QWidget* TFmComp::buildCommonFields() {
    auto* common = new QWidget(this);
    auto* commonForm = new QFormLayout(common);
    addFieldRows(common, commonForm,
                 {{"cmp_tel1", "LbTel1", "電話:"},
                  {"cmp_tel2", "LbTel2", "手機:"},
                  {"cmp_fax", "LbFax", "傳真:"},
                  {"cmp_email", "LbEmail", "EMail:"}});
    addLogoRow(common, commonForm);
    addServiceFeeRow(common, commonForm);
    return common;
}

void TFmComp::addLogoRow(QWidget* page, QFormLayout* form) {
    // The logo path with its picture dialog.
    auto* logoLabel = new QLabel(QStringLiteral("公司logo:"), page);
    logoLabel->setObjectName(QStringLiteral("LbLogo"));
    // Being an ordinary field edit, it stores a path whether it is typed or set by chooseLogo.
    QLineEdit* logo = newFieldEdit(page, kLogo);
    auto* logoButton = new QPushButton(QStringLiteral("..."), page);
    logoButton->setObjectName(QStringLiteral("BtnFile"));
    connect(logoButton, &QPushButton::clicked, this, &TFmComp::chooseLogo);
    auto* logoRow = new QHBoxLayout;
    logoRow->addWidget(logo, 1);
    logoRow->addWidget(logoButton);
    form->addRow(logoLabel, logoRow);
}

void TFmComp::addServiceFeeRow(QWidget* page, QFormLayout* form) {
    // The service fee: fare [amount] X [rate] % + [standard], each sign a label of its own.
    auto* feeLabel = new QLabel(QStringLiteral("服務費:"), page);
    feeLabel->setObjectName(QStringLiteral("LbServiceFee"));
    auto* feeRow = new QHBoxLayout;
    // Both helpers capture by reference and are called only within this method, so the layout and
    // page they use are still in scope.
    auto addFeeLabel = [&](const char* name, const char* caption) {
        auto* label = new QLabel(QString::fromUtf8(caption), page);
        label->setObjectName(QString::fromLatin1(name));
        feeRow->addWidget(label);
    };
    auto addFeeEdit = [&](const char* field) {
        feeRow->addWidget(newFieldEdit(page, QString::fromLatin1(field)));
    };
    addFeeLabel("LbFare", "票價");
    addFeeEdit("service_fee_amt");
    addFeeLabel("LbTimes", "X");
    addFeeEdit("service_fee_rate");
    addFeeLabel("LbPercent", "％");
    addFeeLabel("LbPlus", "＋");
    addFeeEdit("service_fee_std");
    form->addRow(feeLabel, feeRow);
}

QLabel* TFmComp::buildRemarks() {
    // The footer remarks of the itinerary.
    auto* remarkLabel = new QLabel(QStringLiteral("行程表頁尾備註:"), this);
    remarkLabel->setObjectName(QStringLiteral("LbRemark"));
    m_remarkTabs = new QTabWidget(this);
    m_remarkTabs->setObjectName(QStringLiteral("PcRemark"));
    // English comes first here as well, because refreshView hides index 1 of these tabs too.
    for (const auto& [field, tabName, caption] : {std::tuple{"cmp_ermk", "TabRemarkE", "英文"},
                                                  std::tuple{"cmp_crmk", "TabRemarkC", "中文"}}) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(tabName));
        auto* text = new QPlainTextEdit(page);
        text->setObjectName(QStringLiteral("ed_") + QString::fromLatin1(field));
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->addWidget(text);
        m_remarks.insert(QString::fromLatin1(field), text);
        // The handler runs long after this loop has ended, so it keeps its own copy of the field
        // name.
        const QString remarkField = QString::fromLatin1(field);
        connect(text, &QPlainTextEdit::textChanged, this, [this, text, remarkField] {
            // The same guard as in bindEdit: text filled in by showRow must not travel back into
            // the row.
            if (!m_showing)
                setField(remarkField, text->toPlainText());
        });
        m_remarkTabs->addTab(page, QString::fromUtf8(caption));
    }
    return remarkLabel;
}

QGroupBox* TFmComp::buildUpdateSource() {
    // Where updates come from.
    auto* update = new QGroupBox(QStringLiteral("更新方式:"), this);
    update->setObjectName(QStringLiteral("GbUpdate"));
    m_http = new QRadioButton(QStringLiteral("網站下載"), update);
    m_http->setObjectName(QStringLiteral("rbHttp"));
    m_file = new QRadioButton(QStringLiteral("網路芳鄰"), update);
    m_file->setObjectName(QStringLiteral("rbFile"));
    // The clicked signal comes from the user and not from setChecked, so refreshView can check a
    // button without writing cmp_upd_kind.
    connect(m_http, &QRadioButton::clicked, this, &TFmComp::chooseWebUpdates);
    connect(m_file, &QRadioButton::clicked, this, &TFmComp::chooseShareUpdates);
    auto* updateForm = new QFormLayout(update);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(m_http);
    kinds->addWidget(m_file);
    kinds->addStretch();
    updateForm->addRow(kinds);
    addFieldRows(update, updateForm,
                 {{"cmp_updurl", "LbUpdUrl", "網址:"},
                  {"cmp_updfolder", "LbUpdFolder", "資料夾:"},
                  {"cmp_upd_usr", "LbUpdUser", "帳號:"}});
    // The password is sealed when written, so it is no plain field edit.
    auto* passwordLabel = new QLabel(QStringLiteral("密碼:"), update);
    passwordLabel->setObjectName(QStringLiteral("LbUpdPassword"));
    // Left out of m_edits on purpose: showRow would otherwise put the sealed text into it, and
    // bindEdit would write clear text to the row at each keystroke.
    m_password = new QLineEdit(update);
    m_password->setObjectName(QStringLiteral("ed_cmp_upd_pwd"));
    m_password->setEchoMode(QLineEdit::Password);
    updateForm->addRow(passwordLabel, m_password);
    return update;
}

QHBoxLayout* TFmComp::buildButtons() {
    auto* save = new QPushButton(QStringLiteral("存檔"), this);
    save->setObjectName(QStringLiteral("BtnSave"));
    connect(save, &QPushButton::clicked, this, &TFmComp::save);
    auto* close = new QPushButton(QStringLiteral("關閉"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    connect(close, &QPushButton::clicked, this, &TFmComp::closePage);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    return buttons;
}

void TFmComp::layOut(QWidget* common, QLabel* remarkLabel, QGroupBox* update,
                     QHBoxLayout* buttons) {
    // Names and common fields on the left; remarks and the update source on the right.
    auto* left = new QVBoxLayout;
    left->addWidget(m_nameTabs);
    left->addWidget(common);
    auto* right = new QVBoxLayout;
    right->addWidget(remarkLabel);
    // The stretch gives spare height to the remarks, while the update box keeps its own.
    right->addWidget(m_remarkTabs, 1);
    right->addWidget(update);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);
}

// Defined here because the header only declares RecordTable, and the unique_ptr needs the complete
// type to delete it.
TFmComp::~TFmComp() = default;

// Entries are separated by ";;". Qt matches files by the last parentheses of an entry, with
// patterns separated by spaces; the earlier ones are only part of the visible name.
QString TFmComp::LogoFilters() {
    return QStringLiteral("All (*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.pcx) (*.bmp *.jpg *.jpeg *.gif "
                          "*.png *.pcx);;Bitmaps (*.bmp) (*.bmp);;JPEG Image File (*.jpg) "
                          "(*.jpg);;JPEG Image File (*.jpg) (*.jpeg);;GIF Image (*.gif) "
                          "(*.gif);;Portable Network Graphics (*.png) (*.png);;PCX Image (*.pcx) "
                          "(*.pcx)");
}

void TFmComp::bindEdit(const QString& field, QLineEdit* edit) {
    connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& text) {
        if (!m_showing)
            setField(field, text);
    });
}

void TFmComp::releaseModel() {
    m_table.reset();
}

// Without a model every control is emptied, so nothing from an earlier row remains on screen. The
// flag is cleared before showPassword, which needs no guard because the password control has no
// handler that stores its text.
void TFmComp::showRow() {
    m_showing = true;
    for (auto it = m_edits.begin(); it != m_edits.end(); ++it)
        it.value()->setText(m_table ? m_table->text(0, it.key()) : QString());
    for (auto it = m_remarks.begin(); it != m_remarks.end(); ++it)
        it.value()->setPlainText(m_table ? m_table->text(0, it.key()) : QString());
    m_showing = false;
    showPassword();
}

void TFmComp::loadModel() {
    releaseModel();
    QSqlDatabase db;
    try {
        db = m_da.database(Da::Connection::System);
    } catch (const Error&) {
        // Leaves m_table null. The controls can still be used, but setField and commitControls
        // then do nothing.
        return; // reported by the data module when it opened
    }
    m_table = std::make_unique<RecordTable>(QStringLiteral("Company"), db);
    QHash<QString, QString> labels;
    // Every bound edit starts with its field name as label; the four inserts below replace those
    // of the fields that have a caption of their own. QHash keeps one value per key, so these must
    // come after the loop.
    for (auto it = m_edits.begin(); it != m_edits.end(); ++it)
        labels.insert(it.key(), it.key());
    labels.insert(QStringLiteral("service_fee_rate"), QStringLiteral("服務費 %"));
    labels.insert(QStringLiteral("service_fee_std"), QStringLiteral("服務費 ＋"));
    labels.insert(QStringLiteral("cmp_ename"), QStringLiteral("公司名稱(英文)"));
    labels.insert(QStringLiteral("cmp_cname"), QStringLiteral("公司名稱(中文)"));
    m_table->setFieldLabels(labels);
    try {
        m_table->load();
    } catch (const Error& e) {
        m_prompter.error(e.message());
        return;
    }
    // The program always uses the first row.
    if (m_table->rowCount() == 0)
        m_table->insertRow(0);
    showRow();
    // Saving reads the row again: the controls follow it.
    connect(m_table.get(), &QAbstractItemModel::modelReset, this, &TFmComp::showRow);
}

void TFmComp::showPassword() {
    // Cleared first, so that a password that cannot be opened shows as empty and also counts as
    // empty. The two then agree, and commitControls does not take the blank field for a change and
    // overwrite the stored value.
    m_shownPassword.clear();
    if (m_table && m_table->rowCount() > 0) {
        try {
            m_shownPassword = m_protection.open(m_table->text(0, kPassword));
        } catch (const Error& e) {
            m_prompter.error(message(QStringLiteral("PasswordError")).arg(e.message()));
        }
    }
    m_password->setText(m_shownPassword);
}

void TFmComp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // setTranslationCode only stores the code, so the tabs follow it when the page is next shown
    // or refreshView is called.
    refreshView();
}

void TFmComp::refreshView() {
    // Case does not matter: "en" hides the Chinese tabs as "EN" does.
    const bool english = m_translationCode.toUpper() == QStringLiteral("EN");
    m_nameTabs->setTabVisible(1, !english);
    m_remarkTabs->setTabVisible(1, !english);
    // Any stored value other than "1", and also a missing model, counts as the web site.
    const bool share = m_table && m_table->text(0, kUpdateKind) == QStringLiteral("1");
    m_http->setChecked(!share);
    m_file->setChecked(share);
}

// The way into the row for edits, remarks, the update source and the sealed password. An equal
// value is not set again, so choosing the source already stored or retyping the same text does not
// touch the model. Without a row the value is dropped.
void TFmComp::setField(const QString& field, const QString& value) {
    if (m_table && m_table->rowCount() > 0 && m_table->text(0, field) != value)
        m_table->setText(0, field, value);
}

void TFmComp::chooseWebUpdates() {
    setField(kUpdateKind, QString());
}

void TFmComp::chooseShareUpdates() {
    setField(kUpdateKind, QStringLiteral("1"));
}

void TFmComp::chooseLogo() {
    const QString path = m_chooseLogo(LogoFilters());
    // An empty path means that nothing was chosen, and the present logo stays.
    if (path.isEmpty())
        return;
    m_edits.value(kLogo)->setText(path); // stored through the edit
}

// Only the password needs this step, since the other controls store their values as they change.
// The base class calls it before looking for unsaved edits, so a password that was typed but not
// yet sealed still raises the question.
void TFmComp::commitControls() {
    if (!m_table || m_table->rowCount() == 0)
        return;
    // Compared in clear text: with "abc" shown, an untouched field seals nothing, while "abcd" is
    // sealed into the row.
    if (m_password->text() != m_shownPassword)
        sealPassword();
}

void TFmComp::sealPassword() {
    try {
        setField(kPassword, m_protection.seal(m_password->text()));
        // Reached only when sealing worked. After an error the old value stays, so the field still
        // differs and the next commitControls tries again.
        m_shownPassword = m_password->text();
    } catch (const Error& e) {
        m_prompter.error(message(QStringLiteral("PasswordError")).arg(e.message()));
    }
}

void TFmComp::save() {
    commitControls();
    // A password an earlier installation stored in clear text is sealed as well.
    if (m_table && m_table->rowCount() > 0) {
        const QString stored = m_table->text(0, kPassword);
        // Runs after commitControls, which deals with a changed password, so this is for a stored
        // one the user left alone. An empty value stays empty rather than being sealed.
        if (!stored.isEmpty() && !ProtectedValue::IsSealed(stored))
            sealPassword();
    }
    saveTable(m_table.get());
}

QList<RecordTable*> TFmComp::boundTables() const {
    // The entry is null when the database could not be opened; the loops of the base class skip
    // it.
    return {m_table.get()};
}

} // namespace trov
