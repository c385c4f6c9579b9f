// The files and output of trov-cli runs: conversions side by side, failed conversions,
// arguments that name nothing, and standard output on a full disk.
#include "deliveryfixture.h"

#include "editor/pdfconverter.h"
#include "tests/support/programfoldercopy.h"
#include "tests/support/sqlfile.h"
#include "tests/support/trovcli.h"

using namespace deliverytest;
using trov::IsCompletePdf;

namespace {

// Runs trov-cli as a separate process and judges it by its exit code, its standard error and the
// files it leaves. The fixture gives a test its own program folder and output folder, and SetUp
// puts a settings file and a converter script into the program folder. A test that needs another
// converter overwrites one of these before it starts a run, since the run finds both there. The
// last test stands outside the fixture and points standard output at a device that is always full.
const QString kHost = QStringLiteral(TROV_SOURCE_DIR "/demo/host");

// A program folder of the test's own whose PDF converter is a stand-in for wkhtmltopdf:
// it copies the HTML it is given into a small PDF after a pause, so that two runs overlap.
class CliOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.isValid() && out.isValid());
        WriteFile(program.filePath(Q("Trov.ini")), "[System]\r\nPdfConverter=wkhtmltopdf\r\n");
        // The percent signs pass through C++ unchanged and are halved by the shell's printf, so
        // '%%%%EOF' arrives in the file as %%EOF. The script reads $input and $out, which the
        // kLastTwoArguments prefix has to set first.
        WriteScript(program.filePath(Q("wkhtmltopdf")),
                    QByteArray(kLastTwoArguments) +
                        "sleep 1\n{ printf '%%PDF-1.4\\n'; cat \"$input\"; "
                        "printf '\\n%%%%EOF\\n'; } > \"$out\"\n");
    }
    QStringList compose(const QStringList& more) const {
        return QStringList{Q("compose"), Q("--folder"), program.path(), Q("--host"), kHost} + more;
    }
    // Composes K7TQ2M into first.pdf and B2HJ5V into second.pdf by two runs at once;
    // both must succeed.
    void composeSideBySide() const {
        // Both processes are started before either is waited for; finishing the first before
        // starting the second would run them in turn and test nothing. The first passes no --pnr
        // and relies on K7TQ2M being the booking composed by default.
        const auto a = StartTrovCli(compose({Q("--out"), first()}));
        const auto b = StartTrovCli(compose({Q("--pnr"), Q("B2HJ5V"), Q("--out"), second()}));
        const CliRun runA = FinishTrovCli(*a);
        const CliRun runB = FinishTrovCli(*b);
        // A failed ASSERT only returns from this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(runA.exitCode, 0) << runA.err.toStdString();
        ASSERT_EQ(runB.exitCode, 0) << runB.err.toStdString();
    }
    QString first() const { return out.filePath(Q("first.pdf")); }
    QString second() const { return out.filePath(Q("second.pdf")); }
    QString savemirpath() const {
        return trovtest::QueryText(program.filePath(Q("Data/sys.mdb")),
                                   Q("SELECT savemirpath FROM Sysdb"));
    }

    trovtest::ProgramFolderCopy program;
    // Kept apart from the program folder, so that a listing of it shows just what the runs wrote.
    // It is removed with its contents when the fixture is destroyed.
    QTemporaryDir out;
};

TEST_F(CliOutputTest, ConversionsSideBySideKeepTheirOwnBookingAndLeaveNoWorkFiles) {
    const QString before = savemirpath();
    ASSERT_NO_FATAL_FAILURE(composeSideBySide());

    const QByteArray pdfA = ReadFile(first());
    const QByteArray pdfB = ReadFile(second());
    // The absence of the other booking matters as much as the presence of its own: two runs
    // sharing a work file could each end with a valid PDF of the wrong booking.
    EXPECT_TRUE(pdfA.contains("K7TQ2M") && !pdfA.contains("B2HJ5V"));
    EXPECT_TRUE(pdfB.contains("B2HJ5V") && !pdfB.contains("K7TQ2M"));
    // The PDF's title names the booking.
    EXPECT_TRUE(pdfB.contains("<title>B2HJ5V - ")) << pdfB.left(400).toStdString();
    EXPECT_FALSE(QFileInfo::exists(program.filePath(Q("temp.htm"))));
    // Hidden files are listed too, so a leftover temporary file with a leading dot fails the
    // comparison. Sorting by name makes the order match the expected list.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{Q("first.pdf"), Q("second.pdf")}));
    // A batch run does not move the desktop's save folder.
    EXPECT_EQ(savemirpath(), before);
}

