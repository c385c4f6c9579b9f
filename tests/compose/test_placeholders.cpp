#include "base/textutil.h"
#include "booking/compositionstate.h"
#include "booking/placeholders.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <vector>

using namespace trov;

namespace {
const QString F = QString(kColumnFiller);
QString nbsp(int n) {
    return QStringLiteral("&nbsp;").repeated(n);
}
} // namespace

TEST(ReplacePlaceholder, WidthMarksAndColumns) {
    struct Case {
        const char* label;
        QString text, key, value, expected;
    };
    const Case cases[] = {
        {"left in 12", QStringLiteral("<@NAME(12)>"), QStringLiteral("@NAME"),
         QStringLiteral("CHENA"), QStringLiteral("<CHENA") + nbsp(7) + QStringLiteral(">")},
        {"right in 12", QStringLiteral("<@NAME[12]>"), QStringLiteral("@NAME"),
         QStringLiteral("CHENA"), QStringLiteral("<") + nbsp(7) + QStringLiteral("CHENA>")},
        {"too wide", QStringLiteral("@N(3)x"), QStringLiteral("@N"), QStringLiteral("ABCDE"),
         QStringLiteral("ABCDEx")},
        {"zero width", QStringLiteral("@N(0)x"), QStringLiteral("@N"), QStringLiteral("AB"),
         QStringLiteral("ABx")},
        {"not a number", QStringLiteral("@N(ab)x"), QStringLiteral("@N"), QStringLiteral("AB"),
         QStringLiteral("ABx")},
        {"four digits stay", QStringLiteral("@N(1234)"), QStringLiteral("@N"), QStringLiteral("AB"),
         QStringLiteral("AB(1234)")},
        {"no closing bracket", QStringLiteral("@N(12"), QStringLiteral("@N"), QStringLiteral("A B"),
         QStringLiteral("A&nbsp;B(12")},
        {"blanks become nbsp in marks", QStringLiteral("@N(5)"), QStringLiteral("@N"),
         QStringLiteral("A B"), QStringLiteral("A&nbsp;B") + nbsp(2)},
        {"chinese counts two", QStringLiteral("@N(6)|"), QStringLiteral("@N"),
         QStringLiteral("台北"), QStringLiteral("台北") + nbsp(2) + QStringLiteral("|")},
        {"column mode pads", QStringLiteral("@ABCDE |"), QStringLiteral("@ABCDE"),
         QStringLiteral("XY"), QStringLiteral("XY") + F + F + F + F + QStringLiteral(" |")},
        {"column mode eats blanks", QStringLiteral("@ABCDE      |"), QStringLiteral("@ABCDE"),
         QStringLiteral("0123456789"), QStringLiteral("0123456789  |")},
        {"column mode eats what it can", QStringLiteral("@ABCDE  |"), QStringLiteral("@ABCDE"),
         QStringLiteral("0123456789"), QStringLiteral("0123456789|")},
        {"every occurrence", QStringLiteral("@A-@A"), QStringLiteral("@A"), QStringLiteral("1"),
         QStringLiteral("1-1")},
        {"value holding the key", QStringLiteral("@A @A"), QStringLiteral("@A"),
         QStringLiteral("@A@A"), QStringLiteral("@A@A@A@A")},
        // Escaped host text takes the columns of the characters it shows.
        {"escaped text counts as shown", QStringLiteral("@N(8)|"), QStringLiteral("@N"),
         HtmlEscaped(QStringLiteral("A&B<'\"")),
         QStringLiteral("A&amp;B&lt;&#39;&quot;") + nbsp(2) + QStringLiteral("|")},
        {"escaped text in a column", QStringLiteral("@ABCDE |"), QStringLiteral("@ABCDE"),
         HtmlEscaped(QStringLiteral("M&S")),
         QStringLiteral("M&amp;S") + F + F + F + QStringLiteral(" |")},
    };
    for (const Case& c : cases) {
        QString text = c.text;
        ReplacePlaceholder(text, c.key, c.value);
        EXPECT_EQ(text, c.expected) << c.label;
    }
}

