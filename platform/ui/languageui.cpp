#include "languageui.h"

#include "platform/languagetexts.h"
#include "radiogroup.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTranslator>

#include <optional>

namespace trov {
namespace {

const char* const kWindowProperty = "trovLanguageWindow";
const char* const kItemListProperty = "trovLanguageItems";
const char* const kDataTextProperty = "trovLanguageData";

bool IsLanguageWindow(const QObject* object) {
    return object->property(kWindowProperty).toBool();
}

// A widget that is a page of a tab widget, with that tab widget.
QTabWidget* TabWidgetOfPage(const QWidget* page) {
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

// A button's text changes its shortcut to the text's mnemonic (none without "&"): a key
// given to the button on its own, such as Ctrl+S, stays through every caption.
void SetButtonText(QAbstractButton* button, const QString& text) {
    const QKeySequence shortcut = button->shortcut();
    const bool ownShortcut = shortcut != QKeySequence::mnemonic(button->text());
    button->setText(text);
    if (ownShortcut && QKeySequence::mnemonic(text).isEmpty())
        button->setShortcut(shortcut);
}

class WidgetComponent : public TextComponent {
public:
    WidgetComponent(QObject* object, ComponentKind kind) : m_object(object), m_kind(kind) {}
    QString name() const override { return m_object->objectName(); }
    ComponentKind kind() const override { return m_kind; }

    QString caption() const override {
        if (auto* action = qobject_cast<QAction*>(m_object))
            return action->text();
        if (auto* group = qobject_cast<QGroupBox*>(m_object))
            return group->title();
        if (auto* button = qobject_cast<QAbstractButton*>(m_object))
            return button->text();
        if (auto* label = qobject_cast<QLabel*>(m_object))
            return label->text();
        if (auto* menu = qobject_cast<QMenu*>(m_object))
            return menu->title();
        if (auto* page = qobject_cast<QWidget*>(m_object))
            if (QTabWidget* tabs = TabWidgetOfPage(page))
                return tabs->tabText(tabs->indexOf(page));
        return {};
    }

    void setCaption(const QString& caption) override {
        if (auto* action = qobject_cast<QAction*>(m_object)) {
            action->setText(caption);
        } else if (auto* group = qobject_cast<QGroupBox*>(m_object)) {
            group->setTitle(caption);
        } else if (auto* button = qobject_cast<QAbstractButton*>(m_object)) {
            SetButtonText(button, caption);
            if (m_kind == ComponentKind::ToolButton)
                button->setToolTip(caption);
        } else if (auto* label = qobject_cast<QLabel*>(m_object)) {
            label->setText(caption);
        } else if (auto* menu = qobject_cast<QMenu*>(m_object)) {
            menu->setTitle(caption);
        } else if (auto* page = qobject_cast<QWidget*>(m_object)) {
            if (QTabWidget* tabs = TabWidgetOfPage(page))
                tabs->setTabText(tabs->indexOf(page), caption);
        }
    }

    QStringList items() const override {
        if (auto* group = qobject_cast<RadioGroup*>(m_object))
            return group->items();
        if (auto* combo = qobject_cast<QComboBox*>(m_object)) {
            QStringList texts;
            for (int i = 0; i < combo->count(); ++i)
                texts.append(combo->itemText(i));
            return texts;
        }
        if (auto* grid = qobject_cast<QTableView*>(m_object)) {
            QStringList titles;
            if (const QAbstractItemModel* model = grid->model())
                for (int c = 0; c < model->columnCount(); ++c)
                    titles.append(model->headerData(c, Qt::Horizontal).toString());
            return titles;
        }
        return {};
    }

    void setItems(const QStringList& items) override {
        if (auto* group = qobject_cast<RadioGroup*>(m_object)) {
            group->setItems(items);
        } else if (auto* combo = qobject_cast<QComboBox*>(m_object)) {
            if (items.size() == combo->count()) { // the same items in other words: data kept
                for (int i = 0; i < combo->count(); ++i)
                    combo->setItemText(i, items[i]);
                return;
            }
            const int chosen = combo->currentIndex();
            combo->clear();
            combo->addItems(items);
            combo->setCurrentIndex(chosen < combo->count() ? chosen : -1);
        } else if (auto* grid = qobject_cast<QTableView*>(m_object)) {
            if (QAbstractItemModel* model = grid->model())
                for (int c = 0; c < model->columnCount() && c < items.size(); ++c)
                    model->setHeaderData(c, Qt::Horizontal, items[c]);
        }
    }

private:
    QObject* m_object;
    ComponentKind m_kind;
};

// The kind a named object takes part as, or nothing.
std::optional<ComponentKind> KindOf(QObject* object) {
    if (object->property(kDataTextProperty).toBool())
        return std::nullopt;
    if (qobject_cast<QAction*>(object))
        return ComponentKind::Captioned;
    if (qobject_cast<RadioGroup*>(object))
        return ComponentKind::RadioGroup;
    if (qobject_cast<QGroupBox*>(object) || qobject_cast<QRadioButton*>(object) ||
        qobject_cast<QCheckBox*>(object) || qobject_cast<QMenu*>(object))
        return ComponentKind::Captioned;
    if (qobject_cast<QToolButton*>(object))
        return ComponentKind::ToolButton;
    if (qobject_cast<QPushButton*>(object))
        return ComponentKind::Button;
    if (qobject_cast<QLabel*>(object))
        return ComponentKind::Label;
    if (qobject_cast<QComboBox*>(object))
        return object->property(kItemListProperty).toBool() ? std::optional(ComponentKind::ItemList)
                                                            : std::nullopt;
    if (qobject_cast<QTableView*>(object))
        return ComponentKind::Grid;
    if (auto* widget = qobject_cast<QWidget*>(object); widget && TabWidgetOfPage(widget))
        return ComponentKind::Captioned;
    return std::nullopt;
}

void CollectComponents(QObject* parent, std::vector<std::unique_ptr<TextComponent>>& out) {
    for (QObject* child : parent->children()) {
        if (IsLanguageWindow(child))
            continue; // a docked window keeps its own components
        const QString name = child->objectName();
        if (!name.isEmpty() && !name.startsWith(QStringLiteral("qt_")))
            if (const auto kind = KindOf(child))
                out.push_back(std::make_unique<WidgetComponent>(child, *kind));
        // The buttons of a radio group are its items, not components.
        if (!qobject_cast<RadioGroup*>(child))
            CollectComponents(child, out);
    }
}

class WidgetWindow : public TextWindow {
public:
    explicit WidgetWindow(QWidget* form) : m_form(form) {}
    QString componentName() const override { return m_form->objectName(); }
    QString title() const override { return m_form->windowTitle(); }
    void setTitle(const QString& title) override { m_form->setWindowTitle(title); }
    std::vector<std::unique_ptr<TextComponent>> components() const override {
        std::vector<std::unique_ptr<TextComponent>> out;
        CollectComponents(m_form, out);
        return out;
    }

private:
    QWidget* m_form;
};

} // namespace

void MarkAsLanguageWindow(QWidget* form) {
    form->setProperty(kWindowProperty, true);
}

void MarkAsItemList(QComboBox* combo) {
    combo->setProperty(kItemListProperty, true);
}

void MarkAsDataText(QObject* object) {
    object->setProperty(kDataTextProperty, true);
}

// Texts of Qt's print dialog that Debian's Traditional Chinese translation of Qt leaves in
// English; asked after Qt's own translations, so these never replace one of them.
class TraditionalChineseSupplement : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(context);
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        static const QHash<QByteArray, QString> texts = {
            {"Double Sided Printing", QStringLiteral("雙面列印")},
            {"Long side binding", QStringLiteral("長邊裝訂")},
            {"Short side binding", QStringLiteral("短邊裝訂")},
            {"Off", QStringLiteral("關閉")},
        };
        return texts.value(QByteArray(sourceText));
    }
};

