#include "deliveryfixture.h"

#include "editor/maildelivery.h"
#include "editor/pdfconverter.h"
#include "editor/savedfile.h"
#include "editor/wkhtmltopdfconverter.h"

#include "base/errors.h"
#include "platform/ansicodepage.h"
#include "tests/support/recordingmailclient.h"

#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

using namespace trov;
using namespace deliverytest;

namespace {

class MailTest : public ::testing::Test {
protected:
    void SetUp() override {
        program.sys(
            {QStringLiteral("UPDATE Company SET cmp_cc=0, cmp_email='desk@agency.example'")});
    }
    QString workFile(const char* name) const { return program.filePath(Q(name)); }

    DeliveryFolder program;
    QList<MailMessage> sent;
    RecordingMailClient client{sent};
};

const QString kBody = QStringLiteral("<p>王小明 旅客</p>");

TEST_F(MailTest, N12WithoutCopyHandsOverUtf8FileAlone) {
    Workspace& ws = program.workspace();
    ws.state().itineraryLanguage = QStringLiteral("c");
    WkhtmltopdfConverter converter(ws.programFolder());
    SendItineraryMail(ws, MailVariantFromEntryName(Q("N12")), kBody, converter, client);

    ASSERT_EQ(sent.size(), 1);
    const MailMessage& m = sent[0];
    EXPECT_TRUE(m.ccRecipients.isEmpty());
    EXPECT_EQ(m.noteText, QString());
    EXPECT_EQ(m.subject, Q("您的行程表"));
    // Without a record locator the copy handed over is named "itinerary".
    EXPECT_EQ(m.attachmentName, Q("itinerary.htm"));
    EXPECT_EQ(m.attachmentPath, workFile("Mail/itinerary.htm"));
    EXPECT_EQ(ReadFile(m.attachmentPath), ReadFile(workFile("temp.htm")));

    const QByteArray expected =
        "\xEF\xBB\xBF<!DOCTYPE html>\r\n<html lang=\"zh-Hant\">\r\n<head>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; "
        "charset=utf-8\">\r\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
        "<title>" +
        Q("您的行程表").toUtf8() +
        "</title>\r\n<style>\r\n"
        "body,table,td,div {font-family:" +
        Q("細明體").toUtf8() +
        ",Courier New;}\r\n"
        "</style>\r\n</head>\r\n<body>\r\n" +
        kBody.toUtf8() + "\r\n</body>\r\n</html>\r\n";
    EXPECT_EQ(ReadFile(workFile("temp.htm")), expected);
}

TEST_F(MailTest, N21WritesBig5WithQuestionMarksAndCopiesTheCompany) {
    // The agency's logo, as the composition links it, travels inside the file.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    WriteFile(workFile("agency logo.png"), png);
    program.sys({QStringLiteral("UPDATE Company SET cmp_cc=1, cmp_logo='agency logo.png'")});
    Workspace& ws = program.workspace();
    ws.state().itineraryLanguage = QStringLiteral("e");
    WkhtmltopdfConverter converter(ws.programFolder());
    // Korean and an emoji are not in the code page.
    const QString body = Q("<div CONTENTEDITABLE><img src=\"file:///") +
                         workFile("agency logo.png").mid(1) + Q("\" border=0><p>王小明 한 😀 €</p>");
    SendItineraryMail(ws, MailVariant::AttachBig5, body, converter, client);

    ASSERT_EQ(sent.size(), 1);
    const MailMessage& m = sent[0];
    EXPECT_EQ(m.ccRecipients, QStringList{Q("desk@agency.example")});
    EXPECT_EQ(m.noteText, Q(" "));
    EXPECT_EQ(m.subject, Q("Your Itinerary"));

    const QByteArray file = ReadFile(workFile("temp.htm"));
    EXPECT_FALSE(file.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(file.contains("charset=big5\">\r\n"));
    QStringDecoder big5 = MakeAnsiDecoder();
    const QString decoded = big5(file);
    EXPECT_FALSE(big5.hasError());
    EXPECT_TRUE(decoded.startsWith(Q("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n")));
    EXPECT_TRUE(decoded.contains(Q("<p>王小明 ? ? €</p>\r\n</body>\r\n</html>\r\n")))
        << decoded.toStdString();
    EXPECT_TRUE(decoded.contains(Q("font-family:細明體,Courier New;")));
    EXPECT_TRUE(decoded.contains(Q("<div><img src=\"data:image/png;base64,") +
                                 QString::fromLatin1(png.toBase64()) + Q("\" border=0>")));
    EXPECT_FALSE(decoded.contains(Q("agency logo")));
    EXPECT_FALSE(decoded.contains(Q("file:")));
}

TEST_F(MailTest, VariantTable) {
    const struct {
        const char* entry;
        const char* caption;
        const char* note;
        const char* charset;
        bool ansi;
        bool pdf;
    } expected[] = {
        {"N11", "本文(Big5)", "", "big5", true, false},
        {"N12", "本文(UniCode)", "", "utf-8", false, false},
        {"N21", "附件(Big5)", " ", "big5", true, false},
        {"N22", "附件(UniCode)", " ", "utf-8", false, false},
        {"N31", "附件 PDF 檔", " ", "utf-8", false, true},
    };
    const QList<MailVariant> variants = AllMailVariants();
    ASSERT_EQ(variants.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const MailVariantDetails& d = DetailsOf(variants[i]);
        EXPECT_EQ(d.entryName, Q(expected[i].entry));
        EXPECT_EQ(d.caption, Q(expected[i].caption));
        EXPECT_EQ(d.noteText, Q(expected[i].note));
        EXPECT_EQ(d.charset, Q(expected[i].charset));
        EXPECT_EQ(d.ansiFile, expected[i].ansi);
        EXPECT_EQ(d.pdf, expected[i].pdf);
        EXPECT_EQ(MailVariantFromEntryName(Q(expected[i].entry)), variants[i]);
    }
    EXPECT_THROW(MailVariantFromEntryName(Q("N99")), Error);
}

TEST_F(MailTest, N31AttachesThePdfMadeFromTheWorkFile) {
    Workspace& ws = program.workspace();
    WriteScript(workFile("wkhtmltopdf"), QByteArray(kLastTwoArguments) +
                                             "cp \"$input\" \"$0.input\"\n" +
                                             WritePdfTo("\"$out\""));
    WkhtmltopdfConverter converter(ws.programFolder());
    ws.state().currentRecordLocator = Q("K7TQ2M");
    // An attachment of an earlier day goes; one of today stays for its mail client.
    WriteFile(workFile("Mail/OLD111.pdf"), "old");
    WriteFile(workFile("Mail/NEW222.pdf"), "new");
    QFile old(workFile("Mail/OLD111.pdf"));
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addDays(-2),
                                QFileDevice::FileModificationTime));
    old.close();
    SendItineraryMail(ws, MailVariant::AttachPdf, kBody, converter, client);
    ASSERT_EQ(sent.size(), 1);
    // The attachment is named after the booking.
    EXPECT_EQ(sent[0].attachmentName, Q("K7TQ2M.pdf"));
    EXPECT_EQ(sent[0].attachmentPath, workFile("Mail/K7TQ2M.pdf"));
    EXPECT_TRUE(IsCompletePdf(ReadFile(workFile("temp.pdf"))));
    EXPECT_EQ(ReadFile(workFile("Mail/K7TQ2M.pdf")), ReadFile(workFile("temp.pdf")));
    EXPECT_FALSE(QFile::exists(workFile("Mail/OLD111.pdf")));
    EXPECT_TRUE(QFile::exists(workFile("Mail/NEW222.pdf")));
    EXPECT_EQ(ReadFile(workFile("wkhtmltopdf.input")), ReadFile(workFile("temp.htm")));
    EXPECT_TRUE(ReadFile(workFile("temp.htm")).startsWith("\xEF\xBB\xBF<!DOCTYPE html>"));
}

