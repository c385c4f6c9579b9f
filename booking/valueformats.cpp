/*
 * Builds and reads the small text forms that placeholder values use. Words for months and weekdays
 * are cut from packed strings or taken from a table by number, and a number out of range yields
 * empty text. The QDate overloads go through WeekdayNumber, whose 0 for an invalid date falls in
 * that empty case. The functions keep no state, so they can be called in any order.
 */
#include "valueformats.h"

namespace trov {

QString HtmlEscaped(const QString& text) {
    qsizetype special = 0;
    for (const QChar c : text)
        special += c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'';
    if (special == 0)
        return text; // the common case: shared, not copied
    QString out;
    // The longest reference, "&quot;", adds five characters to the one it replaces, so this bound
    // avoids growing the buffer.
    out.reserve(text.size() + special * 5);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            // Working character by character means the "&" written here is not escaped again. Text
            // that is already escaped is: "&lt;" becomes "&amp;lt;".
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString MonthAbbrev(int month, bool upper) {
    if (month < 1 || month > 12)
        return {};
    const QString abbrev =
        QStringLiteral("JanFebMarAprMayJunJulAugSepOctNovDec").mid(3 * month - 3, 3);
    return upper ? abbrev.toUpper() : abbrev;
}

QString MonthNumber(const QString& upperAbbrev) {
    // An empty text would be found at position 0 and pass for January.
    if (upperAbbrev.isEmpty())
        return {};
    const qsizetype p = QStringLiteral("JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC").indexOf(upperAbbrev);
    if (p < 0)
        return {};
    // "MAR" is found at 6, and 6 / 3 + 1 gives "03". The search is case-sensitive.
    return QStringLiteral("%1").arg(p / 3 + 1, 2, 10, QLatin1Char('0'));
}

QString MonthChinese(int month) {
    // A table, since the last two names have two characters and cannot be cut at a fixed width.
    static const char16_t* const names[] = {u"一", u"二", u"三", u"四", u"五",   u"六",
                                            u"七", u"八", u"九", u"十", u"十一", u"十二"};
    return month < 1 || month > 12 ? QString() : QString::fromUtf16(names[month - 1]);
}

QString WeekdayAbbrev(int weekday) {
    if (weekday < 1 || weekday > 7)
        return {};
    return QStringLiteral("SunMonTueWedThuFriSat").mid(3 * weekday - 3, 3);
}

QString WeekdayChinese(int weekday) {
    if (weekday < 1 || weekday > 7)
        return {};
    return QStringLiteral("日一二三四五六").mid(weekday - 1, 1);
}

int WeekdayNumber(const QDate& date) {
    // Sunday is 7 in Qt and becomes 1; Saturday, 6, becomes 7.
    return date.isValid() ? date.dayOfWeek() % 7 + 1 : 0; // Qt counts Monday as 1
}

QString WeekdayAbbrev(const QDate& date) {
    return WeekdayAbbrev(WeekdayNumber(date));
}

QString WeekdayChinese(const QDate& date) {
    return WeekdayChinese(WeekdayNumber(date));
}

QDate ParseHostDate(const QString& text) {
    if (text.size() != 8)
        return {};
    for (QChar c : text)
        if (!c.isDigit() || c.unicode() > 127)
            return {};
    // QDate checks the calendar, so "20240231" gives an invalid date.
    return QDate(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
}

QString FormatHostDate(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QString();
}

QString NormaliseTerminalText(const QString& text) {
    // Tags go before the character pairs, so two hyphens parted only by a carriage return tag also
    // become "_".
    QString result = text;
    result.replace(QStringLiteral("<SOM/>"), QStringLiteral(">"));
    result.replace(QStringLiteral("<EOM/>"), QStringLiteral("<"));
    result.replace(QStringLiteral("<TABSTOP/>"), QStringLiteral(";"));
    result.remove(QStringLiteral("<CARRIAGE_RETURN/>"));
    result.replace(QStringLiteral("<PILLOW/>"), QStringLiteral("@"));
    result.replace(QStringLiteral("--"), QStringLiteral("_"));
    result.replace(QStringLiteral("//"), QStringLiteral("@"));
    return result;
}

} // namespace trov
