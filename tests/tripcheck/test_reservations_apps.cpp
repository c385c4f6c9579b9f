// What the traveller's apps read from the itinerary: KDE's travel-reservation extractor
// (Debian's libkpimitinerary-bin) run on the saved HTML of every demo booking and HTML
// template, and on a mail made from the mailed HTML. What it finds must be the booking
// as the import read it: airline, flight number, airports, times in UTC, passenger and
// reservation number of every flight, and every hotel and car.
#include "app/workspace.h"
#include "base/clock.h"
#include "base/prompter.h"
#include "editor/maildelivery.h"
#include "editor/wkhtmltopdfconverter.h"
#include "tests/support/programfoldercopy.h"
#include "tests/support/qstringprinter.h"
#include "tests/support/recordingmailclient.h"
#include "tests/support/trovcli.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Where no executable stands at this path, SetUp skips each test of the fixture instead of failing
// it.
const QString kExtractor =
    QStringLiteral("/usr/lib/x86_64-linux-gnu/libexec/kf5/kitinerary-extractor");
// Every booking here is imported once and then composed with 6 templates in 2 forms, which makes 4
// * 12 = 48 saved files to extract.
const char* const kBookings[] = {"K7TQ2M", "G4RPX9", "N8WD3L", "B2HJ5V"};
const char* const kHtmlTemplates[] = {"001", "002", "003", "004", "006", "701"};
// Passed as --now to each command line run and set as the fixed clock in the mail test, so both
// see the same moment. It has to lie before the demo journeys of 2027: an itinerary leaves out
// stays that have ended, while Expected lists every hotel and car whatever its date.
const QString kNow = QStringLiteral("2026-03-01T09:00:00");

// The zones of the demo bookings' airports, written here so that the expected times do
// not come from the data the itinerary is made from.
QTimeZone ZoneOf(const QString& airport) {
    // An airport that is not listed gives an empty id and so an invalid QTimeZone, and its flight
    // times come out as empty text. A demo booking that flies to a new airport needs its entry
    // here.
    static const QHash<QString, QByteArray> zones = {
        {"TPE", "Asia/Taipei"},   {"HKG", "Asia/Hong_Kong"}, {"LHR", "Europe/London"},
        {"EDI", "Europe/London"}, {"NRT", "Asia/Tokyo"},     {"HND", "Asia/Tokyo"},
        {"CTS", "Asia/Tokyo"},    {"ITM", "Asia/Tokyo"},     {"FUK", "Asia/Tokyo"},
        {"KIX", "Asia/Tokyo"},    {"PUS", "Asia/Seoul"},     {"CJU", "Asia/Seoul"},
        {"GMP", "Asia/Seoul"},    {"ICN", "Asia/Seoul"},     {"BKK", "Asia/Bangkok"},
        {"CNX", "Asia/Bangkok"},  {"GUM", "Pacific/Guam"},   {"HNL", "Pacific/Honolulu"},
    };
    return QTimeZone(zones.value(airport));
}

// Brings times written with different offsets to one text, so that equal moments compare equal:
// 2027-03-12T19:10:00+08:00 becomes 2027-03-12T11:10:00Z. An invalid time gives an empty string.
QString Utc(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODate);
}

// One line per reservation an app must show, in a form both sides can be brought to.
using Lines = QSet<QString>;

// Expected and Found both build their lines here, so the order of the parts is the same on both
// sides. The lines are compared as whole strings, and one differing character makes a flight both
// missing and surplus.
QString FlightLine(const QString& airline, const QString& number, const QString& from,
                   const QString& to, const QString& departs, const QString& arrives,
                   const QString& passenger, const QString& locator) {
    return QStringList{
        QStringLiteral("flight"), airline, number, from, to, departs, arrives, passenger, locator}
        .join(u'|');
}

// The start is a bare date without a time of day. Cars pass an empty name, so they are matched by
// date, passenger and reservation number alone.
QString StayLine(const char* kind, const QString& name, const QString& start,
                 const QString& passenger, const QString& number) {
    return QStringList{QLatin1String(kind), name, start, passenger, number}.join(u'|');
}