// The same with the WebEngine converter: each run starts a helper of its own.
TEST_F(CliOutputTest, WebEngineConversionsSideBySideKeepTheirOwnBooking) {
    if (!QFileInfo::exists(Q(TROV_PROGRAM_DIR "/trov-pdf")))
        GTEST_SKIP() << "built without windows: no PDF helper";
    // Replaces the settings written by SetUp, and must come before the runs start.
    WriteFile(program.filePath(Q("Trov.ini")), "[System]\r\nPdfConverter=webengine\r\n");
    ASSERT_NO_FATAL_FAILURE(composeSideBySide());
    const QString textA = PdfText(first());
    const QString textB = PdfText(second());
    EXPECT_TRUE(textA.contains(Q("K7TQ2M")) && !textA.contains(Q("B2HJ5V")));
    EXPECT_TRUE(textB.contains(Q("B2HJ5V")) && !textB.contains(Q("K7TQ2M")));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{Q("first.pdf"), Q("second.pdf")}));
}

TEST_F(CliOutputTest, FailedConversionKeepsTheOlderPdf) {
    WriteScript(program.filePath(Q("wkhtmltopdf")),
                QByteArray(kLastTwoArguments) + "printf '%%PDF-1.4 half' > \"$out\"\nexit 1\n");
    const QString pdf = out.filePath(Q("K7TQ2M.pdf"));
    const QByteArray older = "%PDF-1.4 yesterday's itinerary\n%%EOF\n";
    WriteFile(pdf, older);
    const CliRun run = TrovCli(compose({Q("--out"), pdf}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("wkhtmltopdf")) << run.err.toStdString();
    EXPECT_EQ(ReadFile(pdf), older);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{Q("K7TQ2M.pdf")});
}

TEST_F(CliOutputTest, ArgumentsThatNameNothingAreErrors) {
    struct Case {
        QStringList args;
        QList<QByteArray> said;
    };
    // Each text in the second list must occur in the message: for template 999 that includes 001
    // and 006 besides the complaint itself.
    const Case cases[] = {
        {{Q("--template"), Q("999")}, {"there is no template 999", "001", "006"}},
        {{Q("--uncheck"), Q("9")}, {"--uncheck 9", "no passenger or ticket"}},
    };
    for (const Case& c : cases) {
        const QString htm = out.filePath(Q("x.htm"));
        const CliRun run = TrovCli(compose(c.args + QStringList{Q("--out"), htm}));
        const std::string what = c.args.join(QLatin1Char(' ')).toStdString();
        // Status 2 marks a fault in the arguments, unlike the 1 expected when a conversion or a
        // write fails.
        EXPECT_EQ(run.exitCode, 2) << what;
        for (const QByteArray& text : c.said)
            EXPECT_TRUE(run.err.contains(text)) << what << ": " << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(htm)) << what;
    }
}

// trov-cli runs the PDF helper found beside itself: a copy of trov-cli without one, or
// with one that crashes, fails the command with the reason and writes no PDF.
TEST_F(CliOutputTest, MissingOrCrashingPdfHelperFailsTheCommand) {
    if (!QFileInfo::exists(Q(TROV_PROGRAM_DIR "/trov-pdf")))
        GTEST_SKIP() << "built without windows: no PDF helper";
    WriteFile(program.filePath(Q("Trov.ini")), "[System]\r\nPdfConverter=webengine\r\n");
    // The copy goes into the program folder because that folder has no trov-pdf until the loop
    // below writes one.
    const QString cli = program.filePath(Q("trov-cli"));
    ASSERT_TRUE(QFile::copy(Q(TROV_PROGRAM_DIR "/trov-cli"), cli));
    ASSERT_TRUE(QFile::setPermissions(cli, QFile::permissions(cli) | QFileDevice::ExeOwner));
    const struct {
        const char* what;
        QByteArray helper; // empty: none
        const char* said;
    } cases[] = {
        {"missing", {}, "The PDF converter trov-pdf is missing"},
        {"crashing", "kill -SEGV $$\n", "trov-pdf stopped abnormally"},
    };
    // The order of the cases matters: the helper script written for the crashing case stays in the
    // folder, so the missing case has to run first. The script sends SIGSEGV to its own shell, so
    // the helper ends by a signal and not with an exit code.
    for (const auto& c : cases) {
        if (!c.helper.isEmpty())
            WriteScript(program.filePath(Q("trov-pdf")), c.helper);
        const QString pdf = out.filePath(Q("x.pdf"));
        QProcess run;
        run.start(cli, compose({Q("--out"), pdf}));
        ASSERT_TRUE(run.waitForFinished(180000)) << c.what;
        const QByteArray err = run.readAllStandardError();
        // The helper's crash must not take trov-cli down with it: it has to exit by itself with
        // status 1.
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << c.what;
        EXPECT_EQ(run.exitCode(), 1) << c.what;
        EXPECT_TRUE(err.contains(c.said)) << c.what << ": " << err.toStdString();
        EXPECT_TRUE(QDir(out.path()).isEmpty()) << c.what;
    }
}

