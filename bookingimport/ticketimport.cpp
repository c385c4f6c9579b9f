// The electronic tickets of an imported booking and the two ticket displays.
#include "base/textutil.h"
#include "booking/compositionstate.h"
#include "booking/worktables.h"
#include "hostaccess/hostsession.h"
#include "pnrimport.h"
#include "xmlreply.h"

namespace trov {
namespace {

QString PaymentLabel(const char* element, const QString& rawCode) {
    const QString code = rawCode.trimmed();
    if (qstrcmp(element, "CheckFOP") == 0)
        return code == QStringLiteral("2") ? QStringLiteral("Check") : QString();
    if (qstrcmp(element, "CreditCardFOP") == 0) {
        if (code == QStringLiteral("6"))
            return QStringLiteral("Credit Card");
        if (code == QStringLiteral("10"))
            return QStringLiteral("Debit Card");
        return {};
    }
    static const QHash<QString, QString> other = {
        {QStringLiteral("1"), QStringLiteral("Cash")},
        {QStringLiteral("3"), QStringLiteral("Nonref")},
        {QStringLiteral("4"), QStringLiteral("Miscellaneous")},
        {QStringLiteral("5"), QStringLiteral("Invoice")},
        {QStringLiteral("7"), QStringLiteral("Government (Travel) Request")},
        {QStringLiteral("8"), QStringLiteral("Pseudo Cash")},
        {QStringLiteral("9"), QStringLiteral("Credit (non Credit Card)")},
        {QStringLiteral("11"), QStringLiteral("AK Bons")},
        {QStringLiteral("12"), QStringLiteral("Pay Late")},
        {QStringLiteral("13"), QStringLiteral("Exchange")},
        {QStringLiteral("14"), QStringLiteral("Money Order")},
        {QStringLiteral("15"), QStringLiteral("Travelers Check")},
        {QStringLiteral("16"), QStringLiteral("Special Government Transportation Request")},
        {QStringLiteral("17"), QStringLiteral("Multiple Receivable")},
        {QStringLiteral("18"), QStringLiteral("Certificate (CERT for UA)")},
    };
    return other.value(code);
}

QString TicketRequest(int passenger) {
    return QStringLiteral("<TicketInfoDisplay_3><PNRBFRetrieveMods><CurrentPNR/><RequiredData>"
                          "<PNRDataIDAry><PNRDataID>NM</PNRDataID></PNRDataIDAry></RequiredData>"
                          "</PNRBFRetrieveMods><ValidTicketInfoMods><AssocPsgrs><PsgrAry><Psgr>"
                          "<AbsNameNum>") +
           QStringLiteral("%1").arg(passenger, 2, 10, QLatin1Char('0')) +
           QStringLiteral("</AbsNameNum></Psgr></PsgrAry></AssocPsgrs><TicketTypeMod>"
                          "<TicketType>E</TicketType></TicketTypeMod></ValidTicketInfoMods>"
                          "</TicketInfoDisplay_3>");
}

pugi::xml_node NextElementOf(const pugi::xml_node& node) {
    pugi::xml_node next = node.next_sibling();
    while (next && next.type() != pugi::node_element)
        next = next.next_sibling();
    return next;
}

// Fills the three tax texts of a ticket from a GenQuoteDetails element.
void ReadTaxes(const pugi::xml_node& quote, TicketTable& ticket) {
    QString l1, l3, line;
    int i = 0;
    for (const pugi::xml_node& tax : Descendants(ChildPath(quote, "TaxDataAry"), "TaxData")) {
        const RecordFields fields(tax);
        const QString amount = fields.text("Amt");
        qsizetype firstNonZero = 0;
        while (firstNonZero < amount.size() && amount.at(firstNonZero) == QLatin1Char('0'))
            ++firstNonZero;
        const QString item = QStringView(amount).mid(firstNonZero, 20) + fields.text("Country");
        l1 += QLatin1StringView("<br>") + item;
        l3 += (i % 3 == 0 && i <= 9 ? QLatin1StringView("<br>") : QLatin1StringView(",")) + item;
        line += QChar(0x3000) + item;
        ++i;
    }
    ticket.setField(TicketField::TaxDataL1, l1.mid(4));
    ticket.setField(TicketField::TaxDataL3, l3.mid(4));
    ticket.setField(TicketField::TaxData, line.mid(1));
}

QStringList DisplayLines(HostSession& host, const QString& entry) {
    return NormaliseTerminalText(host.SendTerminalEntry(entry)).split(QStringLiteral("\r\n"));
}

// Appends the ticket of an "ETicketNum" element (its passengers in the element after it)
// and adds its number to the passenger's. False when the element names no passenger.
bool AppendTicket(WorkTables& t, const pugi::xml_node& child, bool groupFlag,
                  const PlaceholderList& catalogue) {
    const pugi::xml_node assoc = NextElementOf(child);
    if (!HasName(assoc, "AssocPsgrs"))
        return false;
    const auto passengers = Descendants(ChildPath(assoc, "PsgrAry"), "Psgr");
    if (passengers.empty())
        return false;
    const RecordFields fields(child);
    auto text = [&fields](const char* name) { return fields.text(name); };
    TicketTable& ticket = t.tbTicketInfo;
    ticket.append();
    ticket.setList(catalogue);
    bool ok = false;
    int p = GetNodeText(passengers.front(), "AbsNameNum").trimmed().toInt(&ok);
    if (!ok)
        p = 0;
    if (groupFlag)
        --p;
    const QString idx = QString::number(p);
    ticket.setField(TicketField::PsgrIdx, idx);
    const bool known = t.tbPassenger.locate(PassengerField::PsgrIdx, idx);
    ticket.setField(TicketField::Name,
                    known ? t.tbPassenger.field(PassengerField::Name) : text("Name"));
    CopySameNamed(
        ticket, fields,
        {TicketField::AirV, TicketField::Currency, TicketField::Fare, TicketField::VndIssueDt});
    const QString number = ticket.field(TicketField::AirV) + text("FirstTkNum");
    const QString last = text("LastTkNum");
    ticket.setField(TicketField::TkNum, last.isEmpty() ? number : number + QLatin1Char('-') + last);
    ticket.post();
    if (known) {
        const QString tkNo = t.tbPassenger.field(PassengerField::TkNo);
        t.tbPassenger.edit();
        t.tbPassenger.setField(PassengerField::TkNo,
                               tkNo.isEmpty() ? number : tkNo + QLatin1Char(',') + number);
        t.tbPassenger.post();
    }
    return true;
}

// Appends the coupon of an "AirSegInfo" element to the last ticket (none before the
// first ticket).
void AppendCoupon(WorkTables& t, const pugi::xml_node& child, bool haveTicket,
                  const PlaceholderList& catalogue) {
    const RecordFields fields(child);
    auto text = [&fields](const char* name) { return fields.text(name); };
    const TicketTable& ticket = t.tbTicketInfo;
    CouponTable& coupon = t.tbTicketSeg;
    const QString tkNum =
        haveTicket ? ticket.value(ticket.rowCount() - 1, TicketField::TkNum) : QString();
    coupon.append();
    coupon.setList(catalogue);
    coupon.setField(CouponField::TkNum, tkNum);
    CopySameNamed(coupon, fields,
                  {CouponField::AirV, CouponField::FltNum, CouponField::BIC, CouponField::Dt,
                   CouponField::StartAirp, CouponField::EndAirp});
    coupon.setField(CouponField::StartTm, HostTime(text("StartTm")));
    CopySameNamed(coupon, fields,
                  {CouponField::Status, CouponField::FIC, CouponField::CouponNum,
                   CouponField::CouponStatus, CouponField::AllowCnt, CouponField::AllowInd,
                   CouponField::NotValidBeforeDt, CouponField::NotValidAfterDt});
    coupon.post();
}

// Fills the last ticket from an element of its details: fare construction, fare and
// taxes, endorsements, the three forms of payment, tour code, exchanged tickets.
void ReadTicketDetail(TicketTable& ticket, const pugi::xml_node& child) {
    const RecordFields fields(child);
    auto text = [&fields](const char* name) { return fields.text(name); };
    ticket.setCurrentRow(ticket.rowCount() - 1);
    ticket.edit();
    if (HasName(child, "FareConstruction")) {
        ticket.setField(TicketField::FareText, text("FareConstructText"));
    } else if (HasName(child, "GenQuoteDetails")) {
        CopySameNamed(ticket, fields,
                      {TicketField::BaseFareCurrency, TicketField::BaseFareAmt,
                       TicketField::EquivCurrency, TicketField::EquivAmt, TicketField::TotCurrency,
                       TicketField::TotAmt});
        ReadTaxes(child, ticket);
    } else if (HasName(child, "EndorsementBox")) {
        CopySameNamed(ticket, fields,
                      {TicketField::Endors1, TicketField::Endors2, TicketField::Endors3});
    } else if (HasName(child, "CheckFOP")) {
        ticket.setField(TicketField::FOPC1, PaymentLabel("CheckFOP", text("ID")));
        ticket.setField(TicketField::FOP1, text("Amt"));
    } else if (HasName(child, "OtherFOP")) {
        QStringList parts{PaymentLabel("OtherFOP", text("FOPID"))};
        const auto dates = Descendants(ChildPath(child, "AddlDataIDAry"), "AddlDataID");
        QStringList dateTexts;
        for (const pugi::xml_node& d : dates)
            dateTexts.append(GetNodeText(d, "Dt"));
        ticket.setField(TicketField::FOPC2,
                        parts.first() + QLatin1Char('/') + dateTexts.join(QLatin1Char('/')));
        ticket.setField(TicketField::FOP2, text("Amt"));
    } else if (HasName(child, "CreditCardFOP")) {
        ticket.setField(TicketField::FOPC3, PaymentLabel("CreditCardFOP", text("ID")));
        ticket.setField(TicketField::FOP3, text("Amt"));
    } else if (HasName(child, "TourCode")) {
        ticket.setField(TicketField::TourCode, text("Rules"));
    } else if (HasName(child, "ExchangeTicket")) {
        const QString original = text("OriginalTkNum").trimmed();
        if (!original.isEmpty()) {
            const QString current = ticket.field(TicketField::OriginalTkNum);
            ticket.setField(TicketField::OriginalTkNum,
                            current.isEmpty() ? original : current + QLatin1Char(',') + original);
        }
    }
    ticket.post();
}

} // namespace

void PnrImporter::ReadTickets() {
    WorkTables& t = m_ctx.tables;
    bool haveTicket = false;
    for (int k = 1; k <= m_passengerCount; ++k) {
        const XmlReply doc(m_ctx.host.SendStructuredQuery(TicketRequest(k)));
        const pugi::xml_node info = doc.path("TicketInfoDisplay_3/ValidTicketInfo");
        if (!info)
            continue;
        for (pugi::xml_node child = info.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            if (HasName(child, "ETicketNum")) {
                haveTicket =
                    AppendTicket(t, child, m_groupFlag, m_ctx.state.TicketCatalogue) || haveTicket;
                continue;
            }
            if (HasName(child, "AirSegInfo"))
                AppendCoupon(t, child, haveTicket, m_ctx.state.CouponCatalogue);
            else if (haveTicket) // details before the first ticket have no ticket to go to
                ReadTicketDetail(t.tbTicketInfo, child);
        }
    }
}

void PnrImporter::ReadTicketDisplays() {
    PlaceholderList& global = m_ctx.state.GlobalList;
    const QStringList history = DisplayLines(m_ctx.host, QStringLiteral("*HTD"));
    for (qsizetype i = 0; i + 2 < history.size(); ++i) {
        const QString& line = history[i];
        if (line.startsWith(QStringLiteral("AT ")) && line.indexOf(QStringLiteral("/DTD"), 1) > 0 &&
            history[i + 2].startsWith(QStringLiteral("CRDT- "))) {
            SetPlaceholder(global, QStringLiteral("@ASOC"), HtmlEscaped(history[i + 2].mid(21, 3)));
            break;
        }
    }
    if (!global.value(QStringLiteral("@ITC")).isEmpty())
        return;
    QString remembered;
    for (int display = 0; display < 2; ++display) {
        QString entry = QStringLiteral("*HTE");
        if (display == 1) {
            if (remembered.isEmpty())
                return;
            entry = remembered;
        }
        for (const QString& line : DisplayLines(m_ctx.host, entry)) {
            if (line.startsWith(QStringLiteral("TOUR CODE "))) {
                SetPlaceholder(global, QStringLiteral("@ITC"),
                               HtmlEscaped(line.mid(10, 60).trimmed()));
                return;
            }
            if (remembered.isEmpty() && line.contains(QStringLiteral(">*TE")))
                remembered = line.mid(1, 6);
        }
    }
}

} // namespace trov