TEST(ApplyPlaceholderList, LanguageFallbackOrderAndSpace) {
    PlaceholderList list;
    list.append(QStringLiteral("@AIRLINE_E"), QStringLiteral("China Airlines"));
    list.append(QStringLiteral("@AIRLINE_C"), QStringLiteral("中華航空"));
    list.append(QStringLiteral("@AIRLINE"), QStringLiteral("CI"));

    QString neutral = QStringLiteral("@AIRLINE");
    ApplyPlaceholderList(neutral, list, QStringLiteral("e"));
    EXPECT_EQ(neutral, QStringLiteral("China Airlines"));

    QString chinese = QStringLiteral("@AIRLINE");
    ApplyPlaceholderList(chinese, list, QStringLiteral("c"));
    EXPECT_EQ(chinese, QStringLiteral("中華航空"));

    QString both = QStringLiteral("@AIRLINE_E/@AIRLINE");
    ApplyPlaceholderList(both, list, QStringLiteral("e"));
    EXPECT_EQ(both, QStringLiteral("China Airlines/CI"));

    QString space = QStringLiteral("aSPACE b|SPACEx|@UNKNOWN");
    ApplyPlaceholderList(space, PlaceholderList(), QStringLiteral("e"));
    EXPECT_EQ(space, QStringLiteral("a") + F + F + F + F + F + QStringLiteral(" b|x|@UNKNOWN"));
}

// A name of "@" alone would empty every "@" of the text; it is no placeholder.
TEST(ApplyPlaceholderList, BareAtNamesNothing) {
    PlaceholderList list;
    list.append(QStringLiteral("@"), QString());
    list.append(QStringLiteral("@NAME_E"), QStringLiteral("LIN"));
    QString text = QStringLiteral("<style>@page{size:A4}</style>@NAME_E|@|mail@example.com");
    ApplyPlaceholderList(text, list, QStringLiteral("e"));
    EXPECT_EQ(text, QStringLiteral("<style>@page{size:A4}</style>LIN|@|mail@example.com"));
}

TEST(PlaceholderList, SetPlaceholderKeepsValuesAgainstBlanks) {
    PlaceholderList list;
    SetPlaceholder(list, QStringLiteral("@PNR"), QString());
    EXPECT_EQ(list.text(), QStringLiteral("@PNR="));
    SetPlaceholder(list, QStringLiteral("@pnr"), QStringLiteral("ABC123"));
    SetPlaceholder(list, QStringLiteral("@PNR"), QStringLiteral("   "));
    EXPECT_EQ(list.value(QStringLiteral("@Pnr")), QStringLiteral("ABC123"));
    EXPECT_EQ(list.size(), 1);
    const PlaceholderList copy = PlaceholderList::fromText(QStringLiteral("@A=x=y\r\n@B=\r\n"));
    EXPECT_EQ(copy.value(QStringLiteral("@A")), QStringLiteral("x=y"));
    EXPECT_EQ(copy.size(), 2);
}

// The name index is shared between copies and grows with the list: a copy changed after
// the lookup must not change the original, a repeated name is found at its first entry,
// and names are found through Latin-1, UTF-8 and UTF-16 views alike.
TEST(PlaceholderList, IndexSurvivesCopiesGrowthAndRepeatedNames) {
    PlaceholderList seed;
    for (int i = 0; i < 40; ++i)
        seed.append(QStringLiteral("@N%1").arg(i), QString::number(i));
    seed.append(QStringLiteral("@n7"), QStringLiteral("second"));
    ASSERT_TRUE(seed.contains(QLatin1StringView("@N7"))); // builds the index

    PlaceholderList copy = seed;
    SetPlaceholder(copy, QLatin1StringView("@n3"), QStringLiteral("changed"));
    for (int i = 0; i < 200; ++i) // several growths of the copy's index
        SetPlaceholder(copy, QStringLiteral("@NEW%1").arg(i), QString::number(i));

    EXPECT_EQ(seed.value(u"@N3"), QStringLiteral("3"));
    EXPECT_FALSE(seed.contains(QStringLiteral("@NEW0")));
    EXPECT_EQ(seed.value("@n7"), QStringLiteral("7")) << "first entry of a repeated name";
    EXPECT_EQ(copy.value(QStringLiteral("@N3")), QStringLiteral("changed"));
    EXPECT_EQ(copy.value(QStringLiteral("@new199")), QStringLiteral("199"));
    EXPECT_EQ(copy.value(QStringLiteral("@N7")), QStringLiteral("7"));
    EXPECT_EQ(copy.size(), 241);
    EXPECT_EQ(copy.indexOf(QStringLiteral("@MISSING")), -1);

    PlaceholderList accented;
    accented.append(QStringLiteral("@CAFÉ"), QStringLiteral("x"));
    EXPECT_EQ(accented.value(QStringLiteral("@café")), QStringLiteral("x"));
    EXPECT_EQ(accented.value("@caf\xc3\xa9"), QStringLiteral("x")); // UTF-8
}

