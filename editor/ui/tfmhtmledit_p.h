#pragma once

// What the files of the itinerary editor (tfmhtmledit*.cpp) share; not for other windows.

#include "editor/itinerarysession.h"
#include "platform/languagefile.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace trov::htmledit {

// Runs work that opens a dialog or waits for the engine in an event loop of its own, once
// the engine's callback that asks for it has returned. Run from a zero-delay call (a
// posted event, queued inside the engine's callback), such loops could starve the
// engine's own queued work: its answers stopped coming, and a print hung until its
// limit. A real timer starts the work outside the posted events.
inline void RunAfterEngineCallback(QObject* context, std::function<void()> work) {
    QTimer::singleShot(1, Qt::PreciseTimer, context, std::move(work));
}

// A message of the interface language; fallback where the language file lacks it.
inline QString MessageOr(const ItinerarySession& session, const char* key, const char* fallback) {
    const QString text = session.language().message(QString::fromLatin1(key));
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

// A caption shown as it is in a menu: an ampersand is no mnemonic.
inline QString EscapeMnemonic(QString text) {
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

} // namespace trov::htmledit
