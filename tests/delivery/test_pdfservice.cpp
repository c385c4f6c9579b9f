// The PDF helper that stays and trov-cli's batch: one warm engine for the documents of a
// batch and across runs, only for its own user, ending when idle, and a helper that dies
// or hangs costs neither a hang nor a partial PDF.
#include "deliveryfixture.h"

#include "editor/pdfconverterhelper.h"
#include "editor/pdfparts.h"
#include "editor/pdfservice.h"
#include "editor/ui/webenginepdfconverter.h"
#include "tests/support/trovcli.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace deliverytest;
using namespace trov;

namespace {

const QString kHost = Q(TROV_SOURCE_DIR "/demo/host");
const QString kHelper = Q(TROV_PROGRAM_DIR "/trov-pdf");

template <typename Done> bool WaitFor(Done done, int limitMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

bool IsCompletePdfFile(const QString& path) {
    return IsCompletePdf(ReadFile(path));
}

// The process serving at socket path; 0 when nothing answers there.
pid_t HelperAt(const QString& path) {
    return pdfservice::ServingProcess(path);
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// A runtime folder of the test's own (as a desktop session has one), so the helpers
// started here are found only here and are ended with the test.
class PdfServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid() && out.isValid() && temp.isValid());
        ASSERT_TRUE(QFileInfo(kHelper).isExecutable()) << "trov-pdf is not built";
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        socket = pdfservice::SocketPath(kHelper);
    }
    void TearDown() override {
        if (const pid_t helper = HelperAt(socket); helper > 0)
            ::kill(helper, SIGKILL);
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    }
    QProcessEnvironment environment(const char* helper) const {
        return TrovCliEnvironment({{Q("XDG_RUNTIME_DIR"), runtime.path()},
                                   {Q("TMPDIR"), temp.path()},
                                   {Q("TROV_PDF_HELPER"), Q(helper)}});
    }
    CliRun compose(const QStringList& more, const char* helper = "1") const {
        return FinishTrovCli(*StartTrovCli(QStringList{Q("compose"), Q("--host"), kHost} + more,
                                           environment(helper)));
    }
    // The private folders of trov-cli's conversions left in the temporary folder (the
    // helper's own live as long as it does).
    QStringList temporaryEntries() const {
        return QDir(temp.path()).entryList({Q("trov-cli-*")}, QDir::AllEntries | QDir::Hidden);
    }
    // An HTML file that takes the engine a good while, to be caught mid-conversion.
    QString largeHtml() const {
        const QString path = out.filePath(Q("large.htm"));
        WriteFile(path, ItineraryHtml(1500));
        return path;
    }

    QTemporaryDir runtime, out, temp;
    QString socket;

private:
    QByteArray m_savedRuntime;
};

// The bookings of a batch are made without the shared helper when it is switched off
// (by the batch's own browsers, or its own private helper): an unknown one is named and
// fails the run, the others are still made, and nothing of the conversions is left behind.
TEST_F(PdfServiceTest, BatchMakesEveryBookingItCanAndNamesTheOthers) {
    const CliRun run = compose({Q("--pnr"), Q("B2HJ5V"), Q("--pnr"), Q("ZZ9ZZZ"), Q("--pnr"),
                                Q("N8WD3L"), Q("--out"), out.filePath(Q("{pnr}.pdf"))},
                               "0");
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const QString err = QString::fromUtf8(run.err);
    EXPECT_TRUE(err.contains(Q("trov-cli: ZZ9ZZZ: no booking was read"))) << err.toStdString();
    EXPECT_TRUE(err.contains(Q("1 of 3 itineraries were not made"))) << err.toStdString();
    EXPECT_FALSE(err.contains(Q("trov-cli: B2HJ5V")) || err.contains(Q("trov-cli: N8WD3L")))
        << err.toStdString();
    for (const char* made : {"B2HJ5V", "N8WD3L"}) {
        const QString pdf = out.filePath(Q(made) + Q(".pdf"));
        EXPECT_TRUE(IsCompletePdfFile(pdf)) << made;
        EXPECT_TRUE(PdfText(pdf).contains(Q(made))) << made;
    }
    EXPECT_FALSE(QFileInfo::exists(out.filePath(Q("ZZ9ZZZ.pdf"))));
    EXPECT_EQ(temporaryEntries(), QStringList());
    EXPECT_EQ(HelperAt(socket), 0) << "the shared helper was used though switched off";
}

