// trov-cli's booking commands against broken host folders and reference databases: an
// import that reads no booking fails, writes nothing and says why.
#include "tests/support/hostfolder.h"
#include "tests/support/programfoldercopy.h"
#include "tests/support/trovcli.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The macro has to expand to a string literal, because it is joined to the rest of the path at
// compile time.
const QString kFixture = QStringLiteral(TROV_SOURCE_DIR "/tests/import/fixture");

// A file that cannot be opened gives the same empty array as a file without content, so callers
// have to notice a missing file by what they do with the result.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using ProgramFolder = trovtest::ProgramFolderCopy;

// The import fixture's host with booking replies that go wrong put first.
void MakeHost(const HostFolder& f) {
    // Without the subdirectories flag only files directly in the fixture folder are visited, so
    // using the bare file name cannot make two of them collide.
    QDirIterator it(kFixture, QDir::Files);
    while (it.hasNext()) {
        const QString source = it.next();
        f.write(QFileInfo(source).fileName(), ReadAll(source));
    }
    // Read from the copy just made, so this has to come after the loop. Only the "structured" list
    // is replaced further down; the other settings of host.json stay as they are.
    QJsonObject rules =
        QJsonDocument::fromJson(ReadAll(f.filePath(QStringLiteral("host.json")))).object();
    // The order of this list matters: each special locator has to stand before the general
    // <RecLoc> rule, which fits its request too and would answer INVALID RECORD LOCATOR instead.
    QJsonArray structured;
    // Adds a rule for one exact locator, written as the whole element, such as
    // <RecLoc>QX4Z0V</RecLoc>. A locator sent in another case or with spaces around it would not
    // fit.
    auto booking = [&](const char* locator, const char* reply) {
        structured.append(QJsonObject{
            {QStringLiteral("when"),
             QJsonArray{QStringLiteral("<TicketInfoDisplay_3>"),
                        QStringLiteral("<RecLoc>%1</RecLoc>").arg(QLatin1String(locator))}},
            {QStringLiteral("reply"), QString::fromLatin1(reply)}});
    };
    // This function writes no missing.xml, so the rule points to a reply that cannot be read.
    booking("MISSNG", "missing.xml");
    booking("EMPTY1", "empty.xml");
    booking("TRUNC1", "truncated.xml");
    booking("LATIN1", "latin1.xml");
    booking("NOBOOK", "other.xml");
    booking("QX4Z0V", "secured.xml");
    booking("DEEP01", "deep.xml");
    // The fixture's rules keep their order. The extra rule goes in only before one whose "when" is
    // exactly the single request name; a rule with further conditions does not trigger it. BAD001
    // has no rule above, so it relies on a fixture rule that stands ahead of that point.
    for (const QJsonValue& rule : rules.value(QStringLiteral("structured")).toArray()) {
        // Any other locator, before the fixture's answer for every booking request: the
        // host does not know it.
        if (rule[QStringLiteral("when")].toArray() ==
            QJsonArray{QStringLiteral("<TicketInfoDisplay_3>")})
            structured.append(
                QJsonObject{{QStringLiteral("when"), QJsonArray{QStringLiteral("<RecLoc>")}},
                            {QStringLiteral("reply"), QStringLiteral("invalid.xml")}});
        structured.append(rule);
    }
    rules.insert(QStringLiteral("structured"), structured);
    f.write(QStringLiteral("host.json"), QJsonDocument(rules).toJson());

    f.write("empty.xml", "");
    // Cutting the good booking after 400 bytes leaves elements open. The fixture's booking.xml has
    // to stay longer than that, or the case would send a complete reply.
    f.write(QStringLiteral("truncated.xml"),
            ReadAll(kFixture + QStringLiteral("/booking.xml")).left(400));
    // The byte E9 opens a three-byte sequence in UTF-8, but a "<" follows it. The rest is
    // well-formed and carries a locator, so the encoding is the only reason to refuse it.
    f.write("latin1.xml", "<TicketInfoDisplay_3><PNRBFRetrieve><GenPNRInfo><RecLoc>LATIN1</RecLoc>"
                          "<OwningAgncyName>caf\xe9</OwningAgncyName></GenPNRInfo></PNRBFRetrieve>"
                          "</TicketInfoDisplay_3>");
    // Well-formed XML without the PNRBFRetrieve element that the booking replies here carry, which
    // separates "holds no booking" from "not valid XML".
    f.write("other.xml", "<PNRBFManagement_8><Other/></PNRBFManagement_8>");
    // Takes the error code as %1 and the host's message as %2. The message is what the tests look
    // for in the command's error output.
    const char* const errorReply = "<TicketInfoDisplay_3><ErrText><Err>%1</Err><KlrInErr>0000"
                                   "</KlrInErr><InsertedTextAry/><Text>%2</Text></ErrText>"
                                   "</TicketInfoDisplay_3>";
    f.write(QStringLiteral("secured.xml"),
            QString::fromLatin1(errorReply)
                .arg(QStringLiteral("D0001204"),
                     QStringLiteral("SECURED PNR - NO ACCESS FROM THIS AGENCY"))
                .toUtf8());
    f.write(QStringLiteral("invalid.xml"),
            QString::fromLatin1(errorReply)
                .arg(QStringLiteral("D0001002"), QStringLiteral("INVALID RECORD LOCATOR"))
                .toUtf8());
    // A field nested 110,000 levels deep (about 0.9 MB).
    constexpr int kDepth = 110000;
    // Both repeats need the same count for the reply to be well-formed. The tags hold no text of
    // their own, so the whole text of the field is DEEP, found at the innermost level.
    f.write(QStringLiteral("deep.xml"),
            "<TicketInfoDisplay_3><PNRBFRetrieve><GenPNRInfo><RecLoc>DEEP01</RecLoc>"
            "<OwningAgncyName>" +
                QByteArray("<a>").repeated(kDepth) + "DEEP" + QByteArray("</a>").repeated(kDepth) +
                "</OwningAgncyName></GenPNRInfo></PNRBFRetrieve></TicketInfoDisplay_3>");
}