// What the import of the booking says the traveller has: every passenger on every flight
// with times, every passenger in every hotel and car.
Lines Expected(const QJsonObject& import) {
    // A key that is not in the JSON reads as an empty object or array, so an import without tables
    // yields an empty set and no error here.
    const QJsonObject tables = import[QStringLiteral("tables")].toObject();
    // Airline code to that airline's own locator. A line such as CX=ZZ9ZZ9 is cut at its first
    // equals sign into the key CX and the value ZZ9ZZ9.
    QHash<QString, QString> locators;
    for (const QJsonValue& line : import[QStringLiteral("vendorLocators")].toArray())
        locators.insert(line.toString().section(u'=', 0, 0), line.toString().section(u'=', 1));
    const QString recordLocator = import[QStringLiteral("recordLocator")].toString();
    // Cuts surrounding blanks, because the lines are compared character by character. A missing
    // field reads as empty text.
    auto field = [](const QJsonValue& row, const char* name) {
        return row[QLatin1String(name)].toString().trimmed();
    };
    // Takes dates such as 20270312; text in another form gives an invalid date.
    auto day = [](const QString& yyyymmdd) {
        return QDate::fromString(yyyymmdd, QStringLiteral("yyyyMMdd"));
    };
    Lines lines;
    for (const QJsonValue& p : tables[QStringLiteral("tbPassenger")].toArray()) {
        const QString name = field(p, "Name");
        for (const QJsonValue& a : tables[QStringLiteral("tbAirInfo")].toArray()) {
            if (field(a, "FltNum").isEmpty() || field(a, "Dt").isEmpty())
                continue; // open: no flight to show
            const QString from = field(a, "StartAirp");
            const QString to = field(a, "EndAirp");
            // The tables hold local times, so each end of the flight gets its own date and its own
            // airport's zone. Over the date line this matters: leaving on 8 January at 07:35
            // (+10:00) is 21:35 UTC on the 7th, and arriving on 7 January at 18:50 (-10:00) is
            // 04:50 UTC on the 8th, after the departure again.
            const QDateTime departs(day(field(a, "Dt")),
                                    QTime::fromString(field(a, "StartTm"), u"HH:mm"), ZoneOf(from));
            const QDateTime arrives(day(field(a, "Et")),
                                    QTime::fromString(field(a, "EndTm"), u"HH:mm"), ZoneOf(to));
            // An airline without a vendor locator falls back to the booking's record locator.
            lines.insert(FlightLine(field(a, "AirV"), field(a, "FltNum"), from, to, Utc(departs),
                                    Utc(arrives), name,
                                    locators.value(field(a, "AirV"), recordLocator)));
        }
        // Stays are added for each passenger, inside the outer loop, and no stay is dropped for
        // being past.
        for (const QJsonValue& h : tables[QStringLiteral("tbHotelInfo")].toArray())
            lines.insert(StayLine("hotel", field(h, "PropName"),
                                  day(field(h, "StartDt")).toString(Qt::ISODate), name,
                                  field(h, "ConfNum")));
        for (const QJsonValue& c : tables[QStringLiteral("tbCarInfo")].toArray())
            lines.insert(StayLine("car", QString(), day(field(c, "StartDt")).toString(Qt::ISODate),
                                  name, field(c, "ConfNum")));
    }
    return lines;
}

// A time of the extractor's output: an ISO text, or an object with it as "@value".
QDateTime TimeOf(const QJsonValue& value) {
    // A missing value ends as an empty text and an invalid time, which shows up as an empty part
    // of the line and so as a mismatch.
    const QString text =
        value.isObject() ? value[QStringLiteral("@value")].toString() : value.toString();
    return QDateTime::fromString(text, Qt::ISODate);
}

// The same lines from what the extractor found.
Lines Found(const QJsonArray& found) {
    Lines lines;
    for (const QJsonValue& r : found) {
        const QJsonValue of = r[QStringLiteral("reservationFor")];
        // The type decides which fields are read. Any other type becomes a line starting with
        // "unexpected", which Expected never makes, so a surplus find fails the comparison and
        // names its type.
        const QString type = r[QStringLiteral("@type")].toString();
        const QString passenger = r[QStringLiteral("underName")][QStringLiteral("name")].toString();
        const QString number = r[QStringLiteral("reservationNumber")].toString();
        if (type == QLatin1String("FlightReservation"))
            lines.insert(FlightLine(
                of[QStringLiteral("airline")][QStringLiteral("iataCode")].toString(),
                of[QStringLiteral("flightNumber")].toString(),
                of[QStringLiteral("departureAirport")][QStringLiteral("iataCode")].toString(),
                of[QStringLiteral("arrivalAirport")][QStringLiteral("iataCode")].toString(),
                Utc(TimeOf(of[QStringLiteral("departureTime")])),
                Utc(TimeOf(of[QStringLiteral("arrivalTime")])), passenger, number));
        else if (type == QLatin1String("LodgingReservation"))
            lines.insert(
                StayLine("hotel", of[QStringLiteral("name")].toString(),
                         TimeOf(r[QStringLiteral("checkinTime")]).date().toString(Qt::ISODate),
                         passenger, number));
        else if (type == QLatin1String("RentalCarReservation"))
            lines.insert(
                StayLine("car", QString(),
                         TimeOf(r[QStringLiteral("pickupTime")]).date().toString(Qt::ISODate),
                         passenger, number));
        else
            lines.insert(QStringLiteral("unexpected|") + type);
    }
    return lines;
}