TEST_F(MailTest, N31WithoutPdfIsTheMissingAttachmentError) {
    Workspace& ws = program.workspace();
    WriteScript(workFile("wkhtmltopdf"), "exit 1\n");
    WriteFile(workFile("temp.pdf"), "%PDF-1.4 the previous mail's\n%%EOF\n");
    WkhtmltopdfConverter converter(ws.programFolder());
    XdgEmailClient mail(ws.programFolder());
    try {
        SendItineraryMail(ws, MailVariant::AttachPdf, kBody, converter, mail);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(Q("Attached file ")));
        EXPECT_TRUE(e.message().endsWith(Q("temp.pdf not found")));
    }
}

// xdg-email itself: a fake one that records its arguments, the real one through its hook.
class XdgEmailTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bin.isValid());
        attachment = bin.filePath(Q("temp.htm"));
        WriteFile(attachment, "<p>x</p>");
        savedPath = qEnvironmentVariable("PATH");
    }
    void TearDown() override { qputenv("PATH", savedPath.toUtf8()); }
    void putBinFirstOnPath() {
        qputenv("PATH", (bin.path() + QLatin1Char(':') + savedPath).toUtf8());
    }
    QStringList recordedLines(const char* file) const {
        return QString::fromUtf8(ReadFile(bin.filePath(Q(file)))).split(QLatin1Char('\n'));
    }

    QTemporaryDir bin;
    QString attachment;
    QString savedPath;
};