namespace {

// The same list as plain "name=value" pairs, changed the way a placeholder list is.
struct FlatList {
    QList<QPair<QString, QString>> entries;
    qsizetype find(const QString& name) const {
        for (qsizetype i = 0; i < entries.size(); ++i)
            if (entries[i].first.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    void set(const QString& name, const QString& value, bool keepAgainstBlank) {
        const qsizetype i = find(name);
        if (i < 0)
            entries.append({name, value});
        else if (!keepAgainstBlank || !value.trimmed().isEmpty())
            entries[i].second = value;
    }
    QString text() const {
        QStringList lines;
        for (const auto& e : entries)
            lines.append(e.first + QLatin1Char('=') + e.second);
        return lines.join(QStringLiteral("\r\n"));
    }
};

} // namespace

// Row lists start as copies of a catalogue and keep its entries shared beneath their own
// changes: whatever is done to a copy, a copy of a copy or the catalogue, each reads as
// the plain list changed the same way, and none changes another.
TEST(PlaceholderList, CopiesOfACatalogueReadAsPlainLists) {
    PlaceholderList catalogue;
    FlatList flatCatalogue;
    for (int i = 0; i < 30; ++i) {
        catalogue.append(QStringLiteral("@C%1").arg(i), i % 3 ? QString() : QStringLiteral("d"));
        flatCatalogue.entries.append({QStringLiteral("@C%1").arg(i), catalogue.valueAt(i)});
    }
    catalogue.prepareLookups();

    QRandomGenerator random(14);
    std::vector<std::pair<PlaceholderList, FlatList>> lists{{catalogue, flatCatalogue}};
    const QStringList values = {QString(), QStringLiteral(" "), QStringLiteral("v"),
                                QStringLiteral("w")};
    for (int step = 0; step < 3000; ++step) {
        auto& [list, flat] = lists[random.bounded(int(lists.size()))];
        const QString name = (random.bounded(2) ? QStringLiteral("@c%1") : QStringLiteral("@C%1"))
                                 .arg(random.bounded(40)); // some names are not in the catalogue
        const QString value = values[random.bounded(int(values.size()))];
        switch (random.bounded(5)) {
        case 0:
            SetPlaceholder(list, name, value);
            flat.set(name, value, true);
            break;
        case 1:
            list.setValue(name, value);
            flat.set(name, value, false);
            break;
        case 2:
            list.append(name, value);
            flat.entries.append({name, value});
            break;
        case 3:
            if (lists.size() < 12) {
                const auto copy = lists[random.bounded(int(lists.size()))];
                lists.push_back(copy);
            }
            break;
        case 4: {
            const auto& other = lists[random.bounded(int(lists.size()))];
            if (&other.first != &list && other.first.size() < 200 && list.size() < 200) {
                list.appendList(other.first);
                flat.entries.append(other.second.entries);
            }
            break;
        }
        }
    }
    for (const auto& [list, flat] : lists) {
        ASSERT_EQ(list.text(), flat.text());
        ASSERT_EQ(list.size(), flat.entries.size());
        for (int i = 0; i < 40; ++i) {
            const QString name = QStringLiteral("@c%1").arg(i);
            const qsizetype at = flat.find(name);
            EXPECT_EQ(list.indexOf(name), at) << name.toStdString();
            EXPECT_EQ(list.value(name), at < 0 ? QString() : flat.entries[at].second);
        }
    }
}

TEST(DateWords, MonthsWeekdaysAndTerminalText) {
    EXPECT_EQ(MonthAbbrev(5, false), QStringLiteral("May"));
    EXPECT_EQ(MonthAbbrev(12, true), QStringLiteral("DEC"));
    EXPECT_EQ(MonthAbbrev(13, true), QString());
    EXPECT_EQ(MonthNumber(QStringLiteral("MAY")), QStringLiteral("05"));
    EXPECT_EQ(MonthNumber(QStringLiteral("XYZ")), QString());
    EXPECT_EQ(MonthChinese(11), QStringLiteral("十一"));
    const QDate sunday(2026, 12, 13);
    EXPECT_EQ(WeekdayNumber(sunday), 1);
    EXPECT_EQ(WeekdayAbbrev(sunday.addDays(6)), QStringLiteral("Sat"));
    EXPECT_EQ(WeekdayChinese(sunday.addDays(1)), QStringLiteral("一"));
    EXPECT_EQ(WeekdayAbbrev(8), QString());
    EXPECT_FALSE(ParseHostDate(QStringLiteral("2026123")).isValid());
    EXPECT_FALSE(ParseHostDate(QStringLiteral("20261341")).isValid());
    EXPECT_EQ(
        NormaliseTerminalText(QStringLiteral("<SOM/>A<TABSTOP/>B<CARRIAGE_RETURN/>--//<EOM/>")),
        QStringLiteral(">A;B_@<"));
}

namespace {

// The substitution written the plain way (edit in place, search the whole text for
// every name), against which the fast path is checked.
void ReferenceReplace(QString& text, const QString& key, const QString& value) {
    if (key.isEmpty())
        return;
    const int keyWidth = DisplayWidth(key), valueWidth = DisplayWidth(value);
    QString current = value;
    qsizetype from = 0, pos;
    while ((pos = text.indexOf(key, from)) >= 0) {
        text.remove(pos, key.size());
        const QChar f = pos < text.size() ? text.at(pos) : QChar();
        QString insert = current;
        if (f == QLatin1Char('(') || f == QLatin1Char('[')) {
            current.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
            insert = current;
            const qsizetype close =
                text.indexOf(f == QLatin1Char('(') ? QLatin1Char(')') : QLatin1Char(']'), pos + 1);
            if (close >= 0 && close - pos >= 2 && close - pos <= 4) {
                bool ok = false;
                int n = text.mid(pos + 1, close - pos - 1).toInt(&ok);
                n = ok ? n : 0;
                text.remove(pos, close - pos + 1);
                if (n > 0 && valueWidth <= n) {
                    const QString fill = QStringLiteral("&nbsp;").repeated(n - valueWidth);
                    insert = f == QLatin1Char('(') ? current + fill : fill + current;
                }
            }
        } else if (f == QLatin1Char(' ') || f == kColumnFiller) {
            if (valueWidth < keyWidth) {
                insert = current + QString(keyWidth - valueWidth, kColumnFiller);
            } else {
                int surplus = valueWidth - keyWidth;
                while (surplus-- > 0 && pos < text.size() &&
                       (text.at(pos) == QLatin1Char(' ') || text.at(pos) == kColumnFiller))
                    text.remove(pos, 1);
            }
        }
        text.insert(pos, insert);
        from = pos + insert.size();
    }
}

void ReferenceApply(QString& text, const PlaceholderList& list, const QString& language) {
    for (const PlaceholderList::Entry& e : list.entries()) {
        QString key = e.name;
        if ((key.endsWith(QLatin1String("_E")) || key.endsWith(QLatin1String("_C"))) &&
            key.right(1) == language.toUpper() && !text.contains(key))
            key.chop(2);
        ReferenceReplace(text, key, e.value);
    }
    ReferenceReplace(text, QStringLiteral("SPACE"), QString());
}

} // namespace

// Random band texts and lists built from a small alphabet of names, marks and blanks, so
// that occurrences overlap, touch marks and values repeat names.
TEST(ApplyPlaceholderList, AgreesWithThePlainSubstitution) {
    const QStringList names = {QStringLiteral("@A"),   QStringLiteral("@AB"),
                               QStringLiteral("@A_E"), QStringLiteral("@A_C"),
                               QStringLiteral("@B"),   QStringLiteral("SPACE")};
    const QStringList pieces = {
        QStringLiteral("@A"),   QStringLiteral("@AB"),   QStringLiteral("_E"),
        QStringLiteral("_C"),   QStringLiteral("(3)"),   QStringLiteral("[12]"),
        QStringLiteral("("),    QStringLiteral(")"),     QStringLiteral("  "),
        QString(kColumnFiller), QStringLiteral("SPACE"), QStringLiteral("x"),
        QStringLiteral("台"),   QStringLiteral("@")};
    const QStringList values = {QString(),
                                QStringLiteral("v"),
                                QStringLiteral("long value"),
                                QStringLiteral("@A"),
                                QStringLiteral("台北 TPE"),
                                QStringLiteral("(@B)")};
    quint32 seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % quint32(n));
    };
    for (int round = 0; round < 3000; ++round) {
        QString text;
        for (int i = next(12); i >= 0; --i)
            text += pieces[next(int(pieces.size()))];
        PlaceholderList list;
        for (int i = next(5); i >= 0; --i)
            list.append(names[next(int(names.size()))], values[next(int(values.size()))]);
        const QString language = next(2) ? QStringLiteral("e") : QStringLiteral("c");
        QString fast = text, plain = text;
        ApplyPlaceholderList(fast, list, language);
        ReferenceApply(plain, list, language);
        ASSERT_EQ(fast, plain) << "text: " << text.toStdString()
                               << " list: " << list.text().toStdString();
    }
}