// Base64 in lines of 76 characters, as a mail carries it.
QByteArray Wrapped(const QByteArray& base64) {
    // The last line may be shorter: 100 characters become lines of 76 and 24, each ended by CR LF.
    // Empty input gives empty output.
    QByteArray out;
    for (qsizetype at = 0; at < base64.size(); at += 76)
        out += base64.mid(at, 76) + "\r\n";
    return out;
}

// Runs the extractor as a separate process on files written to a temporary folder. The command
// line runs and the in-process workspace use the same copy of the program folder, so the expected
// and the composed reservations come from the same data.
class ReservationsForAppsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo(kExtractor).isExecutable())
            GTEST_SKIP() << kExtractor.toStdString()
                         << " is not installed (Debian package libkpimitinerary-bin)";
        // An executable file can still fail to run, for instance when a shared library is missing.
        // Asking for its version finds that out first, and such a machine skips the tests too.
        QProcess probe;
        probe.start(kExtractor, {QStringLiteral("--version")});
        if (!probe.waitForStarted() || !probe.waitForFinished(60000) ||
            probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            GTEST_SKIP() << kExtractor.toStdString()
                         << " cannot start: " << probe.errorString().toStdString();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(program.isValid());
    }

    // Arguments common to import and compose, so both read the same booking from the same folder
    // and host at the same moment. The command comes first, and callers append their own options
    // at the end.
    QStringList bookingArguments(const char* command, const char* locator) const {
        return {QString::fromLatin1(command),
                QStringLiteral("--folder"),
                program.path(),
                QStringLiteral("--host"),
                QStringLiteral(TROV_SOURCE_DIR "/demo/host"),
                QStringLiteral("--pnr"),
                QString::fromLatin1(locator),
                QStringLiteral("--now"),
                kNow};
    }

    // What the extractor finds in a file, with its messages on failure.
    static QJsonArray Extract(const QString& path) {
        QProcess extractor;
        // Setting a process environment replaces the inherited one as a whole, so the system's is
        // copied and only the platform plugin is changed. With "offscreen" Qt needs no display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        extractor.setProcessEnvironment(env);
        extractor.start(kExtractor, {path});
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a failure the document is empty, and the caller compares an empty
        // set.
        EXPECT_TRUE(extractor.waitForFinished(120000)) << path.toStdString();
        const QByteArray out = extractor.readAllStandardOutput();
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError)
            << path.toStdString() << ": " << extractor.readAllStandardError().toStdString();
        return doc.array();
    }

    QTemporaryDir dir;
    trovtest::ProgramFolderCopy program;
};

} // namespace

