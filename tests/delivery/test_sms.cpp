#include "deliveryfixture.h"

#include "editor/automationobject.h"
#include "editor/smsdelivery.h"
#include "hostaccess/hostsession.h"

#include "base/errors.h"
#include "booking/placeholders.h"

#include <QDeadlineTimer>
#include <QThread>

using namespace trov;
using namespace deliverytest;

namespace {

TEST(DecodeHtmlEntities, RunsInOrderOverEachResult) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"&amp;lt;", "<"},
        {"&AMP;GT;", ">"},
        {"a&amp;b &lt;c&gt; d&nbsp;e &quot;f&quot;", "a&b <c> d e \"f\""},
        {"&amp;amp;", "&amp;"}, // each replacement runs once
        {"&quot;&amp;quot;", "\"\""},
        {"no entities", "no entities"},
        {"O&#39;HARE &amp; SONS", "O'HARE & SONS"}, // host text as HtmlEscaped writes it
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeHtmlEntities(Q(c.in)), Q(c.out)) << c.in;
}

TEST(CollectMobileNumbers, PhoneElements) {
    const struct {
        const char* reply;
        const char* numbers;
    } cases[] = {
        {"<Phone>0912-345-678</Phone>", ""},
        {"<Phone>TPE 0912345678X</Phone>", "0912345678"},
        {"<Phone>0912345678</Phone><Phone>0912345678</Phone>", "0912345678,0912345678"},
        {"<Phone>0911111111</Phone><Phone>02-2345-6789</Phone><Phone>M 0922222222</Phone>",
         "0911111111,0922222222"},
        // Only the first "09" of an element counts.
        {"<Phone>2709 0912345678</Phone>", ""},
        // Characters after the element do not count.
        {"<Phone>0912</Phone>345678", ""},
        {"<Phone>0912345678", "0912345678"},
        {"<phone>0912345678</phone>", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CollectMobileNumbers(Q(c.reply)), Q(c.numbers)) << c.reply;
}

TEST(HostReplies, TerminalIdentifierAndPseudoCityCode) {
    EXPECT_EQ(ReadTerminalIdentifier(Q("The Terminal Identifier is 3A9F2C\r\n")), Q("3A9F2C"));
    EXPECT_EQ(ReadTerminalIdentifier(Q("The Terminal Identifier is 3A9F2C12 MORE\r\n")),
              Q("3A9F2C"));
    EXPECT_EQ(ReadTerminalIdentifier(Q("INVALID ENTRY\r\n")), QString());
    EXPECT_EQ(ReadTerminalIdentifier(Q(" The Terminal Identifier is 3A9F2C\r\n")), QString());

    EXPECT_EQ(ReadPseudoCityCode(Q("ABC /TPE AGENCY\r\n")), Q("0ABC"));
    EXPECT_EQ(ReadPseudoCityCode(Q("7X9K/TPE AGENCY\r\n")), Q("7X9K"));
    EXPECT_EQ(ReadPseudoCityCode(Q("7X9K TPE\r\n")), QString());
    EXPECT_EQ(ReadPseudoCityCode(Q("C*")), QString());
}

TEST(SmsTemplateNumber, LanguageAndKind) {
    EXPECT_EQ(SmsTemplateNumber(Q("c"), Q("1")), Q("801"));
    EXPECT_EQ(SmsTemplateNumber(Q("c"), Q("2")), Q("802"));
    EXPECT_EQ(SmsTemplateNumber(Q("e"), Q("1")), Q("803"));
    EXPECT_EQ(SmsTemplateNumber(Q("e"), Q("2")), Q("804"));
    EXPECT_EQ(SmsTemplateNumber(Q(""), Q("1")), QString());
    EXPECT_EQ(SmsTemplateNumber(Q("c"), Q("3")), QString());
}

// A workspace with templates and an imported booking of two flights.
class SmsTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString insert = QStringLiteral(
            "INSERT INTO Template (sno, name, lang, kind, header, detail, footer) VALUES ");
        program.lang({
            QStringLiteral("DELETE FROM Template"),
            insert + Q("('001', 'zh itinerary', 'c', '1', 'OWN @PNR', 'OWN @FLTNO', 'OWN')"),
            insert + Q("('002', 'en itinerary', 'e', '1', 'OWN-E @PNR', 'E @FLTNO<BR>', 'END')"),
            insert + Q("('003', 'no language', '', '1', 'OWN-X @PNR', 'X @FLTNO', 'END-X')"),
            insert + Q("('004', 'en ticket', 'e', '2', '', '', '')"),
            insert + Q("('801', 'sms zh', 'c', '3', '\r\n  旅客:@PNR \r\n', "
                       "'@CARRIER @FLTNO&amp;lt;<br>', ' 謝謝&nbsp;@AGENT&quot;OK&quot;\r\n')"),
            insert + Q("('804', 'sms en ticket', 'e', '3', 'T @PNR', 'T @FLTNO', 'T-END')"),
        });
        Workspace& ws = program.workspace();
        ws.state().GlobalList.append(Q("@PNR"), Q("ABC123"));
        ws.state().GlobalList.append(Q("@AGENT"), Q("王"));
        WorkTable& air = ws.tables().tbAirInfo;
        for (const char* params : {"@CARRIER=CI\r\n@FLTNO=065", "@CARRIER=BR\r\n@FLTNO=0192"}) {
            air.append();
            air.setField(Q("Params"), Q(params));
            air.post();
        }
    }
    QString smsFor(const char* currentTemplate, const char* language) {
        Workspace& ws = program.workspace();
        ws.state().currentTemplate = Q(currentTemplate);
        ws.state().itineraryLanguage = Q(language);
        return BuildSmsText(ws.da(), ws.state(), ws.tables());
    }

    DeliveryFolder program;
};