namespace {

// Random band texts and lists for comparing the two ways of applying a list: names that
// are prefixes of one another, language forms, case variants, values that hold names (or
// the start or the end of one), marks, blanks and fillers after names, "@@" and a final
// "@"; now and then a name that is no placeholder name at all.
class ListAndTextMaker {
public:
    explicit ListAndTextMaker(quint32 seed) : m_random(seed) {}

    QString text() {
        static const QStringList pieces = {QStringLiteral("@A"),
                                           QStringLiteral("@AB"),
                                           QStringLiteral("@ABC"),
                                           QStringLiteral("@B"),
                                           QStringLiteral("@BC"),
                                           QStringLiteral("@N"),
                                           QStringLiteral("@NAME"),
                                           QStringLiteral("@a"),
                                           QStringLiteral("@台"),
                                           QStringLiteral("_E"),
                                           QStringLiteral("_C"),
                                           QStringLiteral("E"),
                                           QStringLiteral("(3)"),
                                           QStringLiteral("[12]"),
                                           QStringLiteral("(0)"),
                                           QStringLiteral("(ab)"),
                                           QStringLiteral("(1234)"),
                                           QStringLiteral("(@A)"),
                                           QStringLiteral("[@B]"),
                                           QStringLiteral("("),
                                           QStringLiteral("["),
                                           QStringLiteral(")"),
                                           QStringLiteral("  "),
                                           QStringLiteral(" "),
                                           F,
                                           QStringLiteral("SPACE"),
                                           QStringLiteral("SP"),
                                           QStringLiteral("ACE"),
                                           QStringLiteral("S"),
                                           QStringLiteral("PACE"),
                                           QStringLiteral("x"),
                                           QStringLiteral("台"),
                                           QStringLiteral("@"),
                                           QStringLiteral("@@"),
                                           QStringLiteral("<br>"),
                                           QStringLiteral("&amp;")};
        static const QStringList names = {QStringLiteral("@A"), QStringLiteral("@AB"),
                                          QStringLiteral("@B"), QStringLiteral("@NAME")};
        static const QStringList after = {QString(),
                                          QStringLiteral(" "),
                                          QStringLiteral("("),
                                          QStringLiteral("(3)"),
                                          QStringLiteral("["),
                                          QStringLiteral("_E"),
                                          F + F};
        QString text;
        // Some texts long enough for every width of the vector search.
        for (int i = bounded(bounded(4) == 0 ? 60 : 14); i >= 0; --i)
            text += bounded(2) ? pick(pieces) : pick(names) + pick(after);
        return text;
    }