// With Chromium a batch converts several bookings at once while it composes the next:
// each PDF still holds its own booking (its text and every page's footer), a PDF that
// cannot be written fails only its booking, and every booking's lines come in the order
// of --pnr, a failure's after its own warnings and before the next booking's.
TEST_F(PdfServiceTest, ParallelBatchKeepsEachBookingApartAndInOrder) {
    if (QStandardPaths::findExecutable(Q("chromium")).isEmpty())
        GTEST_SKIP() << "chromium is not installed";
    const QStringList locators{Q("B2HJ5V"), Q("K7TQ2M"), Q("N8WD3L"),
                               Q("ZZ9ZZZ"), Q("G4RPX9"), Q("B2HJ5V")};
    // A folder where N8WD3L's PDF should go: its conversion runs, its writing fails.
    ASSERT_TRUE(QDir(out.path()).mkdir(Q("N8WD3L.pdf")));
    QStringList options;
    for (const QString& locator : locators)
        options << Q("--pnr") << locator;
    const CliRun run = compose(options + QStringList{Q("--out"), out.filePath(Q("{pnr}.pdf"))});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const QString err = QString::fromUtf8(run.err);
    EXPECT_TRUE(err.contains(Q("trov-cli: N8WD3L: Cannot write"))) << err.toStdString();
    EXPECT_TRUE(err.endsWith(Q("trov-cli: 2 of 6 itineraries were not made\n")))
        << err.toStdString();
    // The bookings whose lines there are, in the order their lines come.
    QStringList order;
    static const QRegularExpression lead(Q("^(?:trov-cli: )?([A-Z0-9]{6}): "));
    for (const QString& line : err.split(QLatin1Char('\n')))
        if (const QRegularExpressionMatch m = lead.match(line);
            m.hasMatch() && (order.isEmpty() || order.last() != m.captured(1)))
            order << m.captured(1);
    QStringList expected;
    for (const QString& locator : locators)
        if (order.contains(locator) && !expected.contains(locator))
            expected << locator;
    EXPECT_EQ(order, expected) << err.toStdString();
    EXPECT_TRUE(order.contains(Q("N8WD3L")) && order.contains(Q("ZZ9ZZZ"))) << err.toStdString();
    for (const char* made : {"B2HJ5V", "K7TQ2M", "G4RPX9"}) {
        const QString pdf = out.filePath(Q(made) + Q(".pdf"));
        ASSERT_TRUE(IsCompletePdfFile(pdf)) << made;
        const QString text = PdfText(pdf);
        for (const QString& locator : locators)
            EXPECT_EQ(text.contains(locator), locator == Q(made))
                << made << " " << locator.toStdString();
        EXPECT_TRUE(PdfText(pdf, 1).contains(Q(made) + Q(" · "))) << made << " has no footer";
    }
    EXPECT_TRUE(QFileInfo(out.filePath(Q("N8WD3L.pdf"))).isDir());
    EXPECT_EQ(temporaryEntries(), QStringList());
}

