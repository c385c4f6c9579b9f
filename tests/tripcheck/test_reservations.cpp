// The booking's reservations for the traveller's apps, built from the demo bookings as the
// import leaves them, and the script element that carries them.
#include "app/workspace.h"
#include "base/clock.h"
#include "base/prompter.h"
#include "editor/bookingcheck.h"
#include "editor/reservationsblock.h"
#include "itinerarycheck/reservations.h"
#include "tests/support/programfoldercopy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

using namespace trov;

namespace {

class ReservationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
        workspace = std::make_unique<Workspace>(program.path(), prompter);
        ASSERT_TRUE(workspace->connectHost(QStringLiteral(TROV_SOURCE_DIR "/demo/host")));
    }
    void TearDown() override { Clock::reset(); }

    void import(const char* locator) {
        ASSERT_TRUE(workspace->importBooking(QString::fromLatin1(locator)).bookingRead) << locator;
    }
    QJsonArray build(const ReservationContext& context) {
        return BuildReservations(workspace->tables(), CurrentTrip(*workspace), workspace->tree(),
                                 context);
    }
    QJsonArray build() { return build(ItineraryReservationContext(*workspace)); }

    trovtest::ProgramFolderCopy program{trovtest::ProgramFolderCopy::Contents::Databases};
    RecordingPrompter prompter;
    std::unique_ptr<Workspace> workspace;
};

QList<QJsonObject> OfType(const QJsonArray& all, const char* type) {
    QList<QJsonObject> found;
    for (const QJsonValue& v : all)
        if (v[QStringLiteral("@type")].toString() == QLatin1String(type))
            found.append(v.toObject());
    return found;
}

// The flight reservation of a passenger and flight number; empty when there is none.
QJsonObject FlightOf(const QJsonArray& all, const char* passenger, const char* flightNumber) {
    for (const QJsonObject& r : OfType(all, "FlightReservation"))
        if (r[QStringLiteral("underName")][QStringLiteral("name")].toString() ==
                QLatin1String(passenger) &&
            r[QStringLiteral("reservationFor")][QStringLiteral("flightNumber")].toString() ==
                QLatin1String(flightNumber))
            return r;
    return {};
}

QString Text(const QJsonObject& o, std::initializer_list<const char*> path) {
    QJsonValue v = o;
    for (const char* key : path)
        v = v[QLatin1String(key)];
    return v.toString();
}

const QString kConfirmed = QStringLiteral("http://schema.org/ReservationConfirmed");
const QString kPending = QStringLiteral("http://schema.org/ReservationPending");

} // namespace

TEST_F(ReservationsTest, EveryComposedPassengerAndSegmentOfTheDemoBookings) {
    // Flights are those with times (N8WD3L's open return has none); hotels and cars are one
    // per passenger.
    struct Case {
        const char* locator;
        int flights, hotels, cars;
    };
    for (const Case& c : {Case{"K7TQ2M", 6 * 3, 2 * 3, 1 * 3}, Case{"G4RPX9", 12 * 8, 0, 0},
                          Case{"N8WD3L", 2, 1, 0}, Case{"B2HJ5V", 2, 1, 0}}) {
        import(c.locator);
        const QJsonArray all = build();
        EXPECT_EQ(OfType(all, "FlightReservation").size(), c.flights) << c.locator;
        EXPECT_EQ(OfType(all, "LodgingReservation").size(), c.hotels) << c.locator;
        EXPECT_EQ(OfType(all, "RentalCarReservation").size(), c.cars) << c.locator;
        EXPECT_EQ(all.size(), c.flights + c.hotels + c.cars) << c.locator;
    }
}