    QString name() {
        static const QStringList names = {
            QStringLiteral("@A"),      QStringLiteral("@AB"),   QStringLiteral("@ABC"),
            QStringLiteral("@A_E"),    QStringLiteral("@A_C"),  QStringLiteral("@AB_E"),
            QStringLiteral("@AB_C"),   QStringLiteral("@a"),    QStringLiteral("@Ab"),
            QStringLiteral("@B"),      QStringLiteral("@B_E"),  QStringLiteral("@BC"),
            QStringLiteral("@N"),      QStringLiteral("@NAME"), QStringLiteral("@NAME_E"),
            QStringLiteral("@NAME_C"), QStringLiteral("@"),     QStringLiteral("@_E"),
            QStringLiteral("@台"),     QStringLiteral("@台北")};
        static const QStringList unusual = {QStringLiteral("SPACE"), QStringLiteral("A"),
                                            QStringLiteral("_E"), QString(),
                                            QStringLiteral("@A@B")};
        return bounded(40) == 0 ? pick(unusual) : pick(names);
    }

    QString value() {
        static const QStringList values = {QString(),
                                           QStringLiteral("v"),
                                           QStringLiteral("V W"),
                                           QStringLiteral("a long value"),
                                           QStringLiteral("@A"),
                                           QStringLiteral("@B"),
                                           QStringLiteral("x@y"),
                                           QStringLiteral("@"),
                                           QStringLiteral("a@"),
                                           QStringLiteral("@AB_"),
                                           QStringLiteral("(3)"),
                                           QStringLiteral("[12]"),
                                           QStringLiteral(" lead"),
                                           F,
                                           QStringLiteral("台北 TPE"),
                                           QStringLiteral("&amp;x"),
                                           QStringLiteral("SP"),
                                           QStringLiteral("ACE"),
                                           QStringLiteral("SPACE"),
                                           QStringLiteral("@NA"),
                                           QStringLiteral("ME"),
                                           QStringLiteral("_E"),
                                           QStringLiteral("("),
                                           QStringLiteral("@A(2)"),
                                           QStringLiteral("mail@example.com"),
                                           QStringLiteral("3"),
                                           QStringLiteral("12"),
                                           QStringLiteral(" "),
                                           QStringLiteral("  x"),
                                           QStringLiteral("["),
                                           QStringLiteral("S"),
                                           QStringLiteral("PACE")};
        return pick(values);
    }