// The helper a run starts serves the next run, in a folder and socket of this user alone.
TEST_F(PdfServiceTest, SecondRunReusesTheHelperOfTheFirst) {
    CliRun run = compose({Q("--pnr"), Q("B2HJ5V"), Q("--out"), out.filePath(Q("one.pdf"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const pid_t first = HelperAt(socket);
    ASSERT_GT(first, 0) << "no helper stayed after the first run";
    EXPECT_EQ(ModeOf(QFileInfo(socket).absolutePath()), 0700u);
    EXPECT_EQ(ModeOf(socket), 0600u);

    run = compose({Q("--pnr"), Q("N8WD3L"), Q("--out"), out.filePath(Q("two.pdf"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(HelperAt(socket), first);
    EXPECT_TRUE(PdfText(out.filePath(Q("two.pdf"))).contains(Q("N8WD3L")));
    EXPECT_EQ(temporaryEntries(), QStringList());
}

// Another user reaches neither the helper's folder nor, where the folder were opened, the
// helper itself: it asks the kernel who connected and refuses.
TEST_F(PdfServiceTest, AnotherUserIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    QProcess helper;
    helper.start(kHelper, {Q("--serve"), socket});
    ASSERT_TRUE(WaitFor([&] { return HelperAt(socket) > 0; })) << "the helper does not serve";
    const QString html = out.filePath(Q("page.htm"));
    WriteFile(html, ItineraryHtml(1));
    const QString pdf = out.filePath(Q("page.pdf"));
    const QByteArray request = pdfservice::EncodeRequest({Q("webengine"), html, pdf, {}});
    const QByteArray native = QFile::encodeName(socket);

    // As user nobody: 0 refused at the folder, 1 connected and got a reply (in the pipe),
    // 2 connected without reply.
    const auto asNobody = [&](QByteArray& reply) {
        int channel[2];
        if (::pipe(channel) != 0)
            return -1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(9);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                ::_exit(0);
            // The helper may have refused and closed before the request is sent.
            (void)::send(s, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
            char buffer[512];
            const ssize_t got = ::read(s, buffer, sizeof buffer);
            if (got <= 0)
                ::_exit(2);
            if (::write(channel[1], buffer, size_t(got)) < 0)
                ::_exit(2);
            ::_exit(1);
        }
        ::close(channel[1]);
        char buffer[512];
        ssize_t got;
        while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
            reply.append(buffer, got);
        ::close(channel[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    QByteArray reply;
    EXPECT_EQ(asNobody(reply), 0) << "another user reached the helper's socket";

    for (const QString& folder : {runtime.path(), QFileInfo(socket).absolutePath()})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0711), 0);
    ASSERT_EQ(::chmod(native.constData(), 0666), 0);
    reply.clear();
    EXPECT_EQ(asNobody(reply), 1);
    EXPECT_TRUE(reply.contains("refused user 65534")) << reply.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pdf));
    // Its own user is still served.
    EXPECT_GT(HelperAt(socket), 0);
    helper.kill();
    helper.waitForFinished();
}

// A helper without work ends by itself and takes its socket with it; a second one started
// while one serves leaves at once.
TEST_F(PdfServiceTest, IdleHelperEnds) {
    QProcess helper;
    helper.start(kHelper, {Q("--serve"), socket, Q("--idle-seconds"), Q("1")});
    ASSERT_TRUE(WaitFor([&] { return HelperAt(socket) > 0; })) << "the helper does not serve";
    QProcess second;
    second.start(kHelper, {Q("--serve"), socket});
    EXPECT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(helper.waitForFinished(30000)) << "the idle helper still runs";
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(socket));
}

// A converter that must not be needed, or fails when it is.
class FailingConverter : public PdfConverter {
public:
    QString name() const override { return Q("fallback"); }
    void convert(const QString&, const QString&) override {
        ++calls;
        throw Error(Q("the fallback failed too"));
    }
    int calls = 0;
};

// A helper that dies in the middle of a conversion, or does not answer within the limit
// (then it is stopped), leaves the older PDF as it was and nothing partial; the run goes
// on or fails at once, it does not wait.
TEST_F(PdfServiceTest, HelperDyingOrHangingLeavesTheOlderPdf) {
    const QString html = largeHtml();
    const QString pdf = out.filePath(Q("kept.pdf"));
    const QByteArray older = "%PDF-1.4\nthe older document\n%%EOF\n";
    for (const bool dies : {true, false}) {
        SCOPED_TRACE(dies ? "dies" : "hangs");
        WriteFile(pdf, older);
        auto fallback = std::make_unique<FailingConverter>();
        FailingConverter& fallbackRef = *fallback;
        ServedPdfConverter::Options options;
        options.helperPath = kHelper;
        options.limitMs = dies ? 120000 : 400;
        ServedPdfConverter converter(options, std::move(fallback));
        converter.prepare();
        ASSERT_TRUE(WaitFor([&] { return HelperAt(socket) > 0; }));
        const pid_t helper = HelperAt(socket);
        std::thread killer;
        if (dies)
            killer = std::thread([helper] {
                QThread::msleep(300);
                ::kill(helper, SIGKILL);
            });
        QString error;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(TryConvertHtmlToPdf(converter, html, pdf, &error, ExistingPdf::Kept));
        if (killer.joinable())
            killer.join();
        EXPECT_LT(clock.elapsed(), 60000);
        EXPECT_EQ(error, dies ? Q("the fallback failed too")
                              : Q("trov-pdf did not finish within 1 seconds"));
        EXPECT_EQ(fallbackRef.calls, dies ? 1 : 0);
        EXPECT_EQ(ReadFile(pdf), older);
        EXPECT_TRUE(WaitFor([&] { return ::kill(helper, 0) != 0 || HelperAt(socket) == 0; }))
            << "the hanging helper was not stopped";
    }
}

// trov-cli whose helper is killed mid-conversion makes the PDF itself and leaves no
// private folder behind.
TEST_F(PdfServiceTest, TrovCliConvertsItselfWhenTheHelperDies) {
    auto process = StartTrovCli({Q("compose"), Q("--host"), kHost, Q("--template"), Q("701"),
                                 Q("--out"), out.filePath(Q("receipt.pdf"))},
                                environment("1"));
    const CliRun run = FinishTrovCli(*process, {}, [&](qint64) {
        pid_t helper = 0;
        if (WaitFor([&] { return (helper = HelperAt(socket)) > 0; }, 30000)) {
            QThread::msleep(100);
            ::kill(helper, SIGKILL);
        }
    });
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(IsCompletePdfFile(out.filePath(Q("receipt.pdf"))));
    EXPECT_EQ(temporaryEntries(), QStringList());
}

// A document composed per passenger: the page's wrapper, then each passenger after a
// page ruler.
QByteArray PassengersHtml(int passengers, const QByteArray& ruler = "<hr class=\"hr_page\" "
                                                                    "style=\"page-break-after:"
                                                                    "always\">") {
    QByteArray body = "<table class=\"wrap\"><tr><td><div>\n";
    for (int i = 1; i <= passengers; ++i) {
        if (i > 1)
            body += ruler + "\n";
        body += "<div class=\"wf\">PASSENGER" + QByteArray::number(i) + " 旅客</div>\n";
    }
    body += "</div></td></tr></table>\n";
    return "<!DOCTYPE html>\n<html lang=\"zh-Hant\"><head><title>T</title></head>\n<body>" + body +
           "</body>\n</html>\n";
}

TEST(ItineraryParts, EachPassengerBecomesADocumentOfItsOwn) {
    EXPECT_EQ(ItineraryParts(PassengersHtml(1)), QList<QByteArray>{PassengersHtml(1)});
    const QList<QByteArray> parts = ItineraryParts(PassengersHtml(3));
    ASSERT_EQ(parts.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QByteArray& part = parts.at(i);
        SCOPED_TRACE(i);
        EXPECT_TRUE(
            part.startsWith("<!DOCTYPE html>\n<html lang=\"zh-Hant\"><head><title>T</title>"));
        EXPECT_TRUE(part.contains("<body><table class=\"wrap\"><tr><td><div>\n"))
            << part.toStdString();
        for (int other = 1; other <= 3; ++other) {
            const QByteArray mark = "PASSENGER" + QByteArray::number(other);
            EXPECT_EQ(part.contains(mark), other == i + 1);
        }
        EXPECT_FALSE(part.contains("hr_page"));
        EXPECT_TRUE(part.endsWith("</body>\n</html>\n"));
    }
    // A ruler with nothing after it adds no part.
    QByteArray trailing = PassengersHtml(2);
    trailing.replace("</div></td></tr></table>", "<hr id=\"hr_page\"></div></td></tr></table>");
    EXPECT_EQ(ItineraryParts(trailing).size(), 2);
}

// Counts the documents an engine converts.
class CountingConverter : public PdfConverter {
public:
    explicit CountingConverter(PdfConverter& engine) : m_engine(engine) {}
    QString name() const override { return m_engine.name(); }
    void convert(const QString& html, const QString& pdf) override {
        ++documents;
        m_engine.setAllowedFiles(allowedFiles());
        m_engine.convert(html, pdf);
    }
    int documents = 0;

private:
    PdfConverter& m_engine;
};

// A long document is converted part by part and joined: every passenger once, in order,
// each from a page of its own, and nothing of the parts left.
TEST(PartedPdfConverter, ConvertsALongDocumentPerPassengerAndJoinsThePages) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString html = dir.filePath(Q("long.htm"));
    WriteFile(html, PassengersHtml(3));
    WebEnginePdfConverter engine;
    auto counting = std::make_unique<CountingConverter>(engine);
    CountingConverter& counted = *counting;
    PartedPdfConverter converter(std::move(counting), 0);
    const QString pdf = dir.filePath(Q("long.pdf"));
    QString error;
    ASSERT_TRUE(TryConvertHtmlToPdf(converter, html, pdf, &error)) << error.toStdString();
    EXPECT_EQ(counted.documents, 3);
    EXPECT_EQ(PdfPageCount(pdf), 3);
    for (int page = 1; page <= 3; ++page)
        EXPECT_TRUE(PdfText(pdf, page).contains(Q("PASSENGER%1").arg(page))) << page;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{Q("long.htm"), Q("long.pdf")}));

    // Below the size it takes whole.
    PartedPdfConverter whole(std::make_unique<CountingConverter>(engine));
    ASSERT_TRUE(TryConvertHtmlToPdf(whole, html, pdf, &error)) << error.toStdString();
    EXPECT_EQ(static_cast<CountingConverter&>(whole.inner()).documents, 1);
}

} // namespace