TEST_F(ReservationsTest, FlightFieldsLocatorsOffsetsSeatsAndTickets) {
    import("K7TQ2M");
    const QJsonArray all = build();
    struct Case {
        const char* passenger;
        const char* flight;
        const char* locator;
        const char* departs;
        const char* arrives;
        const char* seat;
        const char* ticket;
        const char* fromTerminal;
    };
    // The airline's record locator (AA's under its own code), London in winter time, a
    // night flight arriving the next day, the second ticket of a passenger for BA.
    for (const Case& c : {
             Case{"LIN/CHIHHAO MR", "465", "MX4P7R", "2027-03-12T19:10:00+08:00",
                  "2027-03-12T21:05:00+08:00", "42A", "1602491830217", "1"},
             Case{"LIN/PEIYU MRS", "255", "MX4P7R", "2027-03-12T23:55:00+08:00",
                  "2027-03-13T05:35:00+00:00", "64B", "1602491830219", "1"},
             Case{"LIN/PEIYU MRS", "1438", "ZT8KQ2", "2027-03-16T08:00:00+00:00",
                  "2027-03-16T09:25:00+00:00", "11B", "1252491830220", "5"},
             Case{"WANG/SHUFEN MRS", "8941", "JQWUVT", "2027-03-25T20:05:00+08:00",
                  "2027-03-25T21:55:00+08:00", "38C", "1602491830221", "1"},
         }) {
        const QJsonObject r = FlightOf(all, c.passenger, c.flight);
        ASSERT_FALSE(r.isEmpty()) << c.passenger << " " << c.flight;
        EXPECT_EQ(Text(r, {"reservationNumber"}), QLatin1String(c.locator)) << c.flight;
        EXPECT_EQ(Text(r, {"reservationStatus"}), kConfirmed);
        EXPECT_EQ(Text(r, {"reservationFor", "departureTime"}), QLatin1String(c.departs));
        EXPECT_EQ(Text(r, {"reservationFor", "arrivalTime"}), QLatin1String(c.arrives));
        EXPECT_EQ(Text(r, {"airplaneSeat"}), QLatin1String(c.seat));
        EXPECT_EQ(Text(r, {"reservedTicket", "ticketNumber"}), QLatin1String(c.ticket));
        EXPECT_EQ(Text(r, {"reservationFor", "departureTerminal"}), QLatin1String(c.fromTerminal));
    }
    const QJsonObject first = FlightOf(all, "LIN/CHIHHAO MR", "465");
    EXPECT_EQ(Text(first, {"reservationFor", "airline", "iataCode"}), QStringLiteral("CX"));
    EXPECT_FALSE(Text(first, {"reservationFor", "airline", "name"}).isEmpty());
    EXPECT_EQ(Text(first, {"reservationFor", "departureAirport", "iataCode"}),
              QStringLiteral("TPE"));
    EXPECT_FALSE(Text(first, {"reservationFor", "arrivalAirport", "name"}).isEmpty());
    // No terminal known for Edinburgh: the key is left out, not empty.
    EXPECT_FALSE(FlightOf(all, "LIN/CHIHHAO MR", "1438")[QStringLiteral("reservationFor")]
                     .toObject()
                     .contains(QStringLiteral("arrivalTerminal")));
}

TEST_F(ReservationsTest, HotelsAndCarsOfTheBooking) {
    import("K7TQ2M");
    const QJsonArray all = build();
    const QList<QJsonObject> hotels = OfType(all, "LodgingReservation");
    ASSERT_EQ(hotels.size(), 6);
    const QJsonObject london = hotels.first();
    EXPECT_EQ(Text(london, {"reservationNumber"}), QStringLiteral("83920471"));
    EXPECT_EQ(Text(london, {"reservationFor", "name"}),
              QStringLiteral("KENSINGTON PARKSIDE HOTEL"));
    EXPECT_EQ(Text(london, {"reservationFor", "telephone"}), QStringLiteral("44-20-7946-0321"));
    EXPECT_TRUE(Text(london, {"reservationFor", "address", "streetAddress"})
                    .startsWith(QStringLiteral("37 CROMWELL ROAD")));
    EXPECT_EQ(Text(london, {"reservationFor", "address", "addressCountry"}), QStringLiteral("GB"));
    EXPECT_EQ(Text(london, {"checkinTime"}), QStringLiteral("2027-03-13"));
    EXPECT_EQ(Text(london, {"checkoutTime"}), QStringLiteral("2027-03-16"));
    // The Edinburgh hotel is a passive segment (GK): confirmed outside the host.
    EXPECT_EQ(Text(hotels.last(), {"reservationStatus"}), kConfirmed);

    const QJsonObject car = OfType(all, "RentalCarReservation").first();
    EXPECT_EQ(Text(car, {"reservationNumber"}), QStringLiteral("K7392018655"));
    EXPECT_EQ(Text(car, {"underName", "name"}), QStringLiteral("LIN/CHIHHAO MR"));
    EXPECT_EQ(Text(car, {"reservationFor", "@type"}), QStringLiteral("RentalCar"));
    EXPECT_FALSE(Text(car, {"reservationFor", "brand", "name"}).isEmpty());
    EXPECT_TRUE(Text(car, {"pickupLocation", "address", "streetAddress"})
                    .contains(QStringLiteral("EDINBURGH AIRPORT")));
    EXPECT_EQ(Text(car, {"pickupTime"}), QStringLiteral("2027-03-16T10:00:00+00:00"));
    EXPECT_EQ(Text(car, {"dropoffTime"}), QStringLiteral("2027-03-18T16:30:00+00:00"));
    EXPECT_EQ(Text(car, {"dropoffLocation", "name"}), Text(car, {"pickupLocation", "name"}));
}

