// The itinerary editor's editing page: the document shown in it, the scripts run in it,
// formatting and the font boxes that follow the caret.
#include "tfmhtmledit.h"

#include "tfmhtmledit_p.h"

#include "base/companylogo.h"
#include "base/prompter.h"
#include "editor/documentfonts.h"
#include "editor/itinerarysession.h"
#include "editor/pagescripts.h"
#include "platform/ui/editorpage.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFontDatabase>
#include <QPointer>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>
#include <optional>

namespace trov {

using htmledit::MessageOr;
using htmledit::RunAfterEngineCallback;

QWebEnginePage* TFmHtmlEdit::page() const {
    return m_page;
}

// Starts the load and returns; everything that needs a live page waits for loadFinished. If the
// resource cannot be opened, html stays empty and an empty page is loaded, so the handler still
// runs.
void TFmHtmlEdit::loadDefaultPage() {
    QFile resource(QStringLiteral(":/editor/default.htm"));
    QString html;
    if (resource.open(QIODevice::ReadOnly))
        html = QString::fromUtf8(resource.readAll());
    allowLocalFiles();
    // Connected before setHtml() so the end of the load cannot be missed. The signal comes again
    // with any later load, and m_pageLoaded lets the body run only the first time. The success
    // flag is ignored.
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool) {
        if (m_pageLoaded)
            return;
        m_pageLoaded = true;
        // The web view passes keyboard and mouse input to its focus proxy, so an event filter on
        // the view itself would miss it.
        if (QWidget* input = m_view->focusProxy())
            input->installEventFilter(this);
        Q_EMIT pageLoaded();
        // A document that came too early was parked by showDocument(). Since m_pageLoaded is
        // already true, this call shows it instead of parking it again.
        if (m_hasPendingDocument) {
            m_hasPendingDocument = false;
            showDocument(m_pendingDocument);
        }
    });
    // Relative addresses in templates (the logo) are looked up in the program folder.
    m_page->setHtml(html, QUrl::fromLocalFile(m_workspace.programFolder()));
}

// Tells the interceptor which local files the page may load: the program folder and, if a usable
// logo was found, that one file. Runs before the first load and again before each document,
// replacing the earlier lists. A closed company table counts as having no logo name.
void TFmHtmlEdit::allowLocalFiles() {
    m_interceptor->setAllowedFolders({m_workspace.programFolder()});
    Dataset& company = m_workspace.da().tbComp;
    const CompanyLogo logo = FindCompanyLogo(
        company.isOpen() ? company.fieldText(QStringLiteral("cmp_logo")) : QString(),
        m_workspace.programFolder());
    m_interceptor->setAllowedFiles(logo.file.isEmpty() ? QStringList() : QStringList{logo.file});
    // The agent hears of an unusable logo when an itinerary is shown, once, not at every
    // composition.
    static QString warnedOf;
    const QString problem = logo.warning();
    // The call from loadDefaultPage() comes before the page is loaded and so stays silent. The
    // static text is shared by all editor windows and holds only the last problem: problems A, A,
    // B, A give three warnings.
    if (!m_pageLoaded || problem.isEmpty() || problem == warnedOf)
        return;
    warnedOf = problem;
    const char* key = logo.problem == CompanyLogo::Problem::TooLarge     ? "LogoTooLarge"
                      : logo.problem == CompanyLogo::Problem::Unreadable ? "LogoUnreadable"
                                                                         : "LogoNotRegular";
    QString text = m_workspace.language()
                       .message(QLatin1String(key))
                       .arg(QDir::toNativeSeparators(logo.unusable));
    // Only this message takes a second value, the limit in whole mebibytes.
    if (logo.problem == CompanyLogo::Problem::TooLarge)
        text = text.arg(CompanyLogo::kSizeLimit / (1024 * 1024));
    m_workspace.prompter().warning(text);
}

void TFmHtmlEdit::runScript(const QString& script,
                            const std::function<void(const QVariant&)>& done) {
    // ApplicationWorld shares the DOM with the page but keeps its JavaScript variables apart from
    // the page's own. The result arrives later through the callback; a missing callback is
    // replaced by one that does nothing.
    m_page->runJavaScript(
        script, QWebEngineScript::ApplicationWorld, done ? done : [](const QVariant&) {});
}

// Returns before the page has carried out the command. The answer comes to the lambda, which holds
// a QPointer because the window may be gone by then; on success the font boxes are read anew from
// the caret.
void TFmHtmlEdit::execEditorCommand(const QString& name, const QString& value) {
    QPointer<TFmHtmlEdit> self(this);
    runScript(EditorCommandScript(name, value), [self, name](const QVariant& accepted) {
        if (!self)
            return;
        // A script that fails yields an invalid variant, which converts to false and so also
        // counts as a refusal.
        if (!accepted.toBool()) {
            // Shown outside the engine's callback, as the application shows errors.
            RunAfterEngineCallback(self.data(), [self, name] {
                if (self)
                    self->m_workspace.prompter().error(
                        self->m_workspace.errorPrefix() + QStringLiteral(": ") +
                        MessageOr(self->m_workspace, "EditCommandRefused",
                                  "The itinerary refused the formatting command "
                                  "\"%1\".")
                            .arg(name));
            });
            return;
        }
        self->followCaret();
    });
    // The click on a button or list took the focus from the page; without this the agent's next
    // keystrokes would not reach the document.
    m_view->setFocus();
}

void TFmHtmlEdit::setFontFamily(int index) {
    execEditorCommand(QStringLiteral("FontName"), m_fontName->itemText(index));
}

void TFmHtmlEdit::setFontSize(int index) {
    // The document's seven font sizes follow the list: "8" is 1, "36" is 7.
    execEditorCommand(QStringLiteral("FontSize"), QString::number(index + 1));
}