    // A list made one of the ways lists are made: appended to, read from text, or a copy
    // of a catalogue changed on top of its shared entries.
    PlaceholderList list() {
        PlaceholderList list;
        const int entries = bounded(7);
        switch (bounded(3)) {
        case 0:
            for (int i = 0; i < entries; ++i)
                list.append(name(), value());
            break;
        case 1: {
            QStringList lines;
            for (int i = 0; i < entries; ++i) {
                const QString n = name();
                if (!n.contains(QLatin1Char('=')) && !n.isEmpty())
                    lines.append(n + QLatin1Char('=') + value());
            }
            list = PlaceholderList::fromText(lines.join(QStringLiteral("\r\n")));
            break;
        }
        default: {
            PlaceholderList catalogue;
            for (int i = 0; i < entries; ++i)
                catalogue.append(name(), QString());
            catalogue.prepareLookups();
            list = catalogue;
            for (int i = bounded(4); i > 0; --i)
                SetPlaceholder(list, name(), value());
            break;
        }
        }
        return list;
    }

    int bounded(int n) { return int(m_random.bounded(quint32(n))); }
    QString pick(const QStringList& from) { return from[bounded(int(from.size()))]; }

private:
    QRandomGenerator m_random;
};

struct Comparison {
    int rounds = 0, onePass = 0, declined = 0;
};

// Applies list to text both ways; the one-pass result, when it gives one, and that of
// ApplyPlaceholderList must be the entry-by-entry result, and a declined one-pass must
// leave the text as it was.
void Compare(const QString& text, const PlaceholderList& list, const QString& language,
             Comparison& counts) {
    QString byEntry = text;
    ApplyPlaceholderListEntryByEntry(byEntry, list, language);
    QString onePass = text;
    const bool took = ApplyPlaceholderListInOnePass(onePass, list, language);
    QString applied = text;
    ApplyPlaceholderList(applied, list, language);
    const std::string context = "text: " + text.toStdString() + "\nlist:\n" +
                                list.text().toStdString() + "\nlanguage " + language.toStdString();
    ++counts.rounds;
    (took ? counts.onePass : counts.declined) += 1;
    if (took)
        ASSERT_EQ(onePass, byEntry) << context;
    else
        ASSERT_EQ(onePass, text) << "declined, yet changed\n" << context;
    ASSERT_EQ(applied, byEntry) << context;
}

} // namespace

