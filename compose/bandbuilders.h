#pragma once

#include "booking/compositionstate.h"
#include "booking/placeholders.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace trov {

class Da;
class PageTree;
class WorkTables;

// The band builders that the import runs after the booking is read. Each fills the
// placeholder lists of its band from the working tables.
class BandBuilders {
public:
    virtual ~BandBuilders() = default;
    virtual void BuildFlightMemos() = 0;
    virtual void BuildHotelMemos() = 0;
    virtual void BuildCarMemos() = 0;
    virtual void BuildGlobalPlaceholders() = 0;
    virtual void BuildPassengerMemos() = 0;
    // Returns what the agent is warned of: each coupon that matches no air segment.
    [[nodiscard]] virtual QStringList BuildTicketMemos() = 0;
    // The same warnings without building the memos, for an import that leaves them to
    // the first composition.
    [[nodiscard]] virtual QStringList TicketWarnings() = 0;
};

// What composition reads and writes.
struct CompositionContext {
    Da& da;
    WorkTables& tables;
    CompositionState& state;
    PageTree& tree;
    // The text of a message key of the interface language file (empty when missing).
    std::function<QString(const QString& key)> message;
    QString errorPrefix;   // the "Error" word of the language file
    QString programFolder; // where a relative company logo path is found
};

// The itinerary's band builders: the document-wide list, the passenger, flight, hotel,
// car and ticket row memos, and the per-page passenger and segment lists.
class ItineraryBuilders : public BandBuilders {
public:
    explicit ItineraryBuilders(CompositionContext context) : m_ctx(std::move(context)) {}

    void BuildFlightMemos() override;        // flightband.cpp
    void BuildHotelMemos() override;         // hotelcarband.cpp
    void BuildCarMemos() override;           // hotelcarband.cpp
    void BuildGlobalPlaceholders() override; // globalplaceholders.cpp
    void BuildPassengerMemos() override;     // passengerband.cpp
    QStringList BuildTicketMemos() override; // ticketband.cpp
    QStringList TicketWarnings() override;   // ticketband.cpp

    // Page lists (passengerband.cpp). nodeIndex is a passenger node of the page tree,
    // or kAllPassengers for one page of every checked passenger.
    static constexpr int kAllPassengers = -1;
    PlaceholderList BuildPagePassengerList(int nodeIndex);
    PlaceholderList BuildPageSegmentList(int nodeIndex, const QString& segNum);

    CompositionContext& context() { return m_ctx; }

private:
    CompositionContext m_ctx;
};

} // namespace trov