TEST_F(SmsTextTest, ChineseItineraryUsesTemplate801) {
    Dataset& templates = program.workspace().da().tbTemplate;
    templates.locate(Q("sno"), Q("003"));
    const int row = templates.currentRow();
    // Column mode pads "CI" to the width of "@CARRIER" with filler characters, which
    // become blanks; "&amp;lt;" decodes to "<"; "<br>" becomes CR.
    EXPECT_EQ(smsFor("001", "c"), Q("旅客:ABC123\r"
                                    "CI       065<\r\r"
                                    "BR       0192<\r\r"
                                    "謝謝 王\"OK\""));
    EXPECT_EQ(templates.currentRow(), row);
}

TEST_F(SmsTextTest, FallsBackToTheCurrentTemplate) {
    // No row 803 for English kind 1.
    EXPECT_EQ(smsFor("002", "e"), Q("OWN-E ABC123\rE 065\r\rE 0192\r\rEND"));
    // An empty language chooses no SMS template.
    EXPECT_EQ(smsFor("003", "c"), Q("OWN-X ABC123\rX 065\rX 0192\rEND-X"));
    EXPECT_EQ(smsFor("004", "e"), Q("T ABC123\rT 065\rT 0192\rT-END"));
}

// Records the calls instead of reaching a program.
class RecordingObject : public AutomationObject {
public:
    explicit RecordingObject(QStringList& calls, QString refused)
        : m_calls(calls), m_refused(std::move(refused)) {}
    void setProperty(const QString& name, const QString& value) override {
        if (name == m_refused)
            throw AutomationError(QStringLiteral("refused"));
        m_calls.append(name + QLatin1Char('=') + value);
    }
    void callMethod(const QString& name) override { m_calls.append(name + QStringLiteral("()")); }

private:
    QStringList& m_calls;
    QString m_refused;
};

class RecordingFactory : public AutomationFactory {
public:
    std::unique_ptr<AutomationObject> create(const QString& progId) override {
        created.append(progId);
        if (!installed)
            throw AutomationError(QStringLiteral("not installed"));
        return std::make_unique<RecordingObject>(calls, refusedProperty);
    }
    bool installed = true;
    QString refusedProperty;
    QStringList created;
    QStringList calls;
};

