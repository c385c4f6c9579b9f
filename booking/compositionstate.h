#pragma once

#include "bookingchanges.h"
#include "placeholders.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace trov {

class Da;

// The ten date-part words: English and Chinese of YEAR, MONTH, DAY, HOUR and MINUTE.
struct DatePartWords {
    QString yearE, yearC, monthE, monthC, dayE, dayC, hourE, hourC, minuteE, minuteC;
};

// The main window's record of the loaded template and of the imported booking's lists.
struct CompositionState {
    // Loaded template.
    QString currentTemplate;
    QString itineraryLanguage = QStringLiteral("c"); // "e" or "c"
    QString templateKind;
    QString TemplateBands;
    QString HeaderBand, DetailBand, TicketHeaderBand, TicketBand, TicketFooterBand, HotelBand,
        CarBand, FooterBand;
    QString FontSize;

    // Lists of the imported booking.
    PlaceholderList GlobalList;
    PlaceholderList FlightCatalogue, HotelCatalogue, CarCatalogue, TicketCatalogue;
    PlaceholderList CouponCatalogue; // seeds coupon memos; no catalogue group fills it
    QStringList VendorLocators;      // "vendor=locator" lines
    QString UnassociatedRemarks;     // remarks without a segment, each followed by CR LF
    QString currentRecordLocator;    // empty: the booking open in the terminal
    QString lastBookingReply;
    // Catalogue codes the last registration left out (IsUsableCatalogueCode), for the
    // agent's warning.
    QStringList SkippedCatalogueCodes;
    // The import leaves the row memo lists of the working tables to the first reader
    // that needs them (composition, delivery); set until they are built.
    bool rowMemosPending = false;
    // The booking's last delivery and what changed in it since (empty when it was never
    // delivered or there is no history to ask).
    ChangesSinceDelivery SinceDelivery;

    DatePartWords words;
    QString YearWord, MonthWord, DayWord;

    QString ServiceFeeBase;
    int ServiceFeeRate = 0;
    int ServiceFeeFixed = 0;
    bool ShowPast = false;
    bool ShowMealStatus = false;
};

// Registers the placeholder catalogue of table Params with empty values: the page
// header and footer groups into GlobalList, the others into their band catalogues. A
// member whose code cannot name a placeholder is left out and kept in
// SkippedCatalogueCodes.
void RegisterPlaceholderCatalogue(const Da& da, CompositionState& state);

// The registered catalogue kept between imports (one per workspace): it is registered
// from table Params again only when that table's rows or the itinerary language have
// changed since, and otherwise copied into the state's lists.
class PlaceholderCatalogue {
public:
    // Sets the state's GlobalList, band catalogues and skipped codes to what
    // RegisterPlaceholderCatalogue gives on emptied lists.
    void registerInto(const Da& da, CompositionState& state);

private:
    bool isCurrent(const Da& da, const CompositionState& state) const;

    CompositionState m_registered; // only its lists and skipped codes are used
    bool m_made = false;
    quint64 m_madeRevision = 0; // of table Params, which opening and closing change too
    QString m_madeLanguage;
};

// Loads the date-part words and sets the three separator words for the language letter.
void LoadDatePartWords(const Da& da, CompositionState& state);

// A system word of Params (kind "system"): ename for language "e", cname otherwise.
QString SystemWord(const Da& da, const QString& code, bool english);

} // namespace trov