// The one-pass substitution gives the entry-by-entry result on random texts and lists, also
// when the same list is applied again after it has grown (its form tables are rebuilt).
TEST(ApplyPlaceholderList, OnePassAgreesWithEntryByEntry) {
    ListAndTextMaker make(20270104);
    Comparison counts;
    for (int round = 0; round < 20000; ++round) {
        PlaceholderList list = make.list();
        const QString language = make.bounded(2) ? QStringLiteral("e") : QStringLiteral("c");
        const QString text = make.text();
        Compare(text, list, language, counts);
        if (make.bounded(4) == 0) {
            SetPlaceholder(list, make.name(), make.value());
            list.append(make.name(), make.value());
            Compare(text, list, language, counts);
        }
    }
    // Both ways were taken often, so each was compared.
    EXPECT_GT(counts.onePass, counts.rounds / 2);
    EXPECT_GT(counts.declined, counts.rounds / 50);
}

// The shapes of the shipped templates are filled in one pass; the few that let an entry
// see what an earlier one wrote are applied entry by entry, with its result: there a value
// inserted by an earlier entry is filled by a later one.
TEST(ApplyPlaceholderList, OnePassTakesTemplateShapesAndDeclinesWhereEntriesMeet) {
    struct Case {
        const char* label;
        QString text;
        QStringList list; // name=value lines, in order
        bool onePass;
        QString expected;
    };
    const QString e = QStringLiteral("e");
    const Case cases[] = {
        {"marked names side by side, the second first in the list",
         QStringLiteral("@DTE-DD(2)@DTE-MM_E(4)@W_E(4)|"),
         {QStringLiteral("@DTE-MM_E=MAY"), QStringLiteral("@W_E=MON"), QStringLiteral("@DTE-DD=6")},
         true,
         QStringLiteral("6&nbsp;MAY&nbsp;MON&nbsp;|")},
        {"a name ending at an earlier replacement",
         QStringLiteral("Arr @ARR@IND_E,"),
         {QStringLiteral("@IND_E=+1"), QStringLiteral("@ARR=HKG")},
         true,
         QStringLiteral("Arr HKG+1,")},
        {"blanks eaten up to an earlier replacement",
         QStringLiteral("Dep @DEPT @OCN_E|"),
         {QStringLiteral("@OCN_E=Taipei"), QStringLiteral("@DEPT=TPE 0930")},
         true,
         QStringLiteral("Dep TPE 0930Taipei|")},
        {"a mail address as a value",
         QStringLiteral("<@MAIL> @MM"),
         {QStringLiteral("@MAIL=itinerary@jadeharbour.example.com"), QStringLiteral("@MM=05")},
         true,
         QStringLiteral("<itinerary@jadeharbour.example.com> 05")},
        {"longer name first, language fallback",
         QStringLiteral("<style>@page{}</style>@NAME_E/@NAME(6)|@N"),
         {QStringLiteral("@NAME=LIN"), QStringLiteral("@NAME_E=CHEN"), QStringLiteral("@N=1")},
         true,
         QStringLiteral("<style>@page{}</style>LIN_E/LIN&nbsp;&nbsp;&nbsp;|1")},
        {"a value that holds a later name",
         QStringLiteral("<@A>"),
         {QStringLiteral("@A=@B!"), QStringLiteral("@B=x")},
         false,
         QStringLiteral("<x!>")},
        {"a value that holds an earlier name",
         QStringLiteral("<@A>"),
         {QStringLiteral("@B=x"), QStringLiteral("@A=@B!")},
         true,
         QStringLiteral("<@B!>")},
        {"a name that runs on into a replacement",
         QStringLiteral("@AB@X"),
         {QStringLiteral("@X=C"), QStringLiteral("@ABC=y")},
         false,
         QStringLiteral("y")},
        {"a mark filled by an earlier entry",
         QStringLiteral("@N(@W)|"),
         {QStringLiteral("@W=4"), QStringLiteral("@N=ab")},
         false,
         QStringLiteral("ab&nbsp;&nbsp;|")},
        {"blanks eaten into an earlier replacement",
         QStringLiteral("@AB @X|"),
         {QStringLiteral("@X=  z"), QStringLiteral("@AB=12345")},
         false,
         QStringLiteral("12345 z|")},
        {"a name completed by an earlier entry",
         QStringLiteral("@A@X"),
         {QStringLiteral("@X=_E"), QStringLiteral("@A_E=v")},
         false,
         QStringLiteral("v")},
    };
    for (const Case& c : cases) {
        const PlaceholderList list = PlaceholderList::fromText(c.list.join(QStringLiteral("\n")));
        QString onePass = c.text;
        EXPECT_EQ(ApplyPlaceholderListInOnePass(onePass, list, e), c.onePass) << c.label;
        QString byEntry = c.text;
        ApplyPlaceholderListEntryByEntry(byEntry, list, e);
        EXPECT_EQ(byEntry, c.expected) << c.label;
        QString applied = c.text;
        ApplyPlaceholderList(applied, list, e);
        EXPECT_EQ(applied, c.expected) << c.label;
    }
}

