#pragma once

class QWebEngineProfile;

namespace trov {

// The one web-engine profile of a program, off the record: nothing of an itinerary is
// cached or stored on disk. Chromium lets pages share a renderer process only within one
// profile, so every page of the program (the editor, the template bands, the page being
// converted to PDF) uses this one and sets what it may load by its own page interceptor.
// Made on first use and owned by the application object, so it outlives every page.
QWebEngineProfile* SharedWebProfile();

} // namespace trov