// A simulated host answering "+J" and "C*" with the given first lines.
class SmsSendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.isValid());
        program.sys({QStringLiteral("UPDATE Company SET cmp_email='desk@agency.example'")});
        program.lang({QStringLiteral("DELETE FROM Template"),
                      Q("INSERT INTO Template (sno, lang, kind, header, detail, footer) VALUES "
                        "('001', 'c', '1', 'H', 'D', 'F')")});
        Workspace& ws = program.workspace();
        ws.state().currentTemplate = Q("001");
        ws.state().lastBookingReply = Q("<Phone>0912345678</Phone><Phone>TPE 0987654321</Phone>");
        ws.tables().tbAirInfo.append();
        ws.tables().tbAirInfo.post();
    }
    void serve(const char* plusJ, const char* cStar, bool signedIn = true) {
        WriteFile(host.filePath(Q("j.txt")), plusJ);
        WriteFile(host.filePath(Q("c.txt")), cStar);
        WriteFile(host.filePath(Q("host.json")),
                  QByteArray("{\"signedIn\": ") + (signedIn ? "true" : "false") +
                      ", \"terminal\": [{\"entry\": \"+J\", \"screens\": [\"j.txt\"]},"
                      " {\"entry\": \"C*\", \"screens\": [\"c.txt\"]}]}");
        ASSERT_TRUE(program.workspace().connectHost(host.path()));
    }
    int entriesSent(const char* entry) {
        int n = 0;
        for (const QString& line : program.workspace().host().log().lines())
            if (line.startsWith(QLatin1Char('>')) && line.contains(Q(entry)))
                ++n;
        return n;
    }
    // Sends as the editor does: the messages of an SMS that was not sent are shown after
    // any the host gave. False when it was not sent.
    bool send(SmsDelivery& sms) {
        try {
            sms.send(program.workspace());
            return true;
        } catch (const SmsNotSent& e) {
            for (const QString& message : e.messages())
                program.prompter.error(message);
            return false;
        }
    }

    QStringList messages() const {
        QStringList texts;
        for (const auto& m : program.prompter.messages())
            texts.append(m.text);
        return texts;
    }

    DeliveryFolder program;
    QTemporaryDir host;
    RecordingFactory factory;
};

TEST_F(SmsSendTest, SetsThePropertiesInOrderAndReadsTheHostOnce) {
    serve("The Terminal Identifier is 3A9F2C\nMORE\n", "ABC /TPE AGENCY\n");
    SmsDelivery sms(factory);
    ASSERT_TRUE(send(sms));
    EXPECT_EQ(factory.created, QStringList{Q("Textvane.Sms")});
    EXPECT_EQ(factory.calls, (QStringList{Q("usrid=3A9F2C"), Q("pcc=0ABC"), Q("body=H\rD\rF"),
                                          Q("SendTo=0912345678,0987654321"), Q("subject=行程表"),
                                          Q("email=desk@agency.example"), Q("Show()")}));
    EXPECT_TRUE(messages().isEmpty());

    factory.calls.clear();
    ASSERT_TRUE(send(sms));
    EXPECT_EQ(factory.created.size(), 1); // the object is kept
    EXPECT_EQ(factory.calls.size(), 7);
    EXPECT_EQ(entriesSent("+J"), 1);
    EXPECT_EQ(entriesSent("C*"), 1);
}

TEST_F(SmsSendTest, NotInstalledShowsSmsNoInstallAndTriesAgainNextTime) {
    serve("The Terminal Identifier is 3A9F2C\n", "ABC /TPE\n");
    factory.installed = false;
    SmsDelivery sms(factory);
    EXPECT_FALSE(send(sms));
    EXPECT_EQ(messages(), QStringList{Q("錯誤->簡訊程式未安裝")});
    EXPECT_EQ(entriesSent("+J"), 0);

    factory.installed = true;
    EXPECT_TRUE(send(sms));
    EXPECT_EQ(factory.created.size(), 2);
    EXPECT_EQ(factory.calls.last(), Q("Show()"));
}

TEST_F(SmsSendTest, UnexpectedTerminalIdentifierReplyIsAskedAgain) {
    serve("INVALID FORMAT\n", "ABC /TPE\n");
    SmsDelivery sms(factory);
    EXPECT_FALSE(send(sms));
    EXPECT_EQ(messages(), QStringList{Q("錯誤->無終端機代號")});
    EXPECT_TRUE(factory.calls.isEmpty());
    EXPECT_EQ(sms.pseudoCityCode(), Q("0ABC"));

    EXPECT_FALSE(send(sms));
    EXPECT_EQ(entriesSent("+J"), 2);
    EXPECT_EQ(entriesSent("C*"), 1);
}