TEST_F(ReservationsTest, StatusesConfirmedOrPending) {
    struct Case {
        const char* status;
        bool flight, stay;
    };
    for (const Case& c : {Case{"HK", true, true}, Case{"KK", true, true}, Case{"TK", true, false},
                          Case{"RR", true, true}, Case{"GK", false, true}, Case{"HL", false, false},
                          Case{"NN", false, false}, Case{"UC", false, false},
                          Case{"XX", false, false}, Case{"", false, false}}) {
        EXPECT_EQ(IsConfirmedFlightStatus(QLatin1String(c.status)), c.flight) << c.status;
        EXPECT_EQ(IsConfirmedStayStatus(QLatin1String(c.status)), c.stay) << c.status;
    }
    // The status of the booking's tables reaches every passenger's reservation.
    import("B2HJ5V");
    workspace->tables().tbAirInfo.setValue(0, AirTable::columnOf(AirField::Status),
                                           QStringLiteral("HL"));
    const QJsonArray all = build();
    EXPECT_EQ(Text(FlightOf(all, "CHANG/YAWEN MS", "132"), {"reservationStatus"}), kPending);
    EXPECT_EQ(Text(FlightOf(all, "CHANG/YAWEN MS", "131"), {"reservationStatus"}), kConfirmed);
}

TEST_F(ReservationsTest, OpenAndUntickedSegmentsAreLeftOut) {
    // N8WD3L: the open return HNL-TPE has no times; the flight over the date line arrives
    // the day before it leaves, in Honolulu's zone.
    import("N8WD3L");
    QJsonArray all = build();
    ASSERT_EQ(OfType(all, "FlightReservation").size(), 2);
    const QJsonObject dateLine = FlightOf(all, "HUANG/MEIJUAN MS", "200");
    EXPECT_EQ(Text(dateLine, {"reservationFor", "departureTime"}),
              QStringLiteral("2027-01-08T07:35:00+10:00"));
    EXPECT_EQ(Text(dateLine, {"reservationFor", "arrivalTime"}),
              QStringLiteral("2027-01-07T18:50:00-10:00"));
    EXPECT_EQ(Text(dateLine, {"reservationNumber"}), QStringLiteral("KP7Q3X"));

    // K7TQ2M: an unticked ticket takes its flights away from its passenger alone; an
    // unticked passenger has no reservation at all.
    import("K7TQ2M");
    ASSERT_EQ(workspace->tree().uncheckByPrefix(QStringLiteral("1252491830220")), 1);
    ASSERT_EQ(workspace->tree().uncheckByPrefix(QStringLiteral("3.")), 1);
    all = build();
    EXPECT_EQ(OfType(all, "FlightReservation").size(), 6 + 4);
    EXPECT_TRUE(FlightOf(all, "LIN/PEIYU MRS", "1438").isEmpty());
    EXPECT_FALSE(FlightOf(all, "LIN/PEIYU MRS", "465").isEmpty());
    EXPECT_FALSE(FlightOf(all, "LIN/CHIHHAO MR", "1438").isEmpty());
    for (const QJsonValue& r : all)
        EXPECT_NE(r[QStringLiteral("underName")][QStringLiteral("name")].toString(),
                  QStringLiteral("WANG/SHUFEN MRS"));
    EXPECT_EQ(OfType(all, "LodgingReservation").size(), 2 * 2);

    // Nothing ticked: no reservation and no element.
    workspace->tree().setSelectAll(false);
    EXPECT_TRUE(build().isEmpty());
    EXPECT_TRUE(ItineraryReservationsScript(*workspace).isEmpty());
}

