#pragma once

#include "maintenancepage.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QTabWidget;
class QToolButton;
class QWebEnginePage;
class QWebEngineUrlRequestInterceptor;
class QWebEngineView;

namespace trov {

class EditingMenu;

class BandSourceEditor;

// "行程表樣板編輯": the templates of the language database. The top panel edits the
// template row; one tab per band holds its source (a code editor) and its visual editor
// (an editable page whose own scripts never run and which loads nothing from outside;
// the program edits it through scripts in its isolated world).
class TFmTemplate : public MaintenancePage {
    Q_OBJECT
public:
    // itineraryLanguage: "e" or "c", the language of the placeholder descriptions.
    TFmTemplate(Da& da, Prompter& prompter, const QString& itineraryLanguage,
                QWidget* parent = nullptr);
    ~TFmTemplate() override;

    // The band dialog of a new row: the bands chosen, or nothing when cancelled. By
    // default the modal TFmBand.
    using BandChooser = std::function<std::optional<QString>()>;
    void setBandChooser(BandChooser chooser) { m_chooseBands = std::move(chooser); }
    // The colour dialog: "#RRGGBB" or empty when cancelled.
    void setColourChooser(std::function<QString()> chooser) { m_chooseColour = std::move(chooser); }

    // Gives a dialog the window creates (the band dialog) its interface texts.
    void setDialogLanguage(std::function<void(QWidget*)> apply) {
        m_dialogLanguage = std::move(apply);
    }

    static const QStringList& BandNames();

    // Moves to a row of table Template and loads its bands.
    void showRow(int row);
    int currentRow() const { return m_row; }
    void insertRow();

    // Fills every band's source view from the row shown, then its visual editor.
    void loadBands();
    void showBandsVisually();
    // Copies every visual editor's body into its memo, then calls done.
    void takeBandsFromVisual(std::function<void()> done = {});
    // Shows the tabs of the row's bands and the view (visual or source) chosen.
    void arrangeBandTabs();
    bool isVisualMode() const;

    // The band whose tab is shown takes the formatting commands.
    void followCurrentBand(int tabIndex);
    // Formatting of the visual editor: font, size, a named editing command ("Bold",
    // "Undo", ...), colours from the colour dialog, a line break.
    void applyFontName(int index);
    void applyFontSize(int index);
    void runEditingCommand(const QString& command);
    void chooseTextColour();
    void chooseBackgroundColour();
    void insertLineBreak();
    // Inserts the code of an item of the placeholder list at the cursor of the band shown.
    void insertPlaceholder(int index);
    // HTML or TEXT from the type list into the row; the view follows.
    void storeTemplateType();
    // Switches between the visual editors and the source views.
    void toggleSourceView();
    // Stores the bands and posts the row; done runs when that has happened (in visual
    // view the bands are read from the pages first).
    void save(std::function<void(bool saved)> done = {});
    // Makes the row shown the workstation's default template (Sysdb.ctmpdef).
    void makeDefaultTemplate();

    RecordTable* table() const { return m_table.get(); }
    QTabWidget* bandTabs() const { return m_tabs; }
    BandSourceEditor* memo(const QString& band) const;
    QWebEngineView* visual(const QString& band) const;
    QWebEnginePage* currentBandDocument() const;
    QComboBox* paramsList() const { return m_params; }
    QComboBox* typeList() const { return m_type; }
    QToolButton* sourceButton() const { return m_source; }
    QList<QWidget*> formattingControls() const { return m_formatting; }
    // Whether every visual editor has loaded its page (they load when the window is
    // first shown).
    bool isReady() const;
    // Runs script in the visual editor of band (isolated world); done gets its result.
    void runInBand(const QString& band, const QString& script,
                   std::function<void(const QVariant&)> done = {});

Q_SIGNALS:
    void ready();

protected:
    QList<RecordTable*> boundTables() const override;
    // The bands go into the row (from the pages first in visual view).
    void commitControls() override;
    void showEvent(QShowEvent* event) override;

private:
    struct Band;
    class TemplateRows;
    // The top panel on the template row: navigator, fields, buttons, then their places.
    void buildTopPanel(QWidget* panel);
    void buildNumberAndName(QWidget* panel);
    void buildKindTypeAndLanguage(QWidget* panel);
    void buildHideAndFontSize(QWidget* panel);
    QHBoxLayout* buildRowButtons(QWidget* panel);
    void layOutTopPanel(QGridLayout* grid, QWidget* navigator, QHBoxLayout* buttons);
    void buildToolBar(QWidget* bar);
    void buildBands();
    void fillParams(const QString& itineraryLanguage);
    void loadModel();
    void showFields();
    void setField(const QString& field, const QString& value);
    void execCommand(const QString& name, const QString& value = {}, bool selectInserted = false);
    void loadBandPages();
    void bandPageLoaded(Band& band);
    int tabOf(const Band& band) const;

    std::unique_ptr<RecordTable> m_table;
    int m_row = -1;
    bool m_sourceView = false; // the source views instead of the visual editors
    bool m_showing = false;
    bool m_pagesRequested = false;
    std::vector<std::unique_ptr<Band>> m_bands;
    Band* m_currentBand = nullptr;
    QWebEngineUrlRequestInterceptor* m_interceptor = nullptr; // every band page's
    EditingMenu* m_editingMenu = nullptr;                     // the bands' context menu

    QLineEdit* m_sno = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_kind = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_lang = nullptr;
    QCheckBox* m_hide = nullptr;
    QComboBox* m_font = nullptr;
    QToolButton* m_source = nullptr;
    QComboBox* m_fontName = nullptr;
    QComboBox* m_fontSize = nullptr;
    QComboBox* m_params = nullptr;
    QList<QWidget*> m_formatting;
    QTabWidget* m_tabs = nullptr;

    BandChooser m_chooseBands;
    std::function<void(QWidget*)> m_dialogLanguage;
    std::function<QString()> m_chooseColour;
};

} // namespace trov
