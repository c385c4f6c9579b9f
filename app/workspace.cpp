#include "workspace.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/paths.h"
#include "base/prompter.h"
#include "bookingimport/pnrimport.h"
#include "history/changessince.h"
#include "history/deliveryhistory.h"
#include "hostaccess/hostconfig.h"

#include <QDir>

namespace trov {

Workspace::Workspace(const QString& programFolder, Prompter& prompter)
    : m_programFolder(WithTrailingSlash(programFolder)), m_prompter(prompter),
      m_settings(m_programFolder), m_language(m_programFolder, m_settings.languageCode()),
      m_errorPrefix(m_language.message(QStringLiteral("Error"))), m_host() {
    m_commandPagesAtStart = m_settings.commandPageCount();
    // A new interface language: messages of later work come from its file, the error
    // word of error boxes too.
    QObject::connect(&m_settings, &Settings::changed, [this](SettingGroup group, SettingKey key) {
        if (group != SettingGroup::Key || key != SettingKey::Language)
            return;
        m_language.setCode(m_settings.languageCode());
        m_errorPrefix = m_language.message(QStringLiteral("Error"));
        if (m_builders)
            m_builders->context().errorPrefix = m_errorPrefix;
    });
    m_state.itineraryLanguage = m_settings.itineraryLanguage();
    m_state.ShowMealStatus = m_settings.showMealStatus();
    m_da = std::make_unique<Da>(m_programFolder, m_settings.translationCode());
    showOpenProblems(m_da->openAll());
    // Added first, so the agent reads what failed to reopen before any window reloads.
    m_da->addLanguageDatabaseListener({{}, [this] { showOpenProblems(m_da->openProblems()); }});
    m_builders = std::make_unique<ItineraryBuilders>(
        CompositionContext{*m_da, m_tables, m_state, m_tree,
                           [this](const QString& key) { return m_language.message(key); },
                           m_errorPrefix, m_programFolder});
    m_assembly = std::make_unique<DocumentAssembly>(*m_builders);
    m_assembly->setLogSink([this](const QString& body) { m_host.AddLogLine(body); });
}

void Workspace::startHistory(const QString& historyPath) {
    int keepDays = kDefaultHistoryKeepDays;
    try {
        keepDays = m_settings.historyKeepDays();
    } catch (const Error& e) {
        m_prompter.warning(e.message());
    }
    m_recorder = std::make_unique<DeliveryRecorder>(
        historyPath.isEmpty() ? DefaultHistoryPath() : historyPath, keepDays);
    try {
        m_recorder->history(Clock::now());
    } catch (const Error& e) {
        m_prompter.warning(e.message());
        m_historyWarning = e.message();
    }
}

void Workspace::showOpenProblems(const QStringList& problems) {
    for (const QString& problem : problems)
        m_prompter.error(problem);
}

bool Workspace::connectHost(const QString& hostFolder) {
    return HostConfig::createChannels(m_host, hostFolder);
}

ImportOutcome Workspace::importBooking(const QString& recordLocator) {
    // The codes and the catalogue of every import come from the language database; its
    // own fault was reported when it was opened.
    for (Dataset* dataset : m_da->datasets())
        if (m_da->connectionOf(*dataset) == Da::Connection::Language && !dataset->isOpen()) {
            ImportOutcome outcome;
            outcome.failure =
                QStringLiteral("The language database %1 cannot be used (table %2 is not open)")
                    .arg(QDir::toNativeSeparators(m_da->languageDatabasePath()), dataset->table());
            m_prompter.error(m_errorPrefix + QStringLiteral(": ") + outcome.failure);
            return outcome;
        }
    m_state.currentRecordLocator = recordLocator.trimmed().toUpper();
    PnrImporter importer(ImportContext{m_host, *m_da, m_tables, m_state, m_tree, m_errorPrefix,
                                       m_builders.get(), &m_catalogue});
    m_state.SinceDelivery = {};
    ImportOutcome outcome = importer.ImportCurrentPnr();
    if (outcome.bookingRead)
        noteChangesSinceDelivery();
    for (const HostFailure& failure : outcome.absorbed)
        if (failure.signInRequired)
            m_prompter.error(HostSession::kSignInMessage);
    for (const QString& warning : outcome.warnings)
        m_prompter.warning(warning);
    if (!outcome.bookingRead && !m_host.hasStructuredQuery())
        outcome.failure = message(QStringLiteral("NoHostConnected"),
                                  "no host is connected: set one up under Host connection…");
    // The reason goes with the request that failed (the desktop shows it in the box's
    // own text, trov-cli on a line of its own).
    if (outcome.failureAsDetails)
        m_prompter.errorWithDetails(outcome.failureMessage, outcome.failure);
    else if (!outcome.failureMessage.isEmpty())
        m_prompter.error(outcome.failureMessage);
    return outcome;
}

void Workspace::noteChangesSinceDelivery() {
    const QString recordLocator = m_state.currentRecordLocator;
    // Without a history (none started, or none kept) nothing counts as delivered.
    if (recordLocator.isEmpty() || !m_recorder)
        return;
    try {
        const DeliveryHistory* history = m_recorder->history(Clock::now());
        if (!history)
            return;
        m_state.SinceDelivery = m_delivered.changesSince(*history, recordLocator, m_tables);
    } catch (const Error& e) {
        // The agent hears of a history that cannot be used once, not at every import.
        if (e.message() != m_historyWarning)
            m_prompter.warning(e.message());
        m_historyWarning = e.message();
        return;
    }
    const QList<BookingChange>& changes = m_state.SinceDelivery.changes;
    SetPlaceholder(m_state.GlobalList, QStringLiteral("@CHANGES_E"), ChangesHtml(changes, false));
    SetPlaceholder(m_state.GlobalList, QStringLiteral("@CHANGES_C"), ChangesHtml(changes, true));
}

QString Workspace::message(const QString& key, const char* fallback) const {
    const QString text = m_language.message(key);
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

QString Workspace::selectTemplate(const QString& sno) {
    // A number the table does not hold (a template deleted since the menu was filled)
    // keeps the template in use; before any is in use, the first one is taken. The state
    // then names the template really loaded.
    QString number = sno;
    if (!m_da->templateNumbered(sno)) {
        const QString loaded = m_state.currentTemplate;
        number = !loaded.isEmpty() && m_da->templateNumbered(loaded)
                     ? loaded
                     : m_da->firstTemplate().text(QStringLiteral("sno"));
        if (!number.isEmpty())
            m_prompter.warning(message(QStringLiteral("TemplateMissing"),
                                       "There is no template %1; template %2 is used.")
                                   .arg(sno, number));
    }
    return m_assembly->SelectTemplate(number, m_settings.printFieldValues());
}

QString Workspace::defaultTemplate() {
    return m_da->tbSysdb.find(QStringLiteral("Sno"), QStringLiteral("1"))
        .text(QStringLiteral("ctmpdef"));
}

void Workspace::rememberCommandPages(int pages) {
    // Any count other than the one read at start is written at every run.
    if (pages != m_commandPagesAtStart)
        m_settings.setCommandPageCount(pages);
}

bool Workspace::previewInsteadOfPrinting() {
    const Dataset& sysdb = m_da->tbSysdb;
    return sysdb.isOpen() && sysdb.fieldBool(QStringLiteral("isViewL"));
}

WorkTables& Workspace::tables() {
    BuildPendingRowMemos(*m_builders, m_state);
    return m_tables;
}

ComposedDocument Workspace::compose(bool split, bool debugMode) {
    BuildPendingRowMemos(*m_builders, m_state);
    return m_assembly->ComposeItinerary(split, debugMode);
}

} // namespace trov

namespace trov {

TerminalCommandMode::Result Workspace::runCommand(const QString& text, int furtherPages, bool split,
                                                  bool debugMode) {
    TerminalCommandMode mode(ImportContext{m_host, *m_da, m_tables, m_state, m_tree, m_errorPrefix,
                                           m_builders.get(), &m_catalogue},
                             *m_builders, *m_assembly);
    TerminalCommandMode::Result result =
        mode.RunTerminalCommand(text, furtherPages, split, debugMode);
    if (m_host.signInRequired())
        m_prompter.error(HostSession::kSignInMessage);
    if (!result.error.isEmpty())
        m_prompter.error(result.error);
    return result;
}

} // namespace trov
