#pragma once

#include "maintenancepage.h"

#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace trov {

// "用戶端設定": the workstation's row of table Sysdb (printers, print mode, the save
// dialog's file type, whether past segments are shown).
class TFmClient : public MaintenancePage {
    Q_OBJECT
public:
    TFmClient(Da& da, Prompter& prompter, QWidget* parent = nullptr);
    ~TFmClient() override;

    // Names of the installed printers; by default Qt's list (CUPS).
    void setPrinterSource(std::function<QStringList()> source) { m_printers = std::move(source); }

    // Fills the printer lists and shows the row; an empty table gets a new row with Sno
    // "1", written only when saved.
    void showWorkstationRow();
    // Takes the controls into the row and writes it.
    void save();

    QComboBox* localPrinter() const { return m_local; }
    QComboBox* faxPrinter() const { return m_fax; }
    QRadioButton* previewButton() const { return m_preview; }
    QRadioButton* directButton() const { return m_direct; }
    QComboBox* fileTypeList() const { return m_fileExt; }
    QCheckBox* pastBox() const { return m_past; }
    RecordTable* table() const { return m_table.get(); }

protected:
    QList<RecordTable*> boundTables() const override;
    void commitControls() override;
    void showEvent(QShowEvent* event) override;

private:
    void loadModel();
    void showRow();

    std::unique_ptr<RecordTable> m_table;
    std::function<QStringList()> m_printers;
    QComboBox* m_local = nullptr;
    QComboBox* m_fax = nullptr;
    QRadioButton* m_preview = nullptr;
    QRadioButton* m_direct = nullptr;
    QComboBox* m_fileExt = nullptr;
    QCheckBox* m_past = nullptr;
    bool m_showing = false;
};

} // namespace trov