// Values that bring their own name back in double the text with each entry; the text
// grows up to the size limit and no further, and a text already past the limit still
// takes replacements that do not lengthen it.
TEST(ApplyPlaceholderList, GrowthStopsAtTheSizeLimit) {
    PlaceholderList doubling;
    for (int i = 0; i < 40; ++i)
        doubling.append(QStringLiteral("@A"), QStringLiteral("@A@A"));
    QString text = QStringLiteral("<@A>");
    ApplyPlaceholderList(text, doubling, QStringLiteral("e"));
    EXPECT_LE(text.size(), kMaxReplacedTextSize);
    EXPECT_GT(text.size(), kMaxReplacedTextSize / 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<@A@A")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("@A>")));

    // Long values in many places reach the limit without bringing names in: the one-pass
    // substitution leaves them to the entry-by-entry one, which stops at the limit.
    PlaceholderList longValue;
    longValue.append(QStringLiteral("@A"), QString(10000, QLatin1Char('v')));
    const QString many = QStringLiteral("@A|").repeated(1000);
    QString onePass = many;
    EXPECT_FALSE(ApplyPlaceholderListInOnePass(onePass, longValue, QStringLiteral("e")));
    QString applied = many;
    ApplyPlaceholderList(applied, longValue, QStringLiteral("e"));
    EXPECT_LE(applied.size(), kMaxReplacedTextSize);
    EXPECT_TRUE(applied.startsWith(QStringLiteral("vvv")));
    EXPECT_TRUE(applied.endsWith(QStringLiteral("|@A|")));

    QString large = QString(kMaxReplacedTextSize, QLatin1Char('x')) + QStringLiteral("@AB|@AB");
    ReplacePlaceholder(large, QStringLiteral("@AB"), QStringLiteral("1"));
    EXPECT_TRUE(large.endsWith(QStringLiteral("x1|1")));
    ReplacePlaceholder(large, QStringLiteral("1"), QStringLiteral("22"));
    EXPECT_TRUE(large.endsWith(QStringLiteral("x1|1"))) << "would pass the limit";
}

// The finished document: fillers anywhere, in texts of every length the search meets.
TEST(ExpandColumnFillers, EveryFillerBecomesNbsp) {
    QRandomGenerator random(26);
    for (int length = 0; length < 120; ++length) {
        QString text;
        for (int i = 0; i < length; ++i)
            text += random.bounded(5) == 0 ? F : QString(QChar(u'a' + random.bounded(3)));
        QString expanded = text;
        ExpandColumnFillers(expanded);
        EXPECT_EQ(expanded, QString(text).replace(F, QStringLiteral("&nbsp;"))) << length;
    }
}

TEST(HtmlEscaped, HostTextBecomesTextAndPlainTextStaysShared) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<iframe src=/etc/passwd>", "&lt;iframe src=/etc/passwd&gt;"},
        {"<img src=x onerror=\"for(;;){}\">", "&lt;img src=x onerror=&quot;for(;;){}&quot;&gt;"},
        {"O'HARE & SONS", "O&#39;HARE &amp; SONS"},
        {"&nbsp;", "&amp;nbsp;"}, // host text that looks like markup is text too
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlEscaped(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    const QString plain = QString::fromUtf8("LIN/CHIHHAO MR 台北");
    EXPECT_TRUE(HtmlEscaped(plain).isSharedWith(plain));
}
