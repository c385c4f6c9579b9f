// The booking on screen in the itinerary editor: the template menu and composing, the
// import and the passenger tree, command mode and the trip check's findings.
#include "tfmhtmledit.h"

#include "changespanel.h"
#include "tfmhtmledit_p.h"

#include "base/prompter.h"
#include "bookingimport/ui/tfmpno.h"
#include "compose/ui/tfmetisetup.h"
#include "editor/bookingcheck.h"
#include "editor/itinerarysession.h"
#include "editor/passengertreemodel.h"
#include "editor/templatemenu.h"
#include "itinerarycheck/ui/tripcheckpanel.h"
#include "platform/settings.h"
#include "platform/ui/languageui.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeView>

namespace trov {

using htmledit::EscapeMnemonic;
using htmledit::MessageOr;

namespace {

// Marks the template entries of the menus, which are refilled.
const char* const kTemplateEntry = "trovTemplateEntry";

} // namespace

void TFmHtmlEdit::fillTemplateMenu() {
    for (QMenu* menu : {m_popup, m_menuOther}) {
        for (QAction* action : menu->actions()) {
            if (action->property(kTemplateEntry).toBool()) {
                menu->removeAction(action);
                delete action;
            }
        }
    }
    if (!m_workspace.da().tbTemplate.isOpen())
        return;
    for (const TemplateMenuEntry& entry : ItineraryTemplateEntries(m_workspace.da().tbTemplate)) {
        QMenu* menu = entry.otherTemplates ? m_menuOther : m_popup;
        auto* action = new QAction(EscapeMnemonic(entry.caption), menu);
        action->setProperty(kTemplateEntry, true);
        action->setData(entry.number);
        connect(action, &QAction::triggered, this,
                [this, action] { chooseTemplate(action->data().toString()); });
        if (entry.otherTemplates)
            m_menuOther->addAction(action);
        else
            m_popup->insertAction(m_separator, action);
    }
    fillFontList();
}

void TFmHtmlEdit::chooseTemplate(const QString& sno) {
    if (!confirmDiscardEdits())
        return;
    selectTemplate(sno);
    composeItinerary();
}

void TFmHtmlEdit::selectTemplate(const QString& sno) {
    const QString name = m_workspace.selectTemplate(sno);
    // The number of the template really loaded (an unknown one keeps the one in use).
    m_captionTemplate = {m_workspace.state().currentTemplate, name};
    showTemplateInCaption();
}

void TFmHtmlEdit::languageApplied() {
    showTemplateInCaption();
    const LanguageFile& language = m_workspace.language();
    const QString fontName = language.message(QStringLiteral("FontNameHint"));
    const QString fontSize = language.message(QStringLiteral("FontSizeHint"));
    if (!fontName.isEmpty())
        m_fontName->setToolTip(fontName);
    if (!fontSize.isEmpty())
        m_fontSize->setToolTip(fontSize);
}

void TFmHtmlEdit::showTemplateInCaption() {
    if (!m_captionTemplate.first.isEmpty())
        setWindowTitle(DocumentAssembly::CaptionWithTemplate(windowTitle(), m_captionTemplate.first,
                                                             m_captionTemplate.second));
}

void TFmHtmlEdit::composeItinerary() {
    const bool debug = m_debugMode && m_debugMode();
    showDocument(m_workspace.compose(m_split->isChecked(), debug));
}

void TFmHtmlEdit::recompose() {
    if (m_workspace.tree().isEmpty()) {
        // Nothing to compose from: the agent learns why, and what to do without a host.
        QString text = m_workspace.errorPrefix() + QStringLiteral(": ") +
                       MessageOr(m_workspace, "NoBookingLoaded", "No booking is loaded.");
        if (!m_workspace.host().hasStructuredQuery())
            text += QStringLiteral("\r\n") +
                    MessageOr(m_workspace, "NoHostConnected",
                              "no host is connected: set one up under Host connection…");
        m_workspace.prompter().error(text);
        return;
    }
    if (!confirmDiscardEdits())
        return;
    composeItinerary();
}

void TFmHtmlEdit::editPrintFields() {
    if (m_etiSetup->exec() != QDialog::Accepted)
        return;
    // The print fields are stored; an edited document may stay until the next composing.
    if (!confirmDiscardEdits())
        return;
    // Reloading the template applies the changed print fields.
    selectTemplate(m_workspace.state().currentTemplate);
    composeItinerary();
}

void TFmHtmlEdit::importByRecordLocator() {
    TFmPno dialog(this);
    ApplyLanguage(&dialog, m_language());
    dialog.setRecordLocator(m_workspace.state().currentRecordLocator);
    if (dialog.exec() != QDialog::Accepted || !confirmDiscardEdits())
        return;
    // A booking that could not be read has been reported; composing would only show an
    // empty itinerary as if it were the booking's.
    if (importBooking(dialog.chosenRecordLocator()))
        composeItinerary();
}

bool TFmHtmlEdit::importBooking(const QString& recordLocator) {
    {
        const QSignalBlocker boxBlocker(m_selectAll);
        m_selectAll->setChecked(false);
    }
    m_passengers->beginRebuild();
    bool read = false;
    {
        const auto rebuilt = qScopeGuard([this] { m_passengers->endRebuild(); });
        read = m_workspace.importBooking(recordLocator).bookingRead;
    }
    refreshTree();
    runTripCheck();
    m_changesPanel->showChanges(
        m_workspace.state().SinceDelivery, m_workspace.settings().languageCode(),
        [this](const QString& key) { return m_workspace.language().message(key); });
    // The booking on screen before is gone: the document must not look as if it were read.
    if (!read)
        showNoBooking();
    return read;
}

void TFmHtmlEdit::refreshTree() {
    m_passengers->reload();
    m_tree->expandAll();
    showSelectAll();
    // The first passenger is selected (and the tree focused) only when he has tickets.
    const QModelIndex first = m_passengers->indexOf(0);
    if (first.isValid() && m_passengers->rowCount(first) > 0) {
        m_tree->setCurrentIndex(first);
        m_tree->setFocus();
    } else {
        m_tree->setCurrentIndex(QModelIndex());
    }
}

void TFmHtmlEdit::showSelectAll() {
    const QSignalBlocker blocker(m_selectAll);
    m_selectAll->setChecked(m_workspace.tree().selectAll());
}

void TFmHtmlEdit::selectAllPassengers(bool checked) {
    m_passengers->setSelectAll(checked);
}

void TFmHtmlEdit::runCommandBox() {
    // A schedule itinerary replaces the document.
    if (!confirmDiscardEdits())
        return;
    const QString command = m_cmd->currentText();
    m_cmd->insertItem(0, command); // the history keeps every run, repeats included
    m_cmd->setCurrentIndex(0);
    if (m_commandRunner)
        m_commandRunner(command);
    else
        runTerminalCommand(command);
    reportErrors([this] { m_workspace.rememberCommandPages(m_pageNum->value()); });
}

void TFmHtmlEdit::runTerminalCommand(const QString& text) {
    const bool debug = m_debugMode && m_debugMode();
    m_passengers->beginRebuild();
    const auto rebuilt = qScopeGuard([this] { m_passengers->endRebuild(); });
    const TerminalCommandMode::Result result =
        m_workspace.runCommand(text, m_pageNum->value(), m_split->isChecked(), debug);
    m_passengers->endRebuild();
    m_mmCmd->setPlainText(result.lastReply);
    if (!result.composed) {
        m_tree->expandAll();
        return; // the previous document and tree stay
    }
    refreshTree();
    CheckRequest schedule;
    schedule.scheduleOnly = true;
    runTripCheck(schedule);
    showDocument(result.document);
}

void TFmHtmlEdit::runTripCheck(const CheckRequest& request) {
    QList<Finding> findings;
    reportErrors([&] { findings = m_bookingCheck->check(request); });
    m_checkPanel->setFindings(m_workspace.state().currentRecordLocator, findings);
    m_checkPanel->setVisible(!m_checkPanel->findings().open().isEmpty());
}

void TFmHtmlEdit::showFindingCount(int count) {
    m_checkCount->setText(QString::number(count));
    m_checkCount->setToolTip(
        m_checkPanel->findings().hasOpenStop()
            ? m_workspace.language().message(QStringLiteral("TripCheckStopCount")).arg(count)
            : QString::number(count));
    m_checkCountAction->setVisible(count > 0);
}

void TFmHtmlEdit::selectFinding(const Finding& finding) {
    const TreePlace place = PlaceInTree(m_bookingCheck->trip(), m_workspace.tree(), finding);
    m_tree->setCurrentIndex(m_passengers->indexOf(place.passenger, place.ticket));
}

bool TFmHtmlEdit::confirmOpenStops() {
    if (!m_checkPanel->findings().hasOpenStop())
        return true;
    QStringList stops;
    for (const Finding& f : m_checkPanel->findings().open())
        if (f.severity == Severity::Stop)
            stops << f.text;
    QString question = m_workspace.language().message(QStringLiteral("TripCheckConfirm"));
    if (question.isEmpty())
        question = QStringLiteral("The trip check found problems that should stop this "
                                  "itinerary:\r\n%1\r\nGo on anyway?");
    m_checkPanel->setVisible(true);
    return m_workspace.prompter().askYesNo(
        FillArguments(question, {stops.join(QStringLiteral("\r\n"))}));
}

} // namespace trov
