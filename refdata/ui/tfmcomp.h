#pragma once

#include "maintenancepage.h"
#include "platform/protectedvalue.h"

#include <QHash>

#include <functional>
#include <memory>

class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;

namespace trov {

// "公司基本資料設定": the agency's row of table Company (names, addresses, contacts,
// logo, service fee, itinerary footer remarks) and where program updates come from. The
// share password is shown masked and stored sealed (ProtectedValue).
class TFmComp : public MaintenancePage {
    Q_OBJECT
public:
    TFmComp(Da& da, Prompter& prompter, ProtectedValue protection = ProtectedValue(),
            QWidget* parent = nullptr);
    ~TFmComp() override;

    // The picture dialog of the logo button; returns the chosen path or an empty text.
    // By default Qt's file dialog with the picture filters.
    using LogoChooser = std::function<QString(const QString& filters)>;
    void setLogoChooser(LogoChooser chooser) { m_chooseLogo = std::move(chooser); }
    static QString LogoFilters();

    void setTranslationCode(const QString& code) { m_translationCode = code; }

    // Hides the Chinese tabs for translation "EN" and checks the update source stored.
    void refreshView();
    // Where updates come from: the web site (cmp_upd_kind empty) or a share ("1").
    void chooseWebUpdates();
    void chooseShareUpdates();
    // The picture dialog; the path chosen goes into the logo field.
    void chooseLogo();
    // Seals a changed (or an earlier clear-text) password and writes the row.
    void save();

    QLineEdit* edit(const QString& field) const { return m_edits.value(field); }
    QPlainTextEdit* remark(const QString& field) const { return m_remarks.value(field); }
    QLineEdit* passwordEdit() const { return m_password; }
    QTabWidget* nameTabs() const { return m_nameTabs; }
    QTabWidget* remarkTabs() const { return m_remarkTabs; }
    QRadioButton* httpButton() const { return m_http; }
    QRadioButton* fileButton() const { return m_file; }
    RecordTable* table() const { return m_table.get(); }

protected:
    QList<RecordTable*> boundTables() const override;
    void commitControls() override;
    void showEvent(QShowEvent* event) override;

private:
    struct FieldRow;
    // The window's parts, each made with its controls.
    void buildNameTabs();
    QWidget* buildCommonFields();
    void addLogoRow(QWidget* page, QFormLayout* form);
    void addServiceFeeRow(QWidget* page, QFormLayout* form);
    QLabel* buildRemarks();
    QGroupBox* buildUpdateSource();
    QHBoxLayout* buildButtons();
    void layOut(QWidget* common, QLabel* remarkLabel, QGroupBox* update, QHBoxLayout* buttons);
    // A labelled edit per field, bound to it.
    void addFieldRows(QWidget* page, QFormLayout* form, const QList<FieldRow>& rows);
    // The edit of field, bound to it.
    QLineEdit* newFieldEdit(QWidget* parent, const QString& field);

    void loadModel();
    void releaseModel();
    void setField(const QString& field, const QString& value);
    void showPassword();
    void showRow();
    // What is typed into edit goes into field of the row.
    void bindEdit(const QString& field, QLineEdit* edit);
    void sealPassword();

    ProtectedValue m_protection;
    std::unique_ptr<RecordTable> m_table;
    bool m_showing = false; // controls are being filled from the row
    QHash<QString, QLineEdit*> m_edits;
    QHash<QString, QPlainTextEdit*> m_remarks;
    QLineEdit* m_password = nullptr;
    QString m_shownPassword; // the clear value shown, to notice a change
    QTabWidget* m_nameTabs = nullptr;
    QTabWidget* m_remarkTabs = nullptr;
    QRadioButton* m_http = nullptr;
    QRadioButton* m_file = nullptr;
    QString m_translationCode;
    LogoChooser m_chooseLogo;
};

} // namespace trov
