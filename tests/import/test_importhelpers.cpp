// The reply readers against plain reference walks, the field lookup of the working tables
// and the host time format.
#include "booking/worktables.h"
#include "bookingimport/pnrimport.h"
#include "bookingimport/xmlreply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace trov;

namespace {

// Names repeat at several depths, and a deeper element comes before a shallower one of
// the same name in document order; texts are split by comments, CDATA and elements.
const char* const kRecord = "<Root><Rec>"
                            "<A><B>deep b</B><C/></A>"
                            "<B>shallow b</B>"
                            "<D>one<!-- note -->two</D>"
                            "<E><![CDATA[x<y]]></E>"
                            "<F>before<G>inner</G>after</F>"
                            "<H></H>"
                            "<I><J><K>k1</K></J><K>k2</K></I>"
                            "<L>  spaced  </L>"
                            "<M><![CDATA[c]]>d</M>"
                            "<N><O>o</O>tail</N>"
                            "</Rec><B>outside</B></Root>";

// Rec names the record element itself and Missing occurs nowhere in kRecord, so the comparison
// also covers names with no match below the record.
const char* const kNames[] = {"A", "B", "C", "D", "E",   "F",       "G", "H",
                              "I", "J", "K", "L", "Rec", "Missing", ""};

// Every element below node in document order, by recursion.
std::vector<pugi::xml_node> ReferenceWalk(const pugi::xml_node& node) {
    std::vector<pugi::xml_node> all;
    std::function<void(const pugi::xml_node&)> walk = [&](const pugi::xml_node& n) {
        // Text, CDATA and comment nodes are children too, so the type check keeps them out of the
        // result.
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) {
                all.push_back(c);
                walk(c);
            }
    };
    walk(node);
    return all;
}

} // namespace

// The loop only shows that two lookups agree, and they could share a mistake, so the literal texts
// after it pin what the right answer is.
TEST(XmlReply, RecordFieldsFindWhatFirstDescendantFinds) {
    const XmlReply reply(QString::fromUtf8(kRecord));
    ASSERT_TRUE(reply.isValid());
    const pugi::xml_node record = reply.path("Root/Rec");
    ASSERT_TRUE(record);
    const RecordFields fields(record);
    for (const char* name : kNames) {
        // Comparing pugi nodes compares identity, so both lookups must find the very same element,
        // not just one with the same name or text. Two null nodes compare equal, which covers the
        // names that are not found.
        EXPECT_EQ(fields.first(name), FirstDescendant(record, name)) << name;
        EXPECT_EQ(fields.text(name), GetNodeText(record, name)) << name;
    }
    // The B inside A starts before the shallower B, so document order decides and depth does not.
    EXPECT_EQ(fields.text("B"), QStringLiteral("deep b"));
    // The comment splits D into two text nodes. They are joined with nothing between them, and the
    // note itself is left out.
    EXPECT_EQ(fields.text("D"), QStringLiteral("onetwo"));
    EXPECT_EQ(fields.text("E"), QStringLiteral("x<y"));
    EXPECT_EQ(fields.text("F"), QStringLiteral("beforeinnerafter"));
    EXPECT_EQ(fields.text("K"), QStringLiteral("k1"));
    EXPECT_EQ(fields.text("L"), QStringLiteral("  spaced  "));
    EXPECT_EQ(fields.text("M"), QStringLiteral("cd"));
    EXPECT_EQ(fields.text("N"), QStringLiteral("otail"));
    // H is present but holds no text, so emptiness is all that is asked here; a missing element is
    // held to the stricter isNull below.
    EXPECT_TRUE(fields.text("H").isEmpty());

    // Nothing to find below a missing record.
    const RecordFields none(reply.path("Root/Missing"));
    EXPECT_FALSE(none.first("B"));
    EXPECT_TRUE(none.text("B").isNull());
}

TEST(XmlReply, ForEachDescendantVisitsInDocumentOrderAndStops) {
    const XmlReply reply(QString::fromUtf8(kRecord));
    // H has no children, so its walk must visit nothing, while F mixes text with an element and
    // must report only G.
    for (const char* path : {"Root", "Root/Rec", "Root/Rec/I", "Root/Rec/H", "Root/Rec/F"}) {
        const pugi::xml_node node = reply.path(path);
        ASSERT_TRUE(node) << path;
        std::vector<pugi::xml_node> visited;
        ForEachDescendant(node, [&](const pugi::xml_node& e) {
            visited.push_back(e);
            return true;
        });
        EXPECT_EQ(visited, ReferenceWalk(node)) << path;
    }

    int visits = 0;
    // Returning false must end the whole walk, not just the current level: otherwise the shallow B
    // and all after it would be counted too. The counter rises before the name is tested, so C
    // itself is included.
    ForEachDescendant(reply.path("Root"), [&](const pugi::xml_node& e) {
        ++visits;
        return std::strcmp(e.name(), "C") != 0;
    });
    EXPECT_EQ(visits, 4); // Rec, A, B, C

    // The pointers refer to text held by the parsed document, so they stay good only while reply
    // lives.
    std::vector<const char*> below;
    for (const pugi::xml_node& k : Descendants(reply.path("Root"), "K"))
        below.push_back(k.child_value());
    // A wrong size has to end the test here, because the next lines index both entries.
    ASSERT_EQ(below.size(), 2u);
    EXPECT_STREQ(below[0], "k1");
    EXPECT_STREQ(below[1], "k2");
}

