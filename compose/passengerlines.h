#pragma once

// The steps the document-wide list and the page passenger list are built of, each testable
// on its own: the name column with the ticket numbers, the service-request lines, and the
// company logo, dates and airline record locators of the document-wide list.
#include "booking/compositionstate.h"
#include "booking/placeholders.h"
#include "booking/worktables.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace trov {

class Da;
struct CompanyLogo;

// One text in the itinerary's two languages.
struct EnglishChinese {
    QString english;
    QString chinese;
    bool operator==(const EnglishChinese&) const = default;
};

// A passenger's name as it is shown (not yet escaped) and the ticket numbers after it.
struct NameAndTickets {
    QString name;
    QString tickets;
};

// One line per passenger, each beginning with "<br>": the escaped name filled with
// "&nbsp;" to the widest name's display width plus gap columns, so that what follows lines
// up; then, when the passenger has ticket numbers, " " + the ticket label of the language +
// the numbers. ticketLabels: the TKNUM words.
EnglishChinese NameColumn(const QList<NameAndTickets>& passengers, int gap,
                          const EnglishChinese& ticketLabels);

// One service request of tbSSRInfo as a line beginning with "<br>": prefix (the
// passenger's name and a colon, or nothing), the request's name from Ssr when its code has
// a row, "*" + its description when it has one, "-", and when airRow is a row of
// tbAirInfo the flight it applies to: " CI0065 06MAY TPEHKG" in English, " CI0065 05/06
// TPEHKG" in Chinese.
EnglishChinese ServiceRequestLine(const Da& da, const SsrTable& requests, int requestRow,
                                  const AirTable& flights, int airRow, const QString& prefix);

// @LOGO: an image of the logo's address, else of its local file ("file:///" + the path, a
// Unix path without its leading slash), else nothing. The company's name is its text
// alternative, for a reader who hears the page or whose mail client blocks pictures.
QString CompanyLogoImage(const CompanyLogo& logo, const QString& companyName);

// @DATE_E, @DATE_C, @YYYY, @MM, @DD, @MM_E, @MM_C and @TIME of now, in that order, the
// dates written with the date-part words.
void SetDatePlaceholders(PlaceholderList& list, const QDateTime& now, const DatePartWords& words);

// @AIRPNRALL before escaping: the booking's "vendor=locator" lines as "vendor-locator",
// joined by ",".
QString AirlineLocatorList(const QStringList& vendorLocators);

} // namespace trov