// Puts the command and its own options first and adds the two folders after them. Only the paths
// are kept, so both folder objects have to live until the command has run.
QStringList Args(std::initializer_list<QString> head, const ProgramFolder& program,
                 const HostFolder& host) {
    QStringList args(head);
    args << QStringLiteral("--folder") << program.path() << QStringLiteral("--host") << host.path();
    return args;
}

} // namespace

// All 32 runs, eight locators by four commands, share one program folder and one host. That works
// because no run may write anything; a page left by one run would also fail the runs after it.
TEST(TrovCliImport, NoBookingReadFailsWritesNothingAndSaysWhy) {
    const ProgramFolder program;
    HostFolder host;
    MakeHost(host);
    struct Case {
        const char* locator;
        const char* reason;
    };
    // Each reason is a part of the expected error text. ZZZ999, for example, fits none of the
    // special rules, falls to the general <RecLoc> rule, gets invalid.xml and so reports that
    // reply's text. The lower-case qx4z0v reaches secured.xml only if the command turns it into
    // capitals before asking.
    const Case cases[] = {
        {"MISSNG", "missing.xml cannot be read"},
        {"EMPTY1", "The booking reply is empty"},
        {"TRUNC1", "The booking reply is not valid XML"},
        {"LATIN1", "latin1.xml is not valid UTF-8"},
        {"NOBOOK", "The booking reply holds no booking"},
        {"qx4z0v", "SECURED PNR - NO ACCESS FROM THIS AGENCY"}, // taken in capitals
        {"ZZZ999", "INVALID RECORD LOCATOR"},
        {"BAD001", "RateAmt: '12X'"}, // malformed data stops the import
    };
    const QString out = program.filePath(QStringLiteral("itinerary.htm"));
    for (const Case& c : cases) {
        const QString locator = QString::fromLatin1(c.locator);
        // Every command that needs a booking has to fail alike. With "-" as the output no file is
        // named, so for that command the check for an empty standard output is the one that
        // counts.
        const QStringList commands[] = {
            {QStringLiteral("import"), QStringLiteral("--pnr"), locator},
            {QStringLiteral("compose"), QStringLiteral("--pnr"), locator, QStringLiteral("--out"),
             out},
            {QStringLiteral("compose"), QStringLiteral("--pnr"), locator, QStringLiteral("--out"),
             QStringLiteral("-")},
            {QStringLiteral("sms"), QStringLiteral("--pnr"), locator},
        };
        for (const QStringList& command : commands) {
            QStringList args = command;
            args << QStringLiteral("--folder") << program.path() << QStringLiteral("--host")
                 << host.path();
            const CliRun run = TrovCli(args);
            // Labels a failed check with the command and its error output, since the same line
            // checks every combination.
            const std::string what = QString(command.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                                             QString::fromUtf8(run.err))
                                         .toStdString();
            EXPECT_EQ(run.exitCode, 1) << what;
            EXPECT_EQ(run.out, QByteArray()) << what;
            EXPECT_FALSE(QFileInfo::exists(out)) << what;
            // Searched for anywhere in the output, so warnings about earlier requests may come
            // before it.
            EXPECT_TRUE(run.err.contains("trov-cli: no booking was read: ")) << what;
            EXPECT_TRUE(run.err.contains(c.reason)) << what;
        }
    }
}

