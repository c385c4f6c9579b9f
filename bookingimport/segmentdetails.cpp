// Segment details asked of the host during an import: flight service and timetable of
// air segments, hotel and car location descriptions, and the itinerary remarks.
#include "base/errors.h"
#include "booking/compositionstate.h"
#include "booking/placeholders.h"
#include "booking/worktables.h"
#include "hostaccess/hostsession.h"
#include "pnrimport.h"
#include "xmlreply.h"

#include <QDateTime>

namespace trov {
namespace {

int ToIntOrZero(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString Field(const AirTable& segment, AirField field) {
    return XmlEscape(segment.field(field));
}

// Whole hours (at least two digits), ":", minutes.
QString JourneyTime(int minutes) {
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// A leg's date and "hhmm" time; a date that is missing or not yyyymmdd, or a time that
// is not numeric, stops the import.
QDateTime LegMoment(const RecordFields& leg, const char* dateField, const char* timeField) {
    const QString dateText = leg.text(dateField);
    const QDate date = ParseHostDate(dateText);
    if (!date.isValid())
        throw Error(QStringLiteral("%1: '%2' is not a valid date (yyyymmdd)")
                        .arg(QString::fromLatin1(dateField), dateText));
    const QString raw = leg.text(timeField);
    const QString hhmm = QString(QStringLiteral("0000") + raw).right(4);
    bool okH = false, okM = false;
    const int hours = hhmm.left(2).toInt(&okH);
    const int minutes = hhmm.right(2).toInt(&okM);
    if (!okH || !okM)
        throw Error(QStringLiteral("%1: '%2' is not a valid time")
                        .arg(QString::fromLatin1(timeField), raw));
    return QDateTime(date, QTime(0, 0)).addSecs(hours * 3600 + minutes * 60);
}

} // namespace

void PnrImporter::FetchSegmentDetails(const QString& segNum) {
    AirTable& seg = m_ctx.tables.tbAirInfo;
    if (!seg.locate(AirField::SegNum, segNum))
        return;
    FetchFlightService();
    const QString request =
        QStringLiteral("<AirAvailability_6_5><AirAvailMods><SpecificTimeTable><StartDt>") +
        Field(seg, AirField::Dt) + QStringLiteral("</StartDt><StartAirp>") +
        Field(seg, AirField::StartAirp) + QStringLiteral("</StartAirp><EndAirp>") +
        Field(seg, AirField::EndAirp) + QStringLiteral("</EndAirp><AirV>") +
        Field(seg, AirField::AirV) + QStringLiteral("</AirV><FltNum>") +
        Field(seg, AirField::FltNum) +
        QStringLiteral(
            "</FltNum><OpSuf/></SpecificTimeTable></AirAvailMods></AirAvailability_6_5>");
    const XmlReply doc(m_ctx.host.SendStructuredQuery(request));
    const pugi::xml_node avail = doc.path("AirAvailability_6_5/AirAvail");
    if (!avail)
        return;
    seg.edit();
    if (const pugi::xml_node numSegs = ChildPath(avail, "SpecificTmTable/NumSegs"))
        seg.setField(AirField::NumLegs, QString::number(ToIntOrZero(NodeText(numSegs)) - 1));
    std::vector<RecordFields> legs;
    for (const pugi::xml_node& leg : Descendants(avail, "AvailFlt"))
        legs.emplace_back(leg);
    const size_t n = legs.size();
    qint64 total = 0;
    for (size_t i = 0; i < n; ++i) {
        const RecordFields& leg = legs[i];
        if (i == 0) {
            seg.setField(AirField::Equip, leg.text("Equip"));
            seg.setField(AirField::StTerm, leg.text("StartTerminal"));
            seg.setField(AirField::StopCity, leg.text("EndAirp"));
        } else if (i + 1 < n) {
            seg.setField(AirField::StopCity,
                         seg.field(AirField::StopCity) + QLatin1Char('/') + leg.text("EndAirp"));
        }
        seg.setField(AirField::EndTerm, leg.text("EndTerminal"));
        if (seg.field(AirField::OPAirV).isEmpty())
            seg.setField(AirField::OPAirV, leg.text("OpAirV"));
        total += ToIntOrZero(leg.text("JrnyTm"));
        if (i + 1 < n) {
            const QDateTime arrival = LegMoment(leg, "EndDt", "EndTm");
            const QDateTime departure = LegMoment(legs[i + 1], "StartDt", "StartTm");
            total += std::abs(arrival.secsTo(departure)) / 60;
        }
        if (total > 0)
            seg.setField(AirField::JrnyTm, JourneyTime(int(total)));
    }
    seg.post();
}

void PnrImporter::FetchFlightService() {
    AirTable& seg = m_ctx.tables.tbAirInfo;
    const QString request =
        QStringLiteral("<FlightService_6_0><InFltServiceMods><InFltServiceReq><AirV>") +
        Field(seg, AirField::AirV) + QStringLiteral("</AirV><FltNum>") +
        Field(seg, AirField::FltNum) + QStringLiteral("</FltNum><OpSuf/><StartDt>") +
        Field(seg, AirField::Dt) + QStringLiteral("</StartDt><StartCity>") +
        Field(seg, AirField::StartAirp) + QStringLiteral("</StartCity><EndCity>") +
        Field(seg, AirField::EndAirp) + QStringLiteral("</EndCity><BIC>") +
        Field(seg, AirField::BIC) +
        QStringLiteral("</BIC><CodeShareInd>N</CodeShareInd></InFltServiceReq>"
                       "</InFltServiceMods></FlightService_6_0>");
    const XmlReply doc(m_ctx.host.SendStructuredQuery(request));
    const pugi::xml_node service = doc.path("FlightService_6_0/InFltService");
    if (!service)
        return;
    seg.edit();
    const int legCount = ToIntOrZero(ChildText(service, "FltData/NumLegs"));
    if (legCount > 1)
        seg.setField(AirField::NumLegs, QString::number(legCount - 1));
    const auto legs = Descendants(service, "InFltLegData");
    const size_t n = legs.size();
    int total = 0;
    QString meals = seg.field(AirField::Meal);
    for (size_t i = 0; i < n; ++i) {
        const RecordFields leg(legs[i]);
        if (i == 0) {
            seg.setField(AirField::Equip, leg.text("Equip"));
            seg.setField(AirField::StTerm, leg.text("StTerm"));
            seg.setField(AirField::StopCity, leg.text("EndCity"));
        } else if (i + 1 < n) {
            seg.setField(AirField::StopCity,
                         seg.field(AirField::StopCity) + QLatin1Char('/') + leg.text("EndCity"));
        }
        seg.setField(AirField::EndTerm, leg.text("EndTerm"));
        meals += leg.text("Meals");
        seg.setField(AirField::Meal, meals);
        const QString hhmm = QString(QStringLiteral("0000") + leg.text("JrnyTm")).right(4);
        total += ToIntOrZero(hhmm.left(2)) * 60 + ToIntOrZero(hhmm.right(2));
    }
    if (total > 0)
        seg.setField(AirField::JrnyTm, JourneyTime(total));
    if (legCount > 1)
        seg.setField(AirField::JrnyTm, seg.field(AirField::JrnyTm) + QStringLiteral("(*)"));
    seg.post();
}

void PnrImporter::FetchHotelDescription(const QString& property, const QString& date) {
    const QString request =
        QStringLiteral("<HotelDescription_5_0><HotelDescMods><StartDt>") + XmlEscape(date) +
        QStringLiteral("</StartDt><Chain/><PropID>") + XmlEscape(property) +
        QStringLiteral("</PropID><KeywordAry/><WantKeyworkList>N</WantKeyworkList>"
                       "<MoreInd>N</MoreInd></HotelDescMods></HotelDescription_5_0>");
    const XmlReply doc(m_ctx.host.SendStructuredQuery(request));
    const pugi::xml_node q = doc.path("HotelDescription_5_0/HotelDescHeader/PropGenericQual");
    if (!q)
        return;
    HotelTable& hotel = m_ctx.tables.tbHotelInfo;
    hotel.setField(HotelField::Phone, GetNodeText(q, "Phone"));
    hotel.setField(HotelField::FaxNum, GetNodeText(q, "FaxNum"));
    const pugi::xml_node lines = ChildPath(q, "AddrLineAry");
    if (!lines)
        return;
    QString address;
    for (const pugi::xml_node& line : Descendants(lines, "AddrLine"))
        address += NodeText(line).replace(QLatin1Char('@'), QLatin1Char(' '));
    hotel.setField(HotelField::Address, address);
}

void PnrImporter::FetchCarLocation(const QString& carCompany, const QString& locationCategory,
                                   const QString& date, const QString& city,
                                   const QString& locationExpansion) {
    const QString request =
        QStringLiteral("<CarDescription_5_0><CarDescMods><StartDt>") + XmlEscape(date) +
        QStringLiteral("</StartDt><City>") + XmlEscape(city) + QStringLiteral("</City><LocnCat>") +
        XmlEscape(locationCategory) + QStringLiteral("</LocnCat><LocnExpansion>") +
        XmlEscape(locationExpansion) + QStringLiteral("</LocnExpansion><LocnNum>") +
        XmlEscape(locationCategory) + QStringLiteral("</LocnNum><CarSupplier>") +
        XmlEscape(carCompany) +
        QStringLiteral("</CarSupplier><KeywordAry/><SubKey/><WantKeyworkList>N</WantKeyworkList>"
                       "<MoreInd>N</MoreInd></CarDescMods></CarDescription_5_0>");
    const XmlReply doc(m_ctx.host.SendStructuredQuery(request));
    const pugi::xml_node q = doc.path("CarDescription_5_0/CarDesc/DataQual/CityLocnQual");
    if (!q)
        return;
    CarTable& car = m_ctx.tables.tbCarInfo;
    car.setField(CarField::Phone, GetNodeText(q, "PhoneNum"));
    car.setField(CarField::Address, GetNodeText(q, "LocnAddr"));
}

void PnrImporter::FetchItineraryRemarks() {
    const XmlReply doc(m_ctx.host.SendStructuredQuery(QStringLiteral(
        "<PNRBFManagement_8><PNRBFRetrieveMods><CurrentPNR/><RequiredData><PNRDataIDAry>"
        "<PNRDataID>I</PNRDataID><PNRDataID>RA</PNRDataID><PNRDataID>RU</PNRDataID>"
        "</PNRDataIDAry></RequiredData></PNRBFRetrieveMods></PNRBFManagement_8>")));
    const pugi::xml_node booking = doc.path("PNRBFManagement_8/PNRBFRetrieve");
    if (!booking)
        return;
    WorkTables& t = m_ctx.tables;
    for (pugi::xml_node child = booking.first_child(); child; child = child.next_sibling()) {
        if (!HasName(child, "ItinRmk"))
            continue;
        const QString remark = GetNodeText(child, "Rmk");
        const QString segment = GetNodeText(child, "SegNum");
        if (segment.isEmpty()) {
            m_ctx.state.UnassociatedRemarks += remark + QStringLiteral("\r\n");
            continue;
        }
        // Air, hotel and car rows have a segment number and a remark of the same names.
        auto addRemark = [&](auto& table, QLatin1StringView separator) {
            using Field = typename std::remove_reference_t<decltype(table)>::FieldType;
            if (!table.locate(Field::SegNum, segment))
                return;
            const QString current = table.field(Field::Rmk);
            table.edit();
            table.setField(Field::Rmk, current.isEmpty() ? remark : current + separator + remark);
            table.post();
        };
        addRemark(t.tbAirInfo, QLatin1StringView("<br>"));
        addRemark(t.tbHotelInfo, QLatin1StringView(","));
        addRemark(t.tbCarInfo, QLatin1StringView(","));
    }
}

} // namespace trov
