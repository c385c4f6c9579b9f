#pragma once

#include <QDateTime>
#include <QString>

namespace trov {

// The one source of "now" for the logic. Tests and `trov-cli --now` fix it.
class Clock {
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    static void setFixed(const QDateTime& fixed);
    static void reset();
};

// time in the workstation's zone as ISO 8601 with its offset written out
// ("2027-01-03T16:30:00+08:00", "+00:00" rather than "Z"), as the JSON of trov-cli gives
// times.
QString LocalIsoTime(const QDateTime& time);

} // namespace trov