TEST_F(SmsSendTest, SignedOutHostGivesBothMessages) {
    serve("The Terminal Identifier is 3A9F2C\n", "ABC /TPE\n", false);
    SmsDelivery sms(factory);
    EXPECT_FALSE(send(sms));
    // The agent is told to sign in once, then what could not be read.
    EXPECT_EQ(messages(), (QStringList{HostSession::kSignInMessage, Q("錯誤->無終端機代號"),
                                       Q("錯誤->無 PCC")}));
    EXPECT_TRUE(factory.calls.isEmpty());
}

TEST_F(SmsSendTest, RefusedPropertySkipsTheRestButShows) {
    serve("The Terminal Identifier is 3A9F2C\n", "ABC /TPE\n");
    factory.refusedProperty = Q("body");
    SmsDelivery sms(factory);
    EXPECT_TRUE(send(sms));
    EXPECT_EQ(factory.calls, (QStringList{Q("usrid=3A9F2C"), Q("pcc=0ABC"), Q("Show()")}));
}

// The external program standing in for the SMS sender's automation object.
class TextvaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bin.isValid() && programFolder.isValid());
        savedPath = qEnvironmentVariable("PATH");
        qputenv("PATH", (bin.path() + QLatin1Char(':') + savedPath).toUtf8());
    }
    void TearDown() override { qputenv("PATH", savedPath.toUtf8()); }

    QTemporaryDir bin;
    QTemporaryDir programFolder;
    QString savedPath;
};

TEST_F(TextvaneTest, NotFoundIsNotInstalled) {
    ExternalProgramFactory factory(programFolder.path());
    EXPECT_THROW(factory.create(Q("Textvane.Sms")), AutomationError);
}

TEST_F(TextvaneTest, ShowStartsTheProgramWithThePropertiesInOrder) {
    // Writes its arguments, one per line, then renames the file into place.
    WriteScript(bin.filePath(Q("textvane")),
                "for a; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\nmv \"$0.tmp\" \"$0.args\"\n");
    ExternalProgramFactory factory(programFolder.path());
    std::unique_ptr<AutomationObject> sms = factory.create(Q("Textvane.Sms"));
    sms->setProperty(Q("usrid"), Q("3A9F2C"));
    sms->setProperty(Q("pcc"), Q("0ABC"));
    sms->setProperty(Q("body"), Q("第一行\r--not an option; $(rm -rf x)"));
    sms->setProperty(Q("SendTo"), Q("0912345678,0987654321"));
    sms->setProperty(Q("subject"), Q("行程表"));
    sms->setProperty(Q("email"), Q("old@agency.example"));
    sms->setProperty(Q("email"), Q("desk@agency.example")); // replaced in place
    sms->callMethod(Q("Show"));

    const QString argsFile = bin.filePath(Q("textvane.args"));
    QDeadlineTimer deadline(60000);
    while (!QFileInfo::exists(argsFile) && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(QString::fromUtf8(ReadFile(argsFile)).split(QLatin1Char('\n')),
              (QStringList{Q("--usrid"), Q("3A9F2C"), Q("--pcc"), Q("0ABC"), Q("--body"),
                           Q("第一行\r--not an option; $(rm -rf x)"), Q("--SendTo"),
                           Q("0912345678,0987654321"), Q("--subject"), Q("行程表"), Q("--email"),
                           Q("desk@agency.example"), Q("--show"), Q("")}));
}

TEST_F(TextvaneTest, BesideTheMainProgramWinsOverPath) {
    WriteScript(bin.filePath(Q("textvane")), "exit 0\n");
    WriteScript(programFolder.filePath(Q("textvane")), "exit 0\n");
    ExternalProgramFactory factory(programFolder.path());
    auto object = factory.create(Q("Textvane.Sms"));
    auto* external = dynamic_cast<ExternalProgramObject*>(object.get());
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(external->program(), programFolder.filePath(Q("textvane")));
}

} // namespace