TEST_F(ReservationsTest, WithoutTicketsOrSeatsAndWithoutAZone) {
    // B2HJ5V has no e-ticket and no seat: the flights are there without either.
    import("B2HJ5V");
    ReservationContext context = ItineraryReservationContext(*workspace);
    const AirportLookup known = context.airports;
    context.airports = [known](const QString& code) {
        return code == QLatin1String("KIX") ? AirportPlace{} : known(code);
    };
    const QJsonObject out = FlightOf(build(context), "CHANG/YAWEN MS", "132");
    ASSERT_FALSE(out.isEmpty());
    EXPECT_FALSE(out.contains(QStringLiteral("reservedTicket")));
    EXPECT_FALSE(out.contains(QStringLiteral("airplaneSeat")));
    EXPECT_EQ(Text(out, {"reservationNumber"}), QStringLiteral("ZX4LQ8"));
    // Osaka's zone unknown: the local time without an offset there, with it in Taipei.
    EXPECT_EQ(Text(out, {"reservationFor", "departureTime"}),
              QStringLiteral("2027-05-20T08:50:00+08:00"));
    EXPECT_EQ(Text(out, {"reservationFor", "arrivalTime"}), QStringLiteral("2027-05-20T12:25:00"));

    // A stay that has ended is left out as the itinerary leaves it out.
    Clock::setFixed(QDateTime(QDate(2027, 5, 25), QTime(9, 0)));
    context = ItineraryReservationContext(*workspace);
    EXPECT_TRUE(OfType(build(context), "LodgingReservation").isEmpty());
    context.pastStaysShown = true;
    EXPECT_EQ(OfType(build(context), "LodgingReservation").size(), 1);
}

