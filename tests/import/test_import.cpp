/*
 * Imports bookings from a fixture host through Workspace and checks the work tables, the
 * composition state, the page tree and the outcome. importBooking sends a structured request, for
 * the current booking when the locator is empty, and further requests and displays add tickets and
 * details. Expected values come from the files in the fixture folder, so the two must be changed
 * together. The last tests cover what is kept between imports: row memos built on first reading,
 * and a placeholder catalogue registered again after a change.
 */
#include "app/workspace.h"
#include "base/prompter.h"
#include "bookingimport/pnrimport.h"
#include "tests/support/programfoldercopy.h"

#include <gtest/gtest.h>

using namespace trov;

namespace {

const QString kFixture = QStringLiteral(TROV_SOURCE_DIR "/tests/import/fixture");

// A workspace on the built program folder, connected to the fixture host.
class ImportTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on an unconnected
    // host. The second check makes sure that messages seen later come from the import.
    void SetUp() override {
        ASSERT_TRUE(workspace.connectHost(kFixture));
        ASSERT_TRUE(prompter.messages().isEmpty());
    }
    QString value(const WorkTable& t, int row, const char* field) {
        return t.value(row, QString::fromLatin1(field));
    }
    // Takes one field from every row in row order, so a comparison checks the count, the order and
    // the values together.
    QStringList column(const WorkTable& t, const char* field) {
        QStringList values;
        for (int r = 0; r < t.rowCount(); ++r)
            values.append(value(t, r, field));
        return values;
    }

    // Declared before workspace, whose constructor takes it.
    RecordingPrompter prompter;
    Workspace workspace{QStringLiteral(TROV_PROGRAM_DIR), prompter};
};

} // namespace

// An empty locator asks for the current booking; any other text goes into RecLoc with its XML
// characters escaped. A quote or < typed by the user then cannot break the request.
TEST(BookingRequest, CurrentOrByEscapedLocator) {
    const QString current = PnrImporter::BookingRequest(QString());
    EXPECT_TRUE(
        current.contains(QStringLiteral("<PNRBFRetrieveMods><CurrentPNR/></PNRBFRetrieveMods>")));
    const QString byLocator = PnrImporter::BookingRequest(QStringLiteral("AB<&'\""));
    EXPECT_TRUE(byLocator.contains(QStringLiteral(
        "<PNRAddr><FileAddr /><CodeCheck /><RecLoc>AB&lt;&amp;&apos;&quot;</RecLoc></PNRAddr>")));
    EXPECT_FALSE(byLocator.contains(QStringLiteral("<CurrentPNR/>")));
}