// The import reads a deeply nested reply like any other, and warns of each request that
// failed on its way (the fixture host has no ticket for passenger 02 and no replies for
// some segment details).
TEST(TrovCliImport, DeepReplyIsReadAndAbsorbedFailuresAreWarned) {
    const ProgramFolder program;
    HostFolder host;
    MakeHost(host);
    const CliRun deep =
        TrovCli(Args({QStringLiteral("import"), QStringLiteral("--pnr"), QStringLiteral("DEEP01")},
                     program, host));
    // Stops here on failure, as the checks below would otherwise judge output that is no booking.
    ASSERT_EQ(deep.exitCode, 0) << deep.err.toStdString();
    // Standard output has to be the JSON document alone. Any other text around it would make
    // parsing fail and give an empty object, which fails both checks below.
    const QJsonObject booking = QJsonDocument::fromJson(deep.out).object();
    EXPECT_EQ(booking.value(QStringLiteral("recordLocator")).toString(), QStringLiteral("DEEP01"));
    EXPECT_TRUE(booking.value(QStringLiteral("globalList"))
                    .toArray()
                    .contains(QStringLiteral("@CoName=DEEP")));

    const QString log = program.filePath(QStringLiteral("import.log"));
    const CliRun run =
        TrovCli(Args({QStringLiteral("import"), QStringLiteral("--log"), log}, program, host));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Trimming drops the final line break, which would otherwise split off an empty last entry and
    // upset both the form check and the count.
    const QList<QByteArray> warnings = run.err.trimmed().split('\n');
    EXPECT_TRUE(warnings.contains("warning: TicketInfoDisplay_3 NM 02 E failed: no ticket"))
        << run.err.toStdString();
    for (const QByteArray& line : warnings)
        EXPECT_TRUE(line.startsWith("warning: ") && line.contains(" failed: ")) << line.data();
    // One warning for every error the log records.
    EXPECT_EQ(warnings.size(), ReadAll(log).count("\n錯誤> "));
}