// The converter of the settings, which here is the real one, says nothing when it works.
TEST_F(CliOutputTest, UnknownConverterSettingIsNamedAndOtherwiseSilent) {
    WriteFile(program.filePath(Q("Trov.ini")), "[System]\r\nPdfConverter=acrobat\r\n");
    const QString pdf = out.filePath(Q("x.pdf"));
    const CliRun run = TrovCli(compose({Q("--pnr"), Q("B2HJ5V"), Q("--out"), pdf}));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(IsCompletePdf(ReadFile(pdf)));
    // Without trimming, the final newline would yield a second, empty element and the count of one
    // line would fail.
    const QList<QByteArray> lines = run.err.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << run.err.toStdString();
    EXPECT_TRUE(
        lines[0].startsWith("warning: [System] PdfConverter=acrobat is not a PDF converter"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("using chromium")) << lines[0].toStdString();
}

// A full disk, made in a mount namespace of the test's own (root only), names itself.
TEST_F(CliOutputTest, FullDiskIsNamedForHtmlAndPdf) {
    QProcess probe;
    // Tries the mount in a namespace that vanishes when the command ends, so the test's own view
    // of the folder is unchanged. The wait also returns false when unshare cannot be started,
    // which leads to the skip too.
    probe.start(Q("unshare"), {Q("-m"), Q("mount"), Q("-t"), Q("tmpfs"), Q("-o"), Q("size=16k"),
                               Q("tmpfs"), out.path()});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        GTEST_SKIP() << "no private mounts here (root only)";

    const QString cli = Q(TROV_PROGRAM_DIR "/trov-cli");
    // The string ends inside an open quote on purpose: the script below appends /x.htm' or
    // /x.pdf', which completes the path and closes the quote.
    const QString compose = cli + Q(" compose --folder '") + program.path() + Q("' --host '") +
                            kHost + Q("' --out '") + out.path();
    QProcess run;
    // Of the 16384 bytes, 12000 go to the fill file, leaving at most 4384, too few for the output.
    // The mount and the fill are joined by && so that no run starts on a normal disk, while the
    // semicolons let the PDF run follow the failed HTML run. Each $? is echoed straight after its
    // command, before another can replace it.
    run.start(Q("unshare"),
              {Q("-m"), Q("sh"), Q("-c"),
               Q("mount -t tmpfs -o size=16k tmpfs '%1' && head -c 12000 /dev/zero > '%1/fill' "
                 "&& { %2/x.htm'; echo \"htm=$?\"; %2/x.pdf'; echo \"pdf=$?\"; }")
                   .arg(out.path(), compose)});
    ASSERT_TRUE(run.waitForFinished(180000));
    const QByteArray said = run.readAllStandardOutput();
    const QByteArray err = run.readAllStandardError();
    EXPECT_TRUE(said.contains("htm=1") && said.contains("pdf=1")) << said.toStdString();
    // One message for each of the two runs; a run that failed for another reason would leave the
    // count short.
    EXPECT_EQ(err.count("No space left on device"), 2) << err.toStdString();
}

// Writing to /dev/full fails with "no space" on Linux, but buffered output may meet that error
// only when it is flushed. A command that ignored the result of its last flush would exit with 0
// and fail here.
TEST(CliStandardOutput, FullDiskFailsEveryCommandThatWritesThere) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    trovtest::ProgramFolderCopy program;
    ASSERT_TRUE(program.isValid());
    const QString request = dir.filePath(Q("request.xml"));
    WriteFile(request, "<TicketInfoDisplay_3><CurrentPNR/><PNRDataID>NM</PNRDataID>"
                       "<AbsNameNum>01</AbsNameNum></TicketInfoDisplay_3>");
    const QStringList booking{Q("--folder"), program.path(), Q("--host"), kHost};
    // compose is given --out - to send its itinerary to standard output; the other commands are
    // expected to write there without being told.
    const QList<QStringList> commands{
        QStringList{Q("import")} + booking,
        QStringList{Q("compose")} + booking + QStringList{Q("--out"), Q("-")},
        QStringList{Q("sms")} + booking,
        {Q("refdata"), Q("--folder"), program.path()},
        {Q("entry"), Q("*HTD"), Q("--host"), kHost},
        {Q("query"), request, Q("--host"), kHost},
        {Q("--version")},
    };
    for (const QStringList& args : commands) {
        const CliRun run = FinishTrovCli(*StartTrovCli(args, TrovCliEnvironment(), Q("/dev/full")));
        EXPECT_EQ(run.exitCode, 1) << args.first().toStdString();
        EXPECT_TRUE(run.err.contains("No space left on device"))
            << args.first().toStdString() << ": " << run.err.toStdString();
    }
}

} // namespace