TEST_F(ImportTest, BookingRecordPassengersAndSegments) {
    workspace.importBooking(QString());
    // A message here would mean that something failed in the import, so its text is reported
    // before the values are compared.
    for (const auto& m : prompter.messages())
        ADD_FAILURE() << m.text.toStdString();
    const WorkTables& t = workspace.tables();
    const CompositionState& s = workspace.state();
    EXPECT_EQ(s.currentRecordLocator, QStringLiteral("QWE123"));
    EXPECT_EQ(s.GlobalList.value(QStringLiteral("@CoName")), QStringLiteral("JADE HARBOUR"));
    EXPECT_EQ(s.GlobalList.value(QStringLiteral("@DIAC")), QStringLiteral("INVOICE 778"));
    // Each entry joins the carrier and its own locator with =, in the order of the booking.
    EXPECT_EQ(s.VendorLocators,
              (QStringList{QStringLiteral("CI=ABCDEF"), QStringLiteral("BR=XY12")}));
    EXPECT_EQ(s.UnassociatedRemarks, QStringLiteral("VISA REQUIRED\r\n"));

    // Group name skipped; a later "G" name is a passenger.
    EXPECT_EQ(column(t.tbPassenger, "Name"),
              (QStringList{QStringLiteral("CHEN/MEI MS"), QStringLiteral("CHEN/WEI MR"),
                           QStringLiteral("LIN/HAO MR")}));
    EXPECT_EQ(value(t.tbPassenger, 1, "NameRmk"), QStringLiteral("CHD"));
    EXPECT_EQ(value(t.tbPassenger, 1, "Foid"), QStringLiteral("PPA1234567"));
    EXPECT_EQ(value(t.tbCardInfo, 0, "AirV"), QStringLiteral("DL/KL"));

    // The flown segment 2 is left out, and so are its seats.
    ASSERT_EQ(column(t.tbAirInfo, "SegNum"),
              (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(column(t.tbSeatInfo, "Locn"),
              (QStringList{QStringLiteral("31A"), QStringLiteral("31B")}));
    // One expected cell. The loop reports the field name on a failure, since the line number is
    // the same for all of them.
    struct Expect {
        int row;
        const char *field, *value;
    };
    // DayChg is the change in days plus 2, so +1 is stored as 3 and -1 as 1. Weekdays count from
    // Sunday as 1: Thursday 31 December 2026 gives StartWeek 5 and the arrival on Friday 1 January
    // 2027 gives EndWeek 6. The three parts of JrnyTm add up to 260 minutes, which is 04:20.
    for (const Expect& e : {Expect{0, "StartTm", "23:40"},
                            {0, "EndTm", "07:15"},
                            {0, "DayChg", "3"},
                            {0, "Et", "20270101"},
                            {0, "StartWeek", "5"},
                            {0, "EndWeek", "6"},
                            {0, "MarriageNum", "1"},
                            {0, "OPAirV", "MANDARIN AIRLINES"},
                            // The timetable overwrites the flight service: 120 + 45 + 95 minutes.
                            {0, "JrnyTm", "04:20"},
                            {0, "Equip", "333"},
                            {0, "StopCity", "BKK"},
                            {0, "NumLegs", "1"},
                            {0, "EndTerm", "3"},
                            {0, "Meal", "DBL"},
                            {0, "Rmk", "CHECK IN 3H BEFORE"},
                            // The open segment: day change -1, no marriage number, no details.
                            {1, "DayChg", "1"},
                            {1, "Et", "20270104"},
                            {1, "StartTm", "00:00"},
                            {1, "MarriageNum", ""},
                            {1, "Equip", ""}})
        EXPECT_EQ(value(t.tbAirInfo, e.row, e.field), QString::fromLatin1(e.value)) << e.field;

    // The meal request gives two rows with the same text. Meals have a table of their own, and the
    // SSR table below holds just WCHR.
    EXPECT_EQ(column(t.tbMealInfo, "Des"),
              (QStringList{QStringLiteral("VGML(NO EGG)"), QStringLiteral("VGML(NO EGG)")}));
    EXPECT_EQ(column(t.tbSSRInfo, "Code"), QStringList{QStringLiteral("WCHR")});
    EXPECT_EQ(value(t.tbSSRInfo, 0, "Des"), QStringLiteral("CANNOT CLIMB STAIRS"));
}

// Hotels are ordered by date, not by segment number, so segment 6 stands before segment 4.
TEST_F(ImportTest, HotelsCarsAndPassiveHotels) {
    workspace.importBooking(QString());
    const WorkTables& t = workspace.tables();
    // The passive hotel (1 Jan) comes before the booked one (2 Jan).
    ASSERT_EQ(column(t.tbHotelInfo, "SegNum"),
              (QStringList{QStringLiteral("6"), QStringLiteral("4")}));
    struct Expect {
        int row;
        const char *field, *value;
    };
    // Prices join the currency code and the amount. The remarks are compared exactly, including
    // the trailing space of QUIET ROOM and the space before the first comma in the other one.
    for (const Expect& e : {Expect{0, "PropName", "GRAND HOTEL"},
                            {0, "Phone", "22-33"},
                            {0, "Address", "1 MAIN ST TAIPEI"},
                            {0, "ConfNum", "77"},
                            {0, "Rmk", "QUIET ROOM "},
                            {0, "Price", "GBP200"},
                            {0, "Pt", "LON"},
                            {1, "Price", "GBP1234.56"},
                            {1, "RoomType", "A1K"},
                            {1, "Phone", "44-20-1"},
                            {1, "Address", "1 HYDE PARK LONDONUK"},
                            {1, "Rmk", "LATE ARRIVAL ,NON SMOKING,HIGH FLOOR"}})
        EXPECT_EQ(value(t.tbHotelInfo, e.row, e.field), QString::fromLatin1(e.value)) << e.field;
    EXPECT_EQ(value(t.tbCarInfo, 0, "CarType"), QStringLiteral("EC"));
    EXPECT_EQ(value(t.tbCarInfo, 0, "Days"), QStringLiteral("3"));
    EXPECT_EQ(value(t.tbCarInfo, 0, "Price"), QStringLiteral("GBP99.50"));
    EXPECT_EQ(value(t.tbCarInfo, 0, "Address"), QStringLiteral("TERMINAL 5 ARRIVALS"));
}

// Checks the ticket rows, the values taken from host displays and the tree with its passenger
// pages.
TEST_F(ImportTest, TicketsDisplaysAndTree) {
    workspace.importBooking(QString());
    const WorkTables& t = workspace.tables();
    const CompositionState& s = workspace.state();
    // Passenger 02 has no ticket; the group booking shifts the name numbers by one.
    ASSERT_EQ(t.tbTicketInfo.rowCount(), 2);
    EXPECT_EQ(column(t.tbTicketInfo, "PsgrIdx"),
              (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(value(t.tbTicketInfo, 0, "TkNum"), QStringLiteral("2971234567890-91"));
    EXPECT_EQ(value(t.tbTicketInfo, 0, "Name"), QStringLiteral("CHEN/MEI MS"));
    // The same two taxes are kept in three forms that differ in the separator alone: an HTML line
    // break, a comma, and the wide space U+3000.
    EXPECT_EQ(value(t.tbTicketInfo, 0, "TaxDataL1"), QStringLiteral("500TW<br>1200YQ"));
    EXPECT_EQ(value(t.tbTicketInfo, 0, "TaxDataL3"), QStringLiteral("500TW,1200YQ"));
    EXPECT_EQ(value(t.tbTicketInfo, 0, "TaxData"),
              QStringLiteral("500TW") + QChar(0x3000) + QStringLiteral("1200YQ"));
    EXPECT_EQ(value(t.tbTicketInfo, 0, "FOPC2"), QStringLiteral("Cash/"));
    EXPECT_EQ(value(t.tbTicketInfo, 0, "OriginalTkNum"),
              QStringLiteral("2971111111111,2972222222222"));
    EXPECT_EQ(value(t.tbTicketInfo, 1, "FOPC3"), QStringLiteral("Credit Card"));
    // PsgrIdx 3 belongs to the second passenger row, so the index cannot be used as a row number.
    // The row's TkNo is filled as well.
    EXPECT_EQ(value(t.tbTicketInfo, 1, "Name"), QStringLiteral("CHEN/WEI MR"));
    EXPECT_EQ(value(t.tbPassenger, 1, "TkNo"), QStringLiteral("2973333333333"));
    // The ticket segment carries the same number text as its ticket row, including the -91, so the
    // two can be matched by it.
    EXPECT_EQ(value(t.tbTicketSeg, 0, "TkNum"), QStringLiteral("2971234567890-91"));
    EXPECT_EQ(value(t.tbTicketSeg, 0, "StartTm"), QStringLiteral("23:40"));

    EXPECT_EQ(s.GlobalList.value(QStringLiteral("@ASOC")), QStringLiteral("ZXY"));
    EXPECT_EQ(s.GlobalList.value(QStringLiteral("@ITC")), QStringLiteral("IT7TOUR99"));

    const PageTree& tree = workspace.tree();
    ASSERT_EQ(tree.nodes().size(), 3);
    // The node is labelled with the name number 3, the PsgrIdx of the ticket, and not with its
    // position in the tree.
    EXPECT_EQ(tree.nodes()[1].text, QStringLiteral("3.CHEN/WEI MR"));
    ASSERT_EQ(tree.nodes()[1].children.size(), 1);
    EXPECT_TRUE(tree.nodes()[1].children[0].checked);
    EXPECT_TRUE(tree.selectAll());
}

// The booking has two tickets, yet one import sends *HTE once: when the tour code is known, no
// further display is needed.
TEST_F(ImportTest, TourCodeAlreadySetSendsNoDisplay) {
    workspace.importBooking(QString());
    // The log is not cleared between the imports, so the count goes from 1 to 2 and not back to 1.
    const qsizetype before = workspace.host().log().lines().filter(QStringLiteral(">*HTE")).size();
    EXPECT_EQ(before, 1);
    // A second import starts from an empty list, so the search runs again once.
    workspace.importBooking(QString());
    EXPECT_EQ(workspace.host().log().lines().filter(QStringLiteral(">*HTE")).size(), 2);
}

// Covers two kinds of bad reply: one that is valid XML but holds an amount that is not a number,
// and one that is not XML. Both must end with bookingRead false and a single message.
TEST_F(ImportTest, MalformedRepliesStopWithAClearMessage) {
    const ImportOutcome stopped = workspace.importBooking(QStringLiteral("BAD001"));
    EXPECT_FALSE(stopped.bookingRead);
    EXPECT_TRUE(stopped.failure.contains(QStringLiteral("RateAmt")));
    ASSERT_EQ(prompter.messages().size(), 1);
    // The message has to give both the field and the value that could not be read, so the user can
    // find the fault in the reply.
    EXPECT_TRUE(prompter.messages()[0].text.contains(QStringLiteral("RateAmt")));
    EXPECT_TRUE(prompter.messages()[0].text.contains(QStringLiteral("12X")));
    EXPECT_TRUE(workspace.tree().isEmpty());
    // The import does not undo what it has read, so callers must look at bookingRead and not at
    // whether the tables have rows.
    EXPECT_EQ(workspace.tables().tbAirInfo.rowCount(), 2) << "rows read before the fault stay";

    prompter.clear();
    // A reply that is not XML; the locator is taken in capitals.
    const ImportOutcome notXml = workspace.importBooking(QStringLiteral("noxml1"));
    EXPECT_FALSE(notXml.bookingRead);
    // The short text names the request, while details holds the reason and is the same text as the
    // outcome's failure.
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].text.endsWith(QStringLiteral(": TicketInfoDisplay_3")));
    EXPECT_TRUE(prompter.messages()[0].details.startsWith(
        QStringLiteral("The booking reply is not valid XML")))
        << prompter.messages()[0].details.toStdString();
    EXPECT_EQ(notXml.failure, prompter.messages()[0].details);
    // The tables were emptied before this reply was refused, so no passengers of an earlier import
    // are left.
    EXPECT_EQ(workspace.tables().tbPassenger.rowCount(), 0);
}

// Some requests may fail without stopping the import. They are listed in absorbed with their
// request and error, while bookingRead stays true and failure stays empty.
TEST_F(ImportTest, OutcomeListsTheRequestsTheImportAbsorbed) {
    const ImportOutcome outcome = workspace.importBooking(QString());
    EXPECT_TRUE(outcome.bookingRead);
    EXPECT_TRUE(outcome.failure.isEmpty());
    QStringList requests;
    for (const HostFailure& f : outcome.absorbed)
        requests.append(f.request + QStringLiteral(": ") + f.error);
    EXPECT_TRUE(requests.contains(QStringLiteral("TicketInfoDisplay_3 NM 02 E: no ticket")))
        << requests.join(QLatin1Char('\n')).toStdString();
    // A second import reports only its own.
    EXPECT_EQ(workspace.importBooking(QString()).absorbed.size(), outcome.absorbed.size());
}

// The import leaves the row memo lists to the first reader that needs them: the tables
// the workspace hands out have every list, and the next import starts without any.
TEST_F(ImportTest, RowMemosAreBuiltWhenTheTablesAreFirstRead) {
    workspace.importBooking(QString());
    // Has to be read before tables() is called, because that call builds the lists and clears the
    // flag.
    ASSERT_TRUE(workspace.state().rowMemosPending);
    const WorkTables& t = workspace.tables();
    EXPECT_FALSE(workspace.state().rowMemosPending);
    // Counts the rows that have a list. The condition inside the inner loop skips tables without a
    // list field.
    int lists = 0;
    for (const WorkTable* table : t.all())
        for (int r = 0; table->hasListField() && r < table->rowCount(); ++r, ++lists)
            EXPECT_FALSE(table->list(r).isEmpty()) << table->name().toStdString() << " " << r;
    // More lists than flight rows proves that at least one other table got its lists too; it also
    // fails if the loop checked nothing.
    EXPECT_GT(lists, t.tbAirInfo.rowCount());
    EXPECT_FALSE(t.tbAirInfo.list(0).value(QStringLiteral("@DEPT")).isEmpty());
}

// The workspace registers the catalogue of Params once and copies it into every later
// import; an edit of Params or another itinerary language registers it anew, and what
// an import writes into its lists never reaches the next one.
TEST(ImportCatalogue, KeptByTheWorkspaceUntilParamsOrTheLanguageChange) {
    // The test edits Params, so it runs on a copy of the program folder and leaves the built one
    // as it was.
    const trovtest::ProgramFolderCopy folder;
    ASSERT_TRUE(folder.isValid());
    RecordingPrompter prompter;
    Workspace workspace(folder.path(), prompter);
    ASSERT_TRUE(workspace.connectHost(kFixture));
    workspace.importBooking(QString());
    // A reference, so after each later import s shows the new state. Whatever must be compared
    // across imports is copied out first.
    CompositionState& s = workspace.state();
    ASSERT_FALSE(s.FlightCatalogue.isEmpty());
    const QStringList flight = s.FlightCatalogue.lines();
    // Any registered name will do as a probe; the first one is used to see whether a value leaks
    // from one state to the next.
    const QString global = s.GlobalList.nameAt(0);
    EXPECT_FALSE(s.GlobalList.value(QStringLiteral("@CoName")).isEmpty());

    // A separate catalogue shows the copying by itself: it fills two states in turn, and a value
    // written into the first must be missing from the second.
    PlaceholderCatalogue catalogue;
    CompositionState other;
    catalogue.registerInto(workspace.da(), other);
    EXPECT_EQ(other.FlightCatalogue.lines(), flight);
    other.GlobalList.setValue(global, QStringLiteral("left by a booking"));
    CompositionState next;
    catalogue.registerInto(workspace.da(), next);
    EXPECT_TRUE(next.GlobalList.value(global).isEmpty());

    // An edited catalogue row is in the next import.
    Dataset& params = workspace.da().tbParams;
    // Kept before the edit, because the import below replaces the list it is read from.
    const QString renamed = s.FlightCatalogue.nameAt(0);
    // locate places the dataset on the row that edit, setFieldText and post then change. Without a
    // match the edit would hit some other row, so the test stops here.
    ASSERT_TRUE(params.locate(QStringLiteral("code"), renamed));
    params.edit();
    params.setFieldText(QStringLiteral("code"), QStringLiteral("@EditedCode"));
    params.post();
    workspace.importBooking(QString());
    EXPECT_TRUE(s.FlightCatalogue.contains(QStringLiteral("@EditedCode")));
    EXPECT_FALSE(s.FlightCatalogue.contains(renamed));
    // An equal size shows that the renamed row took the place of the old one and the catalogue was
    // not added to itself.
    EXPECT_EQ(s.FlightCatalogue.size(), flight.size());

    // The group headers are read in the itinerary's language.
    next.itineraryLanguage = QStringLiteral("e");
    // next was already filled in the earlier language. Registering again must replace its lists,
    // not extend them, and must also notice the edited row.
    catalogue.registerInto(workspace.da(), next);
    // Built directly from Params with nothing kept from before, so it is the standard that the
    // reused catalogue has to equal.
    CompositionState fresh;
    fresh.itineraryLanguage = QStringLiteral("e");
    RegisterPlaceholderCatalogue(workspace.da(), fresh);
    EXPECT_EQ(next.GlobalList.lines(), fresh.GlobalList.lines());
    EXPECT_EQ(next.FlightCatalogue.lines(), fresh.FlightCatalogue.lines());
    EXPECT_TRUE(next.FlightCatalogue.contains(QStringLiteral("@EditedCode")));
}