TEST_F(ReservationsTest, ScriptEscapesEverythingOutsideAsciiAndMarkup) {
    import("B2HJ5V");
    const QString hostile = QStringLiteral("\u53f0\u5317 </script><b>&amp; \"Q\" \\ \U0001F600");
    PassengerTable& people = workspace->tables().tbPassenger;
    people.setValue(0, PassengerTable::columnOf(PassengerField::Name), hostile);
    const QString script = ItineraryReservationsScript(*workspace);
    const QString open = QStringLiteral("<script type=\"application/ld+json\">");
    ASSERT_TRUE(script.startsWith(open));
    ASSERT_TRUE(script.endsWith(QStringLiteral("</script>")));
    const QString json = script.mid(open.size(), script.size() - open.size() - 9);
    for (const QChar c : json)
        ASSERT_LT(c.unicode(), 0x80);
    EXPECT_FALSE(json.contains(QLatin1Char('<')) || json.contains(QLatin1Char('>')) ||
                 json.contains(QLatin1Char('&')));
    EXPECT_TRUE(json.contains(QStringLiteral("\\u53f0\\u5317")));
    EXPECT_TRUE(json.contains(QStringLiteral("\\ud83d\\ude00"))); // a surrogate pair
    // Read back, the text is the one the booking holds.
    QJsonParseError error;
    const QJsonDocument back = QJsonDocument::fromJson(json.toLatin1(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    ASSERT_EQ(back.array().size(), 3);
    for (const QJsonValue& r : back.array())
        EXPECT_EQ(r[QStringLiteral("underName")][QStringLiteral("name")].toString(), hostile);

    EXPECT_TRUE(ReservationsScript("[]").isEmpty());
}

// The trip check, the calendar and the reservations share one reading of the booking per
// workspace. It lasts as long as the booking: another import, even of the same booking
// again, an edit of a table and another workspace's booking each have their own.
TEST_F(ReservationsTest, TheBookingIsReadOncePerBookingOfItsOwnWorkspace) {
    const TripReading& reading = workspace->tripReading();
    import("K7TQ2M");
    const Trip first = CurrentTrip(*workspace);
    const int readings = reading.readings();
    ASSERT_EQ(first.recordLocator, QStringLiteral("K7TQ2M"));
    ASSERT_EQ(first.flights.value(0).flightNumber, QStringLiteral("465"));
    // The car's times are the reply's own.
    ASSERT_EQ(first.stays.last().kind, TripStay::Kind::Car);
    ASSERT_FALSE(first.stays.last().startTimeText.isEmpty());
    EXPECT_EQ(CurrentTrip(*workspace).flights.size(), first.flights.size());
    build();
    EXPECT_EQ(reading.readings(), readings) << "the same booking is read once";

    // Another workspace's booking is its own.
    RecordingPrompter otherPrompter;
    Workspace other(program.path(), otherPrompter);
    ASSERT_TRUE(other.connectHost(QStringLiteral(TROV_SOURCE_DIR "/demo/host")));
    ASSERT_TRUE(other.importBooking(QStringLiteral("B2HJ5V")).bookingRead);
    EXPECT_EQ(CurrentTrip(other).flights.value(0).flightNumber, QStringLiteral("132"));
    EXPECT_EQ(CurrentTrip(*workspace).recordLocator, QStringLiteral("K7TQ2M"));
    EXPECT_EQ(reading.readings(), readings);

    import("B2HJ5V");
    const Trip second = CurrentTrip(*workspace);
    EXPECT_EQ(second.recordLocator, QStringLiteral("B2HJ5V"));
    EXPECT_EQ(second.flights.value(0).flightNumber, QStringLiteral("132"));
    for (const TripStay& stay : second.stays)
        EXPECT_EQ(stay.kind, TripStay::Kind::Hotel) << "this booking rents no car";

    // The same booking imported again is read again, with its reply.
    import("K7TQ2M");
    const Trip again = CurrentTrip(*workspace);
    EXPECT_EQ(again.flights.value(0).flightNumber, QStringLiteral("465"));
    EXPECT_EQ(again.stays.last().startTimeText, first.stays.last().startTimeText);

    // An edited table is read again.
    AirTable& air = workspace->tables().tbAirInfo;
    air.setValue(0, AirTable::columnOf(AirField::FltNum), QStringLiteral("466"));
    EXPECT_EQ(CurrentTrip(*workspace).flights.value(0).flightNumber, QStringLiteral("466"));
    EXPECT_EQ(reading.readings(), readings + 3);
}

// A save writes the reservations' shared parts once per booking and reuses them: the
// script of every later save is the one written from scratch, whatever the agent ticked
// or edited in between.
TEST_F(ReservationsTest, EverySaveGivesTheBlockWrittenAfresh) {
    import("K7TQ2M");
    const auto fresh = [this] {
        return ReservationsScript(ReservationsJson(workspace->tables(), CurrentTrip(*workspace),
                                                   workspace->tree(),
                                                   ItineraryReservationContext(*workspace)));
    };
    const QString first = ItineraryReservationsScript(*workspace);
    ASSERT_TRUE(first.contains(QStringLiteral("\"flightNumber\":\"465\""))) << "the flights";
    EXPECT_EQ(ItineraryReservationsScript(*workspace), first);

    // A passenger unticked, then ticked again.
    PageTree::Node& passenger = workspace->tree().nodes()[1];
    PageTree::setChecked(passenger, false);
    const QString fewer = ItineraryReservationsScript(*workspace);
    EXPECT_EQ(fewer, fresh());
    EXPECT_LT(fewer.size(), first.size());
    PageTree::setChecked(passenger, true);
    EXPECT_EQ(ItineraryReservationsScript(*workspace), first);

    // An airline renamed in its maintenance window.
    Da& da = workspace->da();
    ASSERT_TRUE(da.tbAirNo.locate(QStringLiteral("air_no"), QStringLiteral("CX")));
    da.tbAirNo.edit();
    da.tbAirNo.setFieldText(QStringLiteral("cname"), QStringLiteral("國泰"));
    da.tbAirNo.setFieldText(QStringLiteral("ename"), QStringLiteral("Cathay"));
    da.tbAirNo.post();
    const QString renamed = ItineraryReservationsScript(*workspace);
    EXPECT_EQ(renamed, fresh());
    EXPECT_NE(renamed, first);

    // Another booking, and a past stay shown after all.
    import("B2HJ5V");
    EXPECT_EQ(ItineraryReservationsScript(*workspace), fresh());
    Clock::setFixed(QDateTime(QDate(2027, 12, 1), QTime(9, 0)));
    const QString later = ItineraryReservationsScript(*workspace);
    EXPECT_EQ(later, fresh());
    workspace->state().ShowPast = true;
    EXPECT_EQ(ItineraryReservationsScript(*workspace), fresh());
    EXPECT_NE(ItineraryReservationsScript(*workspace), later);

    // The names known from earlier bookings are not those of the other language, and an
    // airline's locator follows the booking's own vendor locators.
    import("K7TQ2M");
    const QString chinese = ItineraryReservationsScript(*workspace);
    const QString language = workspace->state().itineraryLanguage;
    workspace->state().itineraryLanguage =
        language == QLatin1String("e") ? QStringLiteral("c") : QStringLiteral("e");
    const QString otherLanguage = ItineraryReservationsScript(*workspace);
    EXPECT_EQ(otherLanguage, fresh());
    EXPECT_NE(otherLanguage, chinese);
    workspace->state().itineraryLanguage = language;
    EXPECT_EQ(ItineraryReservationsScript(*workspace), chinese);
    workspace->state().VendorLocators = {QStringLiteral("CX=ZZ9ZZ9")};
    const QString relocated = ItineraryReservationsScript(*workspace);
    EXPECT_EQ(relocated, fresh());
    EXPECT_TRUE(relocated.contains(QStringLiteral("\"reservationNumber\":\"ZZ9ZZ9\"")));
}