// The host is intact in every case and shared. The program folder is made anew for each case,
// because the damage is done to its files and must not reach the next one.
TEST(TrovCliImport, UnusableLanguageDatabaseOrNoTemplateFails) {
    HostFolder host;
    MakeHost(host);
    struct Case {
        const char* name;
        std::function<void(const ProgramFolder&)> damage;
        const char* reason;
        // Also decides which commands run: 1 means that every command fails, 2 that only composing
        // does.
        int exitCode;
    };
    // ASSERT_TRUE leaves only the function it stands in, so this lambda has to return nothing, and
    // the test itself goes on after a failed write. The file is closed on return, before the
    // command reads it.
    auto write = [](const QString& path, const QByteArray& data) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    };
    const Case cases[] = {
        {"missing",
         [](const ProgramFolder& p) {
             ASSERT_TRUE(QFile::remove(p.filePath(QStringLiteral("Data/TW.mdb"))));
         },
         "The language database", 1},
        {"corrupt",
         [&](const ProgramFolder& p) {
             // The file exists and can be read but is no database, unlike in the case before.
             write(p.filePath(QStringLiteral("Data/TW.mdb")), QByteArray(4096, 'x'));
         },
         "The language database", 1},
        {"unknown translation code",
         [&](const ProgramFolder& p) {
             // Replaces the whole settings file. TW.mdb stays intact, so the error has to come
             // from looking for the database that the code XX names.
             write(p.filePath(QStringLiteral("Trov.ini")), "[System]\nTranslation=XX\n");
         },
         "XX.mdb", 1},
        {"empty Template table",
         [](const ProgramFolder& p) {
             // The table stays and only its rows go. The database still opens, so the failure
             // belongs to composing and not to the import.
             p.sql(QStringLiteral("TW.mdb"), {QStringLiteral("DELETE FROM Template")});
         },
         "holds no template", 2},
    };
    for (const Case& c : cases) {
        const ProgramFolder program;
        c.damage(program);
        const QString out = program.filePath(QStringLiteral("itinerary.htm"));
        QList<QStringList> commands = {{QStringLiteral("compose"), QStringLiteral("--out"), out}};
        if (c.exitCode == 1) { // the import itself needs the language database
            commands.append(QStringList{QStringLiteral("import")});
            commands.append(QStringList{QStringLiteral("sms")});
        }
        for (const QStringList& command : commands) {
            const CliRun run =
                TrovCli(command + QStringList{QStringLiteral("--folder"), program.path(),
                                              QStringLiteral("--host"), host.path()});
            EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err.toStdString();
            EXPECT_EQ(run.out, QByteArray()) << c.name;
            EXPECT_FALSE(QFileInfo::exists(out)) << c.name;
            EXPECT_TRUE(run.err.contains(c.reason)) << c.name << ": " << run.err.toStdString();
        }
    }
}

// The host is chosen from the settings the workspace reads, yet a bad choice still ends
// the command alone: nothing of the folder's own faults (here its missing language
// database) is written before it.
TEST(TrovCliImport, ABadHostChoiceIsTheOnlyErrorEvenWithoutADatabase) {
    const ProgramFolder program;
    // Provides the second fault that must stay unmentioned. Without it the single-line check below
    // would prove little.
    ASSERT_TRUE(QFile::remove(program.filePath(QStringLiteral("Data/TW.mdb"))));
    // The first case gives an address with plain http, which is refused. The second gives no host
    // option at all and relies on the folder's settings naming none.
    const struct {
        QStringList host;
        QString message;
    } cases[] = {
        {{QStringLiteral("--host-url"), QStringLiteral("http://xmlselect.example/XMLSelect")},
         QStringLiteral("http://")},
        {{}, QStringLiteral("No host is configured")},
    };
    for (const auto& c : cases) {
        const CliRun run = TrovCli(
            QStringList{QStringLiteral("import"), QStringLiteral("--folder"), program.path()} +
            c.host);
        // Exit code 2 marks a wrong choice of host, where an import that was tried and failed
        // gives 1.
        EXPECT_EQ(run.exitCode, 2) << c.message.toStdString();
        EXPECT_EQ(run.out, QByteArray());
        const QString err = QString::fromUtf8(run.err);
        // Exactly one line break means exactly one message; a complaint about the database would
        // add a second.
        EXPECT_TRUE(err.startsWith(QStringLiteral("trov-cli: ")) && err.contains(c.message) &&
                    err.count(QLatin1Char('\n')) == 1)
            << err.toStdString();
    }
}

// The reference summary names what could not be opened, one line each, and fails.
TEST(TrovCliRefdata, ADatabaseThatCannotBeOpenedIsNamedAndFails) {
    const ProgramFolder program;
    ASSERT_TRUE(QFile::remove(program.filePath(QStringLiteral("Data/TW.mdb"))));
    const CliRun run =
        TrovCli({QStringLiteral("refdata"), QStringLiteral("--folder"), program.path()});
    EXPECT_EQ(run.exitCode, 1);
    // The summary is still printed when the command fails: the table that cannot be reached is
    // marked in its row, and Sysdb, which does not depend on the removed file, still gives its
    // count.
    EXPECT_TRUE(run.out.contains("AirLines       not open")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Sysdb          1 rows")) << run.out.toStdString();
    const QString err = QString::fromUtf8(run.err);
    EXPECT_TRUE(err.startsWith(QStringLiteral("error: The database ")) &&
                err.endsWith(QStringLiteral("TW.mdb does not exist\n")) &&
                err.count(QLatin1Char('\n')) == 1)
        << err.toStdString();
}