// Nested far deeper than a recursive walk's call stack allows.
TEST(XmlReply, DeeplyNestedFieldsAreWalkedWithoutRecursion) {
    constexpr int kDepth = 110000;
    const QByteArray nested =
        QByteArray("<a>t").repeated(kDepth) + "x" + QByteArray("</a>").repeated(kDepth);
    const XmlReply reply(QString::fromLatin1("<Root><Rec><Deep>" + nested +
                                             "tail</Deep><After>y</After></Rec></Root>"));
    ASSERT_TRUE(reply.isValid()) << reply.error().toStdString();
    const pugi::xml_node record = reply.path("Root/Rec");
    // Each level adds one t before its child opens, and tail follows the last closing tag. At a
    // depth of 2 the input would be <a>t<a>tx</a></a>tail and the text ttxtail.
    const QString deep = QString(kDepth, QLatin1Char('t')) + QStringLiteral("xtail");
    EXPECT_EQ(GetNodeText(record, "Deep"), deep);
    EXPECT_EQ(RecordFields(record).text("Deep"), deep);
    EXPECT_EQ(RecordFields(record).text("After"), QStringLiteral("y"));
    EXPECT_EQ(Descendants(record, "a").size(), size_t(kDepth));
    // The text of Root runs on through Deep into After, hence the final y.
    EXPECT_EQ(NodeText(reply.path("Root")), deep + QStringLiteral("y"));
}

TEST(XmlReply, TextsThatAreNoDocumentSayWhy) {
    EXPECT_EQ(XmlReply(QString()).error(), QStringLiteral("is empty"));
    // Rec is closed but Root is not, so the input ends inside an open element.
    const XmlReply truncated(QStringLiteral("<Root><Rec>text</Rec>"));
    EXPECT_FALSE(truncated.isValid());
    // Only the fixed start of the message is compared; what stands within the parentheses is left
    // open.
    EXPECT_TRUE(truncated.error().startsWith(QStringLiteral("is not valid XML (")))
        << truncated.error().toStdString();
    EXPECT_TRUE(XmlReply(QStringLiteral("<Root/>")).error().isEmpty());
}

TEST(WorkTableFields, FoundInAnySpellingAndRowsComeBackEmpty) {
    WorkTable t(QStringLiteral("t"), {{QStringLiteral("Name"), 10},
                                      {QStringLiteral("NAME"), 10}, // found as "Name" first
                                      {QStringLiteral("TkNum"), 10},
                                      {QStringLiteral("TkNo"), 10},
                                      {QStringLiteral("Ä"), 10}});
    // The view type lets one table hold UTF-16, Latin-1 and UTF-8 names. It owns no characters,
    // which works for the QStringLiteral entries because their data is static.
    struct Case {
        QAnyStringView name;
        int column;
    };
    // Expected columns count from 0 in the order declared above. NAME gives 0 and not 1 because
    // the first match wins, Ä and ä show that case is ignored beyond ASCII, and TkN and TkNums
    // show that neither a prefix nor a longer name matches.
    const Case cases[] = {
        {QStringLiteral("Name"), 0},
        {QLatin1StringView("name"), 0},
        {u"NAME", 0},
        {u8"TkNum", 2},
        {QLatin1StringView("TKNO"), 3},
        {QStringLiteral("tkno"), 3},
        {QStringLiteral("Ä"), 4},
        {QStringLiteral("ä"), 4},
        {QLatin1StringView("TkN"), -1},
        {QStringLiteral("TkNums"), -1},
        {QString(), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.fieldIndex(c.name), c.column) << c.name.toString().toStdString();

    t.append();
    // These values are set so that something could be left over: without them, the empty rows
    // after the reset would prove little.
    t.setField(QStringLiteral("name"), QStringLiteral("LIN/PEIYU"));
    t.setField(u8"tknum", QStringLiteral("1602491830217"));
    t.reset();
    EXPECT_EQ(t.rowCount(), 0);
    t.append();
    t.append();
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < t.fields().size(); ++column)
            EXPECT_TRUE(t.value(row, column).isEmpty()) << row << "," << column;
}

TEST(HostTime, LastFourDigitsWithAColon) {
    // Short input is filled with zeros on the left, so 5 becomes 0005 and then 00:05; of 12345
    // only 2345 is kept, giving 23:45.
    const std::pair<const char*, const char*> cases[] = {
        {"820", "08:20"}, {"1240", "12:40"}, {"5", "00:05"}, {"", "00:00"}, {"12345", "23:45"},
    };
    for (const auto& [hhmm, time] : cases)
        EXPECT_EQ(HostTime(QString::fromLatin1(hhmm)), QString::fromLatin1(time)) << hhmm;
}