// For each booking one import gives the expected lines. Then the 12 compositions are started
// together, awaited in the order of their start, and each finished file is extracted and compared.
TEST_F(ReservationsForAppsTest, ExtractorFindsTheBookingInEverySavedHtmlItinerary) {
    for (const char* locator : kBookings) {
        const CliRun import = TrovCli(bookingArguments("import", locator));
        ASSERT_EQ(import.exitCode, 0) << import.err.toStdString();
        const Lines expected = Expected(QJsonDocument::fromJson(import.out).object());
        // Without this an empty expectation would match an extractor that finds nothing, and the
        // test would pass without checking anything.
        ASSERT_FALSE(expected.isEmpty()) << locator;
        // The compositions of one booking run at once.
        std::vector<std::pair<QString, std::unique_ptr<QProcess>>> runs;
        for (const char* sno : kHtmlTemplates) {
            for (const char* suffix : {".htm", "-split.html"}) {
                // The name holds booking, template and form, as in K7TQ2M-001.htm and
                // K7TQ2M-001-split.html, so compositions running at the same time never write to
                // the same file.
                const QString path = dir.filePath(QStringLiteral("%1-%2%3").arg(
                    QLatin1String(locator), QLatin1String(sno), QLatin1String(suffix)));
                QStringList args = bookingArguments("compose", locator);
                args << QStringLiteral("--template") << QLatin1String(sno)
                     << QStringLiteral("--out") << path;
                // The leading dash of the suffix marks the split form.
                if (QLatin1String(suffix).startsWith('-'))
                    args << QStringLiteral("--split");
                // The list owns the running process and keeps its path beside it until the loop
                // below waits for it.
                runs.emplace_back(path, StartTrovCli(args));
            }
        }
        // Only for the printed summary: it starts at the full count and drops to the smallest
        // number of expected lines found in any file. The verdict comes from the comparison of the
        // sets, which also catches surplus lines.
        qsizetype fewest = expected.size();
        for (auto& [path, process] : runs) {
            // The file may only be read once its process has ended.
            const CliRun run = FinishTrovCli(*process);
            ASSERT_EQ(run.exitCode, 0) << path.toStdString() << run.err.toStdString();
            const Lines found = Found(Extract(path));
            fewest = std::min(fewest, (found & expected).size());
            EXPECT_EQ(found, expected)
                << path.toStdString() << "\nmissing: "
                << QStringList((expected - found).values()).join(u'\n').toStdString()
                << "\nnot in the booking: "
                << QStringList((found - expected).values()).join(u'\n').toStdString();
        }
        std::printf("%s: the extractor finds at least %lld of the %lld reservations of the "
                    "import in each of %zu saved files\n",
                    locator, static_cast<long long>(fewest),
                    static_cast<long long>(expected.size()), runs.size());
    }
}

// Composes in this process and sends through a recording client, then wraps the HTML file of the
// recorded message in a mail built by hand. The expected lines still come from a separate import
// run on the command line.
TEST_F(ReservationsForAppsTest, ExtractorFindsTheBookingInAMailOfTheMailedHtml) {
    trov::Clock::setFixed(QDateTime::fromString(kNow, Qt::ISODate));
    trov::RecordingPrompter prompter;
    trov::Workspace workspace(program.path(), prompter);
    ASSERT_TRUE(workspace.connectHost(QStringLiteral(TROV_SOURCE_DIR "/demo/host")));
    workspace.selectTemplate(QStringLiteral("001"));
    ASSERT_TRUE(workspace.importBooking(QStringLiteral("K7TQ2M")).bookingRead);
    // Composed once, so both variants start from the same HTML and differ only in what sending
    // makes of it.
    const QString body = workspace.compose(false, false).bodyHtml;
    const CliRun import = TrovCli(bookingArguments("import", "K7TQ2M"));
    ASSERT_EQ(import.exitCode, 0) << import.err.toStdString();
    const Lines expected = Expected(QJsonDocument::fromJson(import.out).object());

    // The Big5 and the Unicode body, each as the HTML part of a MIME mail.
    for (const trov::MailVariant variant :
         {trov::MailVariant::BodyBig5, trov::MailVariant::BodyUtf8}) {
        // A new list for each variant, so that exactly one message is expected in it.
        QList<trov::MailMessage> sent;
        RecordingMailClient client(sent);
        trov::WkhtmltopdfConverter converter(workspace.programFolder());
        trov::SendItineraryMail(workspace, variant, body, converter, client);
        ASSERT_EQ(sent.size(), 1);
        // The HTML is taken from the file the message points to and not from the composed body, so
        // the bytes are those written for this variant's charset.
        QFile html(sent.first().attachmentPath);
        ASSERT_TRUE(html.open(QIODevice::ReadOnly));
        const QString charset = trov::DetailsOf(variant).charset;
        // The header has to name the charset the file's bytes are in, or the names would be
        // decoded wrongly. Base64 carries those bytes unchanged through a mail of plain ASCII, and
        // the empty line after the last header starts the body.
        const QByteArray mail = "From: agent@example.com\r\nTo: traveller@example.com\r\n"
                                "Subject: Itinerary\r\nMIME-Version: 1.0\r\n"
                                "Content-Type: text/html; charset=" +
                                charset.toLatin1() +
                                "\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                                Wrapped(html.readAll().toBase64());
        // Named after the charset, so each variant has a mail file of its own.
        const QString path = dir.filePath(charset + QStringLiteral(".eml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(mail);
        // Closing flushes the buffered bytes to disk before the extractor, another process, opens
        // the file.
        file.close();
        const Lines found = Found(Extract(path));
        EXPECT_EQ(found, expected) << charset.toStdString();
        std::printf("mail in %s: the extractor finds %lld reservations\n", qPrintable(charset),
                    static_cast<long long>(found.size()));
    }
    trov::Clock::reset();
}
