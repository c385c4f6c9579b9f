#pragma once

#include "hostaccess/hostsession.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace pugi {
class xml_node;
}

namespace trov {

class BandBuilders;
struct CompositionState;
class Da;
class HostSession;
class PageTree;
class PlaceholderCatalogue;
class WorkTables;

// What one import reads and writes: the host, the reference data, the working tables,
// the composition state and the editor's passenger/ticket tree.
struct ImportContext {
    HostSession& host;
    Da& da;
    WorkTables& tables;
    CompositionState& state;
    PageTree& tree;
    QString errorPrefix;              // the "Error" word of the language file
    BandBuilders* builders = nullptr; // the band builders run after the booking is read
    // The catalogue kept between imports; without one each import registers it anew.
    PlaceholderCatalogue* catalogue = nullptr;
};

// What an import came to. A booking counts as read when its reply was read to the end;
// the requests that failed on the way (a ticket, a remark, a segment detail or a terminal
// display) are absorbed by the import and listed.
struct ImportOutcome {
    bool bookingRead = false;
    QString failure; // why no booking was read: the host's answer or the reply's fault
    // What the agent is told of the failure: a message, with the failure beside it as
    // details when that is the host's answer. Empty when the booking was read.
    QString failureMessage;
    bool failureAsDetails = false;
    QList<HostFailure> absorbed;
    QStringList warnings; // for the agent: the coupons that match no segment of the booking
};

// Reads one booking and its electronic tickets from the host into the working tables.
class PnrImporter {
public:
    explicit PnrImporter(ImportContext context) : m_ctx(context) {}

    // Imports the booking with the current record locator of the composition state
    // (empty: the booking open in the terminal). A booking that cannot be read or
    // malformed data stops the import with an error box (its details say why); the
    // method itself never throws.
    ImportOutcome ImportCurrentPnr();

    // Empties the booking data (the record locator and the reply of an earlier booking
    // included) and registers the catalogue and date-part words; the first steps of
    // every import, shared with the terminal command mode.
    void ResetBooking();

    // Segment details, also used by the terminal command mode.
    void FetchSegmentDetails(const QString& segNum);
    void FetchFlightService();
    void FetchHotelDescription(const QString& property, const QString& date);
    void FetchCarLocation(const QString& carCompany, const QString& locationCategory,
                          const QString& date, const QString& city,
                          const QString& locationExpansion);
    void FetchItineraryRemarks();

    // The booking request for a record locator (empty: the current booking).
    static QString BookingRequest(const QString& recordLocator);

    int passengerCount() const { return m_passengerCount; }
    bool isGroupBooking() const { return m_groupFlag; }

private:
    struct Booking;
    void ReadRecordData(const Booking& booking);
    void ReadNames(const Booking& booking);
    void ReadNameRemarks(const Booking& booking);
    void ReadVendorLocators(const Booking& booking);
    void ReadSegmentsAndCards(const Booking& booking);
    void ReadSeats(const Booking& booking);
    void ReadServiceRequests(const Booking& booking);
    void ReadFormOfIdentification(const Booking& booking);
    void ReadHotels(const Booking& booking);
    void ReadCars(const Booking& booking);
    void ReadPassiveHotels(const Booking& booking);
    void ReadTickets();
    void ReadTicketDisplays();
    void RebuildTree();

    ImportContext m_ctx;
    int m_passengerCount = 0;
    bool m_groupFlag = false;
};

// Builds the row memo lists an import left pending (rowMemosPending), for the first
// reader that needs them: composition, delivery, the booking's JSON. Nothing when none
// are pending.
void BuildPendingRowMemos(BandBuilders& builders, CompositionState& state);

// Host data that cannot be converted (a date, a time, an amount): stops the import.
// The message names the field and the value.
QString HostTime(const QString& hhmm);

} // namespace trov
