#include "bandformat.h"

#include "booking/segmentdays.h"
#include "booking/worktables.h"
#include "refdata/da.h"

namespace trov {

HostDateParts SplitHostDate(const QString& date) {
    HostDateParts parts;
    // The pieces are shown as they are: as HTML text, should the host send no digits.
    parts.yyyy = HtmlEscaped(date.left(4));
    parts.yy = HtmlEscaped(date.mid(2, 2));
    parts.mm = HtmlEscaped(date.mid(4, 2));
    parts.dd = HtmlEscaped(date.mid(6, 2));
    parts.month = date.mid(4, 2).toInt();
    return parts;
}

QString SystemWordOr(const Da& da, const QString& code, bool english, const QString& fallback) {
    const RefRow word = da.param(QStringLiteral("system"), code);
    if (!word)
        return fallback;
    return word.text(english ? QStringLiteral("ename") : QStringLiteral("cname"));
}

QString ChineseMonthDay(const Da& da, const HostDateParts& date) {
    static const QString twoBlanks = QStringLiteral("&nbsp;&nbsp;");
    return date.mm + SystemWordOr(da, QStringLiteral("MONTH"), false, twoBlanks) + date.dd +
           SystemWordOr(da, QStringLiteral("DAY"), false, twoBlanks);
}

bool TripWithinYear(const WorkTables& tables, int year) {
    const auto within = [year](const QString& date) {
        const QDate day = ParseHostDate(date);
        return !day.isValid() || day.year() == year;
    };
    const AirTable& air = tables.tbAirInfo;
    for (int r = 0; r < air.rowCount(); ++r)
        if (!within(air.value(r, AirField::Dt)) || !within(ArrivalOf(air, r).date))
            return false;
    const HotelTable& hotels = tables.tbHotelInfo;
    for (int r = 0; r < hotels.rowCount(); ++r)
        if (!within(hotels.value(r, HotelField::StartDt)) ||
            !within(hotels.value(r, HotelField::EndDt)))
            return false;
    const CarTable& cars = tables.tbCarInfo;
    for (int r = 0; r < cars.rowCount(); ++r)
        if (!within(cars.value(r, CarField::StartDt)) || !within(cars.value(r, CarField::EndDt)))
            return false;
    return true;
}

QString TripDate(const Da& da, const QString& date, bool english, bool withYear) {
    if (!ParseHostDate(date).isValid())
        return {};
    const HostDateParts d = SplitHostDate(date);
    if (english)
        return d.dd + QLatin1Char(' ') + MonthAbbrev(d.month, false) +
               (withYear ? QLatin1Char(' ') + d.yyyy : QString());
    const QString monthDay =
        d.mm + SystemWordOr(da, QStringLiteral("MONTH"), false, QStringLiteral("月")) + d.dd +
        SystemWordOr(da, QStringLiteral("DAY"), false, QStringLiteral("日"));
    return withYear
               ? d.yyyy + SystemWordOr(da, QStringLiteral("YEAR"), false, QStringLiteral("年")) +
                     monthDay
               : monthDay;
}

void SetTripDate(PlaceholderList& list, const Da& da, const QString& date, bool withYear,
                 const QString& nameE, const QString& nameC) {
    SetPlaceholder(list, nameE, TripDate(da, date, true, withYear));
    SetPlaceholder(list, nameC, TripDate(da, date, false, withYear));
}

QString ChineseTerminal(const QString& terminal) {
    if (terminal.isEmpty())
        return {};
    return QStringLiteral("第&nbsp;") + HtmlEscaped(terminal) + QStringLiteral("&nbsp;航站");
}

QString SegmentTime(const QString& time, bool dated) {
    return !dated || time.trimmed() == QStringLiteral(":") ? QStringLiteral("&nbsp;").repeated(5)
                                                           : HtmlEscaped(time);
}

QString FlyingTime(const QString& journeyTime, const QString& hourWord, const QString& minuteWord) {
    // Without a journey time the words alone ("hrmin") would print; leave it empty.
    if (journeyTime.trimmed().isEmpty())
        return {};
    return HtmlEscaped(journeyTime.left(2)) + hourWord + HtmlEscaped(journeyTime.mid(3, 2)) +
           minuteWord + HtmlEscaped(journeyTime.mid(5, 3));
}

QString ChineseStopCities(const Da& da, const QString& stopCities) {
    QString names;
    for (const QString& airport : stopCities.split(QLatin1Char('/')))
        if (const RefRow city = da.city(airport))
            names += QStringLiteral("<br>") + city.text(QStringLiteral("cname"));
    return DropLeading(names, QStringLiteral("<br>"));
}

QString VendorLocator(const QStringList& vendorLocators, const QString& vendor) {
    if (vendor.isEmpty())
        return {};
    for (const QString& line : vendorLocators) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(line).left(eq).compare(vendor, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

QString AirlineRecordLocator(const Da& da, const QStringList& vendorLocators,
                             const QString& airline) {
    const RefRow row = da.airline(airline);
    if (!row)
        return {};
    const QString bySecondCode = VendorLocator(vendorLocators, row.text(QStringLiteral("airsno")));
    if (!bySecondCode.isEmpty())
        return bySecondCode;
    return VendorLocator(vendorLocators, row.text(QStringLiteral("air_no")));
}

QString HtmlEscapedKeepingBreaks(const QString& remarks) {
    static const QString br = QStringLiteral("<br>");
    QStringList parts = remarks.split(br);
    for (QString& part : parts)
        part = HtmlEscaped(part);
    return parts.join(br);
}

int FindRow(const WorkTable& table, const QStringList& fields, const QStringList& values) {
    QList<int> columns;
    for (const QString& f : fields)
        columns.append(table.requireField(f));
    for (int row = 0; row < table.rowCount(); ++row) {
        bool equal = true;
        for (qsizetype i = 0; i < columns.size() && equal; ++i)
            equal = table.value(row, columns[i]) == values.value(i);
        if (equal)
            return row;
    }
    return -1;
}

int FindRow(const WorkTable& table, const QString& field, const QString& value) {
    return FindRow(table, QStringList{field}, QStringList{value});
}

void WriteParams(WorkTable& table, int row, PlaceholderList list) {
    table.setCurrentRow(row);
    table.edit();
    table.setList(std::move(list));
    table.post();
}

QString DropLeading(const QString& text, const QString& separator) {
    return text.startsWith(separator) ? text.mid(separator.size()) : text;
}

void AppendSeatText(const Da& da, const SeatTable& seats, int row, QString& seatsE,
                    QString& seatsC) {
    const QString status = seats.value(row, SeatField::Status);
    QString e = HtmlEscaped(status);
    QString c = e;
    if (const RefRow description = da.seatDescription(status)) {
        e = description.text(QStringLiteral("edes"));
        c = description.text(QStringLiteral("cdes"));
    }
    const QString locn = QLatin1Char(',') + HtmlEscaped(seats.value(row, SeatField::Locn));
    seatsE += locn + QLatin1Char('(') + e + QLatin1Char(')');
    seatsC += locn + QLatin1Char('(') + c + QLatin1Char(')');
}

} // namespace trov