TEST_F(XdgEmailTest, FieldsGoAsSeparateArguments) {
    WriteScript(bin.filePath(Q("xdg-email")),
                "for a; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
    putBinFirstOnPath();
    MailMessage m{Q("您的行程表"), Q(" "), {Q("desk@agency.example")}, attachment, Q("temp.htm")};
    XdgEmailClient().send(m);
    EXPECT_EQ(
        recordedLines("xdg-email.args"),
        (QStringList{Q("--utf8"), Q("--cc"), Q("desk@agency.example"), Q("--subject"),
                     Q("您的行程表"), Q("--body"), Q(" "), Q("--attach"), attachment, Q("")}));

    // An empty note is no --body at all (xdg-email refuses an empty one).
    m.noteText.clear();
    m.ccRecipients.clear();
    XdgEmailClient().send(m);
    EXPECT_EQ(recordedLines("xdg-email.args"),
              (QStringList{Q("--utf8"), Q("--subject"), Q("您的行程表"), Q("--attach"), attachment,
                           Q("")}));
}

TEST_F(XdgEmailTest, FailuresAreClearErrors) {
    MailMessage m{Q("s"), Q(" "), {}, attachment, Q("temp.htm")};
    qputenv("PATH", bin.path().toUtf8());
    try {
        XdgEmailClient().send(m);
        FAIL() << "no error without xdg-email";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), Q("The itinerary could not be handed to a mail program: no mail "
                                 "program is set up (xdg-email not found; install xdg-utils)."));
    }

    // A failure is one sentence with the reason, not the helper's output line by line.
    const struct {
        const char* script;
        const char* message;
    } failures[] = {
        {"for b in www-browser links2 lynx w3m; do echo \"$0: 786: $b: not found\" >&2; done\n"
         "echo \"xdg-email: no method available for opening 'mailto:?subject=s'\" >&2\nexit 3\n",
         "The itinerary could not be handed to a mail program: no mail program is set up: no "
         "method available."},
        {"echo 'first line' >&2\necho 'mailer crashed' >&2\nexit 4\n",
         "The itinerary could not be handed to a mail program: the mail program failed "
         "(xdg-email, exit code 4): mailer crashed."},
        {"exit 3\n", "The itinerary could not be handed to a mail program: no mail program is set "
                     "up."},
    };
    for (const auto& failure : failures) {
        WriteScript(bin.filePath(Q("xdg-email")), failure.script);
        try {
            XdgEmailClient().send(m);
            ADD_FAILURE() << "no error for " << failure.script;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), Q(failure.message));
        }
    }

    m.attachmentPath = bin.filePath(Q("gone.pdf"));
    EXPECT_THROW(XdgEmailClient().send(m), Error);
}

TEST_F(XdgEmailTest, RealXdgEmailBuildsTheMailtoAddress) {
    if (savedPath.isEmpty() || QStandardPaths::findExecutable(Q("xdg-email")).isEmpty())
        GTEST_SKIP() << "xdg-email is not installed";
    // xdg-email hands the finished mailto: address to this hook when there is one.
    WriteScript(bin.filePath(Q("xdg-email-hook.sh")), "printf '%s' \"$1\" > \"$0.url\"\n");
    putBinFirstOnPath();
    MailMessage m{Q("您的行程表"), Q(" "), {Q("desk@agency.example")}, attachment, Q("temp.htm")};
    XdgEmailClient().send(m);

    const QUrl url(QString::fromUtf8(ReadFile(bin.filePath(Q("xdg-email-hook.sh.url")))));
    EXPECT_EQ(url.scheme(), Q("mailto"));
    EXPECT_EQ(url.path(), QString()); // no main recipient
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(Q("subject"), QUrl::FullyDecoded), Q("您的行程表"));
    EXPECT_EQ(query.queryItemValue(Q("cc"), QUrl::FullyDecoded), Q("desk@agency.example"));
    EXPECT_EQ(query.queryItemValue(Q("body"), QUrl::FullyDecoded), Q(" "));
    EXPECT_EQ(query.queryItemValue(Q("attach"), QUrl::FullyDecoded), attachment);
}

} // namespace
