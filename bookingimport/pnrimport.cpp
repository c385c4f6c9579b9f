#include "pnrimport.h"

#include "base/errors.h"
#include "base/textutil.h"
#include "booking/compositionstate.h"
#include "booking/pagetree.h"
#include "booking/placeholders.h"
#include "booking/segmentdays.h"
#include "booking/worktables.h"
#include "compose/bandbuilders.h"
#include "hostaccess/hostsession.h"
#include "xmlreply.h"

#include <QRegularExpression>

#include <cmath>
#include <cstring>

namespace trov {
namespace {

// Malformed host data met where a number or date is computed.
class ConversionError : public Error {
public:
    using Error::Error;
};

int ToIntOrZero(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QDate RequireHostDate(QLatin1StringView field, const QString& text) {
    const QDate date = ParseHostDate(text);
    if (!date.isValid())
        throw ConversionError(
            QStringLiteral("%1: '%2' is not a valid date (yyyymmdd)").arg(field, text));
    return date;
}

// A decimal number as the host writes amounts: digits with an optional sign and point.
bool ParseDecimal(const QString& text, double& value) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    if (!pattern.match(text).hasMatch())
        return false;
    value = text.trimmed().toDouble();
    return true;
}

// The amount in the shape of the pattern "#" (dec 0) or "#.00…" (dec zeros): no digit
// before the point when the whole part is zero.
QString FormatAmount(double amount, int dec) {
    if (dec <= 0) {
        const double rounded = std::round(amount);
        return rounded == 0 ? QString() : QString::number(rounded, 'f', 0);
    }
    QString text = QString::number(amount, 'f', dec);
    if (text.startsWith(QStringLiteral("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QStringLiteral("-0.")))
        text.remove(1, 1);
    return text;
}

QString Price(const QString& currency, double rawAmount, int dec) {
    return currency + FormatAmount(rawAmount / std::pow(10.0, dec), dec);
}

QString Text(const pugi::xml_node& node, const char* name) {
    return GetNodeText(node, name);
}

QString Text(const RecordFields& record, const char* name) {
    return record.text(name);
}

template <typename F> void ForEachChildElement(const pugi::xml_node& parent, F&& f) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            f(child);
}

} // namespace

// The booking element of a reply and what the import reads of it, found in one walk: its
// child elements with their names, and the records read from anywhere below it.
struct PnrImporter::Booking {
    struct Child {
        const char* name;
        pugi::xml_node node;
    };

    explicit Booking(const pugi::xml_node& booking);

    // The first child element named name; null when there is none.
    pugi::xml_node child(const char* name) const {
        for (const Child& c : children)
            if (std::strcmp(c.name, name) == 0)
                return c.node;
        return {};
    }
    // The child element k elements after children[i]; null when there are fewer.
    pugi::xml_node after(size_t i, size_t k) const {
        return i + k < children.size() ? children[i + k].node : pugi::xml_node();
    }
    // Calls f(i, children[i].node) for every child element named name, in order.
    template <typename F> void forEach(const char* name, F&& f) const {
        for (size_t i = 0; i < children.size(); ++i)
            if (std::strcmp(children[i].name, name) == 0)
                f(i, children[i].node);
    }

    std::vector<Child> children; // in document order
    // Anywhere below the booking, each in document order.
    std::vector<pugi::xml_node> nameRemarks;    // NameRmkInfo
    std::vector<pugi::xml_node> cars;           // CarSeg
    std::vector<pugi::xml_node> nonAirSegments; // NonAirSeg
};

PnrImporter::Booking::Booking(const pugi::xml_node& booking) {
    auto collect = [this](const pugi::xml_node& e) {
        const char* name = e.name();
        if (name[0] == 'N') {
            if (std::strcmp(name, "NameRmkInfo") == 0)
                nameRemarks.push_back(e);
            else if (std::strcmp(name, "NonAirSeg") == 0)
                nonAirSegments.push_back(e);
        } else if (name[0] == 'C' && std::strcmp(name, "CarSeg") == 0) {
            cars.push_back(e);
        }
        return true;
    };
    for (pugi::xml_node c = booking.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        children.push_back({c.name(), c});
        collect(c);
        ForEachDescendant(c, collect);
    }
}

QString HostTime(const QString& hhmm) {
    // The last four characters of "0000" + hhmm, with a colon in the middle.
    const qsizetype size = hhmm.size();
    auto digit = [&](qsizetype i) {
        const qsizetype from = size - 4 + i;
        return from >= 0 ? hhmm.at(from) : QChar(u'0');
    };
    const QChar time[5] = {digit(0), digit(1), QChar(u':'), digit(2), digit(3)};
    return QString(time, 5);
}

QString PnrImporter::BookingRequest(const QString& recordLocator) {
    QString request = QStringLiteral("<TicketInfoDisplay_3><PNRBFRetrieveMods>");
    if (recordLocator.isEmpty())
        request += QStringLiteral("<CurrentPNR/>");
    else
        request += QStringLiteral("<PNRAddr><FileAddr /><CodeCheck /><RecLoc>") +
                   XmlEscape(recordLocator) + QStringLiteral("</RecLoc></PNRAddr>");
    request += QStringLiteral(
        "</PNRBFRetrieveMods><ValidTicketInfoMods><AssocPsgrs><PsgrAry><Psgr>"
        "<AbsNameNum>01</AbsNameNum></Psgr></PsgrAry></AssocPsgrs><TicketTypeMod>"
        "<TicketType>E</TicketType></TicketTypeMod></ValidTicketInfoMods></TicketInfoDisplay_3>");
    return request;
}

void PnrImporter::ResetBooking() {
    CompositionState& s = m_ctx.state;
    s.currentRecordLocator.clear();
    s.lastBookingReply.clear();
    s.UnassociatedRemarks.clear();
    s.VendorLocators.clear();
    m_ctx.tables.resetAll();
    s.rowMemosPending = false;
    if (m_ctx.catalogue) {
        m_ctx.catalogue->registerInto(m_ctx.da, s);
    } else {
        s.GlobalList.clear();
        s.FlightCatalogue.clear();
        s.HotelCatalogue.clear();
        s.CarCatalogue.clear();
        s.TicketCatalogue.clear();
        RegisterPlaceholderCatalogue(m_ctx.da, s);
    }
    LoadDatePartWords(m_ctx.da, s);
}

namespace {
// Why a booking reply holds no booking: the host's own answer when it gave one.
QString NoBookingReason(const XmlReply& doc) {
    if (!doc.isValid())
        return QStringLiteral("The booking reply ") + doc.error();
    const QString answer = ChildText(FirstDescendant(doc.path(""), "ErrText"), "Text").trimmed();
    if (!answer.isEmpty())
        return answer;
    return QStringLiteral("The booking reply holds no booking (no "
                          "TicketInfoDisplay_3/PNRBFRetrieve)");
}
} // namespace

ImportOutcome PnrImporter::ImportCurrentPnr() {
    ImportOutcome outcome;
    const QString recordLocator = m_ctx.state.currentRecordLocator;
    ResetBooking();
    m_ctx.state.currentRecordLocator = recordLocator;
    m_ctx.tree.clear();
    m_passengerCount = 0;
    m_groupFlag = false;
    m_ctx.host.takeFailures(); // those of earlier work are not this import's

    const QString reply = m_ctx.host.SendStructuredQuery(BookingRequest(recordLocator));
    const QString hostError = m_ctx.host.lastError();
    m_ctx.host.takeFailures(); // the booking request's own failure is the outcome's
    m_ctx.state.lastBookingReply = reply;
    const XmlReply doc(reply);
    const pugi::xml_node booking = doc.path("TicketInfoDisplay_3/PNRBFRetrieve");
    // A host that refuses the booking may still answer with the booking element, holding
    // its error text and no record data.
    const bool refused =
        booking && !ChildPath(booking, "GenPNRInfo") && FirstDescendant(booking, "ErrText");
    if (!hostError.isEmpty() || !booking || refused) {
        outcome.failure = hostError.isEmpty() ? NoBookingReason(doc) : hostError;
        outcome.failureMessage = m_ctx.errorPrefix + QStringLiteral(": TicketInfoDisplay_3");
        outcome.failureAsDetails = true;
        return outcome;
    }
    try {
        const Booking b(booking);
        ReadRecordData(b);
        ReadNames(b);
        ReadNameRemarks(b);
        ReadVendorLocators(b);
        ReadSegmentsAndCards(b);
        ReadSeats(b);
        ReadServiceRequests(b);
        ReadFormOfIdentification(b);
        ReadHotels(b);
        ReadCars(b);
        ReadPassiveHotels(b);

        FetchItineraryRemarks();
        if (m_passengerCount > 0)
            ReadTickets();
        ReadTicketDisplays();
        if (m_ctx.builders) {
            m_ctx.builders->BuildGlobalPlaceholders();
            outcome.warnings = m_ctx.builders->TicketWarnings();
            m_ctx.state.rowMemosPending = true;
        }
        m_ctx.tables.tbTicketInfo.sort({TicketField::PsgrIdx, TicketField::Dt, TicketField::Tm});
        RebuildTree();
        outcome.bookingRead = true;
    } catch (const Error& e) {
        outcome.failure = e.message();
        outcome.failureMessage = e.message();
    }
    outcome.absorbed = m_ctx.host.takeFailures();
    return outcome;
}

void BuildPendingRowMemos(BandBuilders& builders, CompositionState& state) {
    if (!state.rowMemosPending)
        return;
    state.rowMemosPending = false;
    // A coupon borrows from its flight's memo, so the flights come before the tickets.
    builders.BuildFlightMemos();
    builders.BuildHotelMemos();
    builders.BuildCarMemos();
    builders.BuildPassengerMemos();
    // Its warnings were the import's.
    (void)builders.BuildTicketMemos();
}

void PnrImporter::ReadRecordData(const Booking& booking) {
    const RecordFields info(booking.child("GenPNRInfo"));
    PlaceholderList& global = m_ctx.state.GlobalList;
    m_ctx.state.currentRecordLocator = Text(info, "RecLoc");
    // Placeholder values go into the itinerary's HTML: the host's text is escaped.
    SetPlaceholder(global, QStringLiteral("@CoName"), HtmlEscaped(Text(info, "OwningAgncyName")));
    SetPlaceholder(global, QStringLiteral("@SignOn"),
                   HtmlEscaped(Text(info, "CreatingAgntSignOn")));
    SetPlaceholder(global, QStringLiteral("@IATA"),
                   HtmlEscaped(Text(info, "CreatingAgncyIATANum")));
    SetPlaceholder(global, QStringLiteral("@CoPhone"), HtmlEscaped(Text(info, "Phone")));
    if (const pugi::xml_node invoice = booking.child("InvoiceRmk"))
        SetPlaceholder(global, QStringLiteral("@DIAC"), HtmlEscaped(Text(invoice, "Rmk")));
}

void PnrImporter::ReadNames(const Booking& booking) {
    PassengerTable& psgr = m_ctx.tables.tbPassenger;
    booking.forEach("LNameInfo", [&](size_t i, const pugi::xml_node& child) {
        if (m_passengerCount == 0 && Text(child, "NameType") == QStringLiteral("G")) {
            m_groupFlag = true; // the group name of a group booking
            return;
        }
        const int count = ToIntOrZero(Text(child, "NumPsgrs"));
        for (int k = 1; k <= count; ++k) {
            const pugi::xml_node first = booking.after(i, size_t(k));
            if (!first)
                break;
            psgr.append();
            psgr.setField(PassengerField::PsgrIdx, ChildText(first, "AbsNameNum"));
            psgr.setField(PassengerField::LName, ChildText(child, "LName"));
            psgr.setField(PassengerField::FName, ChildText(first, "FName"));
            psgr.setField(PassengerField::Name, psgr.field(PassengerField::LName) +
                                                    QLatin1Char('/') +
                                                    psgr.field(PassengerField::FName));
            psgr.post();
            ++m_passengerCount;
        }
    });
}

void PnrImporter::ReadNameRemarks(const Booking& booking) {
    PassengerTable& psgr = m_ctx.tables.tbPassenger;
    for (const pugi::xml_node& rmk : booking.nameRemarks)
        if (psgr.locate(PassengerField::PsgrIdx, ChildText(rmk, "AbsNameNum"))) {
            psgr.edit();
            psgr.setField(PassengerField::NameRmk, ChildText(rmk, "NameRmk"));
            psgr.post();
        }
}

void PnrImporter::ReadVendorLocators(const Booking& booking) {
    const pugi::xml_node array = ChildPath(booking.child("VndRecLocs"), "RecLocInfoAry");
    if (!array)
        return;
    for (const pugi::xml_node& info : Descendants(array, "RecLocInfo"))
        m_ctx.state.VendorLocators.append(Text(info, "Vnd") + QLatin1Char('=') +
                                          Text(info, "RecLoc").left(6));
}

void PnrImporter::ReadSegmentsAndCards(const Booking& booking) {
    WorkTables& t = m_ctx.tables;
    for (size_t i = 0; i < booking.children.size(); ++i) {
        const char* name = booking.children[i].name;
        const pugi::xml_node& child = booking.children[i].node;
        const bool air = std::strcmp(name, "AirSeg") == 0;
        const bool open = std::strcmp(name, "OpenAirSeg") == 0;
        if (!air && !open) {
            if (std::strcmp(name, "FreqCustInfo") != 0)
                continue;
            t.tbCardInfo.append();
            t.tbCardInfo.setField(CardField::PsgrIdx, ChildText(child, "AbsNameNum"));
            t.tbCardInfo.setField(CardField::CustV, ChildText(child, "FreqCustV"));
            t.tbCardInfo.setField(CardField::CustNum, ChildText(child, "FreqCustNum"));
            const pugi::xml_node next = booking.after(i, 1);
            if (HasName(next, "CrossAccrual")) {
                QStringList airlines;
                for (const pugi::xml_node& item :
                     Descendants(ChildPath(next, "CrossAccrualAry"), "CrossAccrualItem"))
                    airlines.append(ChildText(item, "AirV"));
                t.tbCardInfo.setField(CardField::AirV, airlines.join(QLatin1Char('/')));
            }
            t.tbCardInfo.post();
            continue;
        }
        const RecordFields f(child);
        if (Text(f, "FltFlownInd") == QStringLiteral("Y") && !m_ctx.state.ShowPast)
            continue;
        AirTable& seg = t.tbAirInfo;
        seg.append();
        seg.setList(m_ctx.state.FlightCatalogue);
        CopySameNamed(seg, f,
                      {AirField::SegNum, AirField::AirV, AirField::FltNum, AirField::BIC,
                       AirField::Status, AirField::Dt, AirField::StartAirp});
        seg.setField(AirField::StartTm, HostTime(Text(f, "StartTm")));
        const QString dt = seg.field(AirField::Dt);
        const QDate start =
            dt.isEmpty() ? QDate() : RequireHostDate(AirTable::nameOf(AirField::Dt), dt);
        SetSegmentDays(seg, start, ToIntOrZero(Text(f, "DayChg")));
        seg.setField(AirField::EndTm, HostTime(Text(f, "EndTm")));
        seg.setField(AirField::EndAirp, Text(f, "EndAirp"));
        seg.post();
        if (!air)
            continue;
        seg.edit();
        seg.setField(AirField::MarriageNum, Text(f, "MarriageNum"));
        const pugi::xml_node next = booking.after(i, 1);
        if (HasName(next, "AirSegOpAirV")) {
            const auto operators = Descendants(ChildPath(next, "OpAirVInfoAry"), "OpAirVInfo");
            if (!operators.empty()) {
                QString op = Text(operators.front(), "AirV");
                if (op.isEmpty())
                    op = Text(operators.front(), "AirVName");
                seg.setField(AirField::OPAirV, op);
            }
        }
        seg.post();
        FetchSegmentDetails(seg.field(AirField::SegNum));
    }
}

void PnrImporter::ReadSeats(const Booking& booking) {
    WorkTables& t = m_ctx.tables;
    booking.forEach("SeatSeg", [&](size_t i, const pugi::xml_node& child) {
        const RecordFields f(child);
        const QString segment = Text(f, "FltSegNum");
        if (!t.tbAirInfo.locate(AirField::SegNum, segment))
            return;
        const int count = ToIntOrZero(Text(f, "NumPsgrs"));
        for (int k = 1; k <= count; ++k) {
            const pugi::xml_node node = booking.after(i, size_t(k));
            if (!node)
                break;
            const RecordFields seat(node);
            t.tbSeatInfo.append();
            t.tbSeatInfo.setField(SeatField::FltSegNum, segment);
            t.tbSeatInfo.setField(SeatField::PsgrIdx, Text(seat, "AbsNameNum"));
            t.tbSeatInfo.setField(SeatField::Locn, Text(seat, "Locn"));
            t.tbSeatInfo.setField(SeatField::Status, Text(seat, "Status"));
            t.tbSeatInfo.post();
        }
    });
}

void PnrImporter::ReadServiceRequests(const Booking& booking) {
    WorkTables& t = m_ctx.tables;
    booking.forEach("ProgramaticSSR", [&](size_t i, const pugi::xml_node& child) {
        const QString code = ChildText(child, "SSRCode");
        const bool meal = code.mid(2, 2) == QStringLiteral("ML");
        const bool ignored = !meal && ((!code.isEmpty() && QStringLiteral("INFT").contains(code)) ||
                                       code.startsWith(QStringLiteral("TK")));
        if (ignored)
            return;
        const pugi::xml_node next = booking.after(i, 1);
        const bool hasText = HasName(next, "ProgramaticSSRText");
        const QString text = hasText ? Text(next, "Text") : QString();
        const RecordFields f(child);
        for (const pugi::xml_node& applies :
             Descendants(ChildPath(child, "AppliesToAry"), "AppliesTo")) {
            const QString p = Text(applies, "AbsNameNum");
            if (!t.tbPassenger.locate(PassengerField::PsgrIdx, p))
                continue;
            // Meal and other requests have fields of the same names.
            auto add = [&](auto& target) {
                using Field = typename std::remove_reference_t<decltype(target)>::FieldType;
                target.append();
                target.setField(Field::PsgrIdx, p);
                target.setField(Field::SegNum, Text(f, "SegNum"));
                target.setField(Field::Status, Text(f, "Status"));
                target.setField(Field::Code, Text(f, "SSRCode"));
                if (hasText)
                    target.setField(Field::Des, meal
                                                    ? target.field(Field::Code) + QLatin1Char('(') +
                                                          text + QLatin1Char(')')
                                                    : text);
                target.post();
            };
            if (meal)
                add(t.tbMealInfo);
            else
                add(t.tbSSRInfo);
        }
    });
}

void PnrImporter::ReadFormOfIdentification(const Booking& booking) {
    PassengerTable& psgr = m_ctx.tables.tbPassenger;
    booking.forEach("NonProgramaticSSR", [&](size_t, const pugi::xml_node& child) {
        if (!ChildText(child, "SSRCode").startsWith(QStringLiteral("FOID")))
            return;
        QString text = ChildText(child, "SSRText");
        for (int row = 0; row < psgr.rowCount(); ++row) {
            const QString name = psgr.value(row, PassengerField::Name);
            if (name.isEmpty() || !text.contains(name))
                continue;
            text.remove(name);
            text.remove(QLatin1Char('/'));
            const qsizetype dash = text.indexOf(QLatin1Char('-'));
            if (dash >= 0)
                text.truncate(dash);
            psgr.setCurrentRow(row);
            psgr.edit();
            psgr.setField(PassengerField::Foid, text);
            psgr.post();
            break;
        }
    });
}

void PnrImporter::ReadHotels(const Booking& booking) {
    HotelTable& h = m_ctx.tables.tbHotelInfo;
    booking.forEach("HtlSeg", [&](size_t i, const pugi::xml_node& child) {
        const RecordFields f(child);
        h.append();
        h.setList(m_ctx.state.HotelCatalogue);
        CopySameNamed(h, f,
                      {HotelField::SegNum, HotelField::StartDt, HotelField::EndDt,
                       HotelField::NumNights, HotelField::PropName, HotelField::Status});
        h.setField(HotelField::RoomType, Text(f, "RateCode").left(3));
        const int dec = ToIntOrZero(Text(f, "RateDecPos"));
        const QString rawAmount = Text(f, "RateAmt");
        double amount = 0;
        if (!ParseDecimal(rawAmount, amount))
            throw ConversionError(
                QStringLiteral("RateAmt: '%1' is not a valid decimal number").arg(rawAmount));
        h.setField(HotelField::Price, Price(Text(f, "Currency"), amount, dec));
        h.setField(HotelField::ConfNum, Text(f, "ConfNum"));
        h.setField(HotelField::Pt, Text(f, "Pt"));
        FetchHotelDescription(Text(f, "HtlPropNum"), h.field(HotelField::StartDt));
        const pugi::xml_node next = booking.after(i, 1);
        if (HasName(next, "HtlSegOptFlds")) {
            QString remark = h.field(HotelField::Rmk);
            ForEachChildElement(ChildPath(next, "FldAry"), [&](const pugi::xml_node& field) {
                if (Text(field, "ID") == QStringLiteral("SI"))
                    remark += Text(field, "Contents") + QLatin1Char(' ');
            });
            h.setField(HotelField::Rmk, remark);
        }
        h.post();
    });
}

void PnrImporter::ReadCars(const Booking& booking) {
    CarTable& c = m_ctx.tables.tbCarInfo;
    for (const pugi::xml_node& node : booking.cars) {
        const RecordFields car(node);
        c.append();
        c.setList(m_ctx.state.CarCatalogue);
        CopySameNamed(c, car,
                      {CarField::SegNum, CarField::StartDt, CarField::CarV, CarField::Status,
                       CarField::EndDt});
        const QDate start =
            RequireHostDate(CarTable::nameOf(CarField::StartDt), Text(car, "StartDt"));
        const QDate end = RequireHostDate(CarTable::nameOf(CarField::EndDt), Text(car, "EndDt"));
        c.setField(CarField::Days, QString::number(std::abs(start.daysTo(end))));
        c.setField(CarField::CarType, Text(car, "CarType"));
        double amount = 0;
        if (!ParseDecimal(Text(car, "RateAmt"), amount))
            amount = 0;
        c.setField(CarField::Price,
                   Price(Text(car, "Currency"), amount, ToIntOrZero(Text(car, "DecPos"))));
        c.setField(CarField::ConfNum, Text(car, "ConfNum"));
        FetchCarLocation(Text(car, "CarV"), Text(car, "LocnCat"), Text(car, "StartDt"),
                         Text(car, "Airp"), Text(car, "LocnExpansion"));
        c.post();
    }
}

void PnrImporter::ReadPassiveHotels(const Booking& booking) {
    HotelTable& h = m_ctx.tables.tbHotelInfo;
    for (const pugi::xml_node& node : booking.nonAirSegments) {
        const RecordFields seg(node);
        if (Text(seg, "Type") != QStringLiteral("HTL"))
            continue;
        h.append();
        h.setList(m_ctx.state.HotelCatalogue);
        CopySameNamed(h, seg,
                      {HotelField::SegNum, HotelField::StartDt, HotelField::EndDt,
                       HotelField::NumNights, HotelField::Status});
        h.setField(HotelField::Pt, Text(seg, "StartPt"));
        for (const QString& item : SplitText(Text(seg, "Text"), QStringLiteral("/"))) {
            if (item.startsWith(QStringLiteral("H-"))) {
                h.setField(HotelField::PropName, item.mid(2));
            } else if (item.startsWith(QStringLiteral("P-"))) {
                FetchHotelDescription(item.mid(2, 100).trimmed(), h.field(HotelField::StartDt));
            } else if (item.startsWith(QStringLiteral("R-"))) {
                h.setField(HotelField::RoomType, item.mid(2, 3));
            } else if (item.startsWith(QStringLiteral("W-"))) {
                if (!h.field(HotelField::Address).isEmpty())
                    continue;
                QString w = item;
                qsizetype at = w.indexOf(QStringLiteral("***"));
                if (at >= 0) {
                    h.setField(HotelField::Phone, w.mid(at + 3));
                    w.truncate(at);
                } else {
                    at = w.indexOf(QStringLiteral("*TEL "));
                    if (at < 0)
                        at = w.indexOf(QStringLiteral("*TEL:"));
                    if (at >= 0) {
                        h.setField(HotelField::Phone, w.mid(at + 5));
                        w.truncate(at);
                    }
                }
                h.setField(HotelField::Address,
                           w.mid(2).split(QLatin1Char('*')).join(QLatin1Char(' ')).trimmed());
            } else if (item.startsWith(QStringLiteral("CF-"))) {
                h.setField(HotelField::ConfNum, item.mid(3));
            } else if (item.startsWith(QStringLiteral("SI-"))) {
                h.setField(HotelField::Rmk,
                           h.field(HotelField::Rmk) + item.mid(3, 300) + QLatin1Char(' '));
            } else if (item.startsWith(QStringLiteral("RQ-"))) {
                h.setField(HotelField::Price, item.mid(3));
            }
        }
        h.post();
    }
}

void PnrImporter::RebuildTree() {
    PageTree& tree = m_ctx.tree;
    WorkTables& t = m_ctx.tables;
    tree.clear();
    for (int p = 0; p < t.tbPassenger.rowCount(); ++p) {
        const QString idx = t.tbPassenger.value(p, PassengerField::PsgrIdx);
        PageTree::Node& node = tree.addPassenger(idx + QLatin1Char('.') +
                                                 t.tbPassenger.value(p, PassengerField::Name));
        for (int r = 0; r < t.tbTicketInfo.rowCount(); ++r)
            if (t.tbTicketInfo.value(r, TicketField::PsgrIdx) == idx)
                tree.addTicket(node, t.tbTicketInfo.value(r, TicketField::TkNum));
    }
    if (!tree.isEmpty())
        tree.setSelectAll(true);
}

} // namespace trov