// Gives the form the colour commands take, pure red becoming "#FF0000". A cancelled dialog yields
// an invalid colour and so an empty string, on which the callers do nothing.
QString TFmHtmlEdit::chooseColour() {
    const QColor colour = QColorDialog::getColor(Qt::black, window());
    return colour.isValid() ? colour.name(QColor::HexRgb).toUpper() : QString();
}

void TFmHtmlEdit::chooseTextColour() {
    const QString colour = chooseColour();
    if (!colour.isEmpty())
        execEditorCommand(QStringLiteral("ForeColor"), colour);
}

void TFmHtmlEdit::chooseBackgroundColour() {
    const QString colour = chooseColour();
    if (!colour.isEmpty())
        execEditorCommand(QStringLiteral("BackColor"), colour);
}

void TFmHtmlEdit::insertLineBreak() {
    execEditorCommand(QStringLiteral("insertHTML"), QStringLiteral("<br>"));
}

// Puts the templates' families above a separator and the other installed ones below it. A family
// already listed above is skipped whatever its case. Signals are blocked so that filling the box
// does not look like a choice by the agent.
void TFmHtmlEdit::fillFontList() {
    const QStringList first = TemplateFontFamilies(m_workspace.da().tbTemplate);
    const QSignalBlocker blocker(m_fontName);
    m_fontName->clear();
    m_fontName->addItems(first);
    m_fontName->insertSeparator(m_fontName->count());
    for (const QString& family : QFontDatabase::families())
        if (!first.contains(family, Qt::CaseInsensitive))
            m_fontName->addItem(family);
    m_fontName->setCurrentIndex(0);
}

// Asks the page for the font at the caret and passes it to the boxes. An answer that is not a pair
// of family and pixel size leaves them as they are, but fontsFollowed is still emitted; before the
// page is loaded nothing is.
void TFmHtmlEdit::followCaret() {
    if (!m_pageLoaded)
        return;
    QPointer<TFmHtmlEdit> self(this);
    runScript(CaretFontScript(), [self](const QVariant& font) {
        if (!self)
            return;
        const QVariantList parts = font.toList();
        if (parts.size() == 2)
            self->showCaretFont(parts[0].toString(), parts[1].toDouble());
        Q_EMIT self->fontsFollowed();
    });
}

// Only the first family of the caret's list is shown. The blockers matter: a change of index made
// here must not come back as a formatting command and alter the document.
void TFmHtmlEdit::showCaretFont(const QString& familyValue, double pixels) {
    const QStringList families = FontFamiliesOf(familyValue);
    if (!families.isEmpty()) {
        const QSignalBlocker blocker(m_fontName);
        // MatchFixedString ignores case, so "arial" finds an entry "Arial" instead of adding a
        // second one.
        int index = m_fontName->findText(families.first(), Qt::MatchFixedString);
        if (index < 0) {
            // A family only this document uses joins those of the templates.
            m_fontName->insertItem(0, families.first());
            index = 0;
        }
        m_fontName->setCurrentIndex(index);
    }
    if (pixels > 0) {
        const QSignalBlocker blocker(m_fontSize);
        m_fontSize->setCurrentIndex(NearestFontSizeEntry(DocumentFontSizes(), pixels));
    }
}

// Before the page is loaded the document is only kept, a later one replacing an earlier one; the
// load handler then shows the last. After that it counts as composed only once the script has
// answered.
void TFmHtmlEdit::showDocument(const ComposedDocument& document) {
    if (!m_pageLoaded) {
        m_pendingDocument = document;
        m_hasPendingDocument = true;
        return;
    }
    allowLocalFiles(); // the logo may have changed since the last composition
    runScript(ShowDocumentScript(document), [this](const QVariant&) {
        m_hasComposedDocument = true;
        Q_EMIT documentComposed();
    });
}

void TFmHtmlEdit::showNoBooking() {
    const QString notice = MessageOr(m_workspace, "NoBookingLoaded", "No booking is loaded.");
    m_hasComposedDocument = false;
    // Without this the load handler would still show a document parked for a booking that is no
    // longer loaded.
    m_hasPendingDocument = false;
    if (!m_pageLoaded)
        return; // the page comes up empty
    runScript(NoBookingScript(notice), [this](const QVariant&) { Q_EMIT documentComposed(); });
}

// Turns the page's asynchronous answer into a plain return value by running a nested event loop
// until the callback or the time limit ends it.
bool TFmHtmlEdit::isDocumentEdited() {
    if (!m_hasComposedDocument)
        return false;
    // The answer may come after this returns (a page that hangs): it goes to shared state.
    auto answer = std::make_shared<std::optional<bool>>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    runScript(DocumentEditedScript(), [answer, waiting](const QVariant& value) {
        *answer = value.toBool();
        if (waiting)
            waiting->quit();
    });
    // If the answer is already there, quit() came before the loop ran and had no effect; entering
    // the loop now would wait out the full ten seconds.
    if (!answer->has_value()) {
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        // User input is held back until the loop ends, so the agent cannot go on typing while the
        // question is open.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // A document that does not answer is taken as edited, so the agent is asked.
    return answer->value_or(true);
}

// True means the document may be replaced: either nothing was edited or the agent agreed to lose
// the edits.
bool TFmHtmlEdit::confirmDiscardEdits() {
    if (!isDocumentEdited())
        return true;
    QString question = m_workspace.language().message(QStringLiteral("DiscardEdits"));
    if (question.isEmpty())
        question = QStringLiteral("The itinerary has been edited. Discard the changes?\r\n"
                                  "(No keeps the edited itinerary.)");
    return m_workspace.prompter().askYesNo(question);
}

} // namespace trov