QString QtLocaleOfLanguage(const QString& languageCode) {
    const QString code = languageCode.toUpper();
    if (code == QStringLiteral("CT"))
        return QStringLiteral("zh_TW");
    if (code == QStringLiteral("CS"))
        return QStringLiteral("zh_CN");
    return {};
}

bool LoadQtTranslations(const QString& languageCode) {
    static std::vector<std::unique_ptr<QTranslator>> installed;
    for (const auto& translator : installed)
        QCoreApplication::removeTranslator(translator.get());
    installed.clear();
    const QString locale = QtLocaleOfLanguage(languageCode);
    if (locale.isEmpty())
        return false;
    if (locale == QStringLiteral("zh_TW")) {
        auto supplement = std::make_unique<TraditionalChineseSupplement>();
        if (QCoreApplication::installTranslator(supplement.get()))
            installed.push_back(std::move(supplement));
    }
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool found = false;
    for (const char* module : {"qtbase", "qtwebengine"}) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QString::fromLatin1(module) + QLatin1Char('_') + locale, folder) &&
            QCoreApplication::installTranslator(translator.get())) {
            installed.push_back(std::move(translator));
            found = true;
        }
    }
    return found;
}

void ApplyLanguage(QWidget* form, const IniFile& languageFile) {
    WidgetWindow window(form);
    ApplyLanguageSection(languageFile, window);
}

void SaveLanguage(QWidget* form, IniFile& languageFile,
                  const QList<QPair<QString, QString>>& extraKeys) {
    const WidgetWindow window(form);
    WriteLanguageSection(languageFile, window, extraKeys);
}

} // namespace trov
