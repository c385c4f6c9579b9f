// The document-wide placeholders: company, dates, booking, passengers and requests.
#include "bandbuilders.h"

#include "bandformat.h"
#include "base/clock.h"
#include "base/companylogo.h"
#include "base/textutil.h"
#include "booking/worktables.h"
#include "refdata/da.h"

namespace trov {
namespace {

QString WithBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    text.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    return text;
}

// A local path as it follows "file:///": a Unix path loses its leading slash.
QString LocalPathForUrl(const QString& path) {
    return path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
}

QString Span(const QString& inner) {
    return QStringLiteral("<span class=\"tb_psgr\">") + inner + QStringLiteral("</span>");
}

QString DropLeadingBreak(const QString& text) {
    return text.startsWith(QStringLiteral("<br>")) ? text.mid(4) : text;
}

} // namespace

void ItineraryBuilders::BuildGlobalPlaceholders() {
    CompositionState& s = m_ctx.state;
    const Da& da = m_ctx.da;
    WorkTables& t = m_ctx.tables;
    PlaceholderList& g = s.GlobalList;
    const RefRow agency = da.company();
    auto company = [&agency](const char* field) { return agency.text(QLatin1StringView(field)); };
    auto set = [&g](const char* name, const QString& value) {
        SetPlaceholder(g, QLatin1StringView(name), value);
    };

    set("@COMPANY_E", company("cmp_ename"));
    set("@COMPANY_C", company("cmp_cname"));
    // Only an address or a usable file (never a pipe or a device) becomes a picture; the
    // composing program warns of an unusable one.
    const CompanyLogo logo = FindCompanyLogo(company("cmp_logo"), m_ctx.programFolder);
    set("@LOGO", !logo.address.isEmpty()
                     ? QStringLiteral("<img src=\"") + logo.address + QStringLiteral("\" border=0>")
                 : !logo.file.isEmpty()
                     ? QStringLiteral("<img src=\"file:///") + LocalPathForUrl(logo.file) +
                           QStringLiteral("\" border=0>")
                     : QString());
    set("@ADDRESS_E", company("cmp_eads"));
    set("@ADDRESS_C", company("cmp_cads"));
    set("@ADDR1_E", company("cmp_eads1"));
    set("@ADDR2_E", company("cmp_eads2"));
    set("@ADDR3_E", company("cmp_eads3"));
    set("@PHONE", company("cmp_tel1"));
    set("@MOBILE", company("cmp_tel2"));
    set("@FAX", company("cmp_fax"));
    set("@MAIL", company("cmp_email"));
    set("@TVNDR_E", company("cmp_eman"));
    set("@TVNDR_C", company("cmp_cman"));

    const QDateTime now = Clock::now();
    const QDate today = now.date();
    const QString yyyy = today.toString(QStringLiteral("yyyy"));
    const QString mm = today.toString(QStringLiteral("MM"));
    const QString dd = today.toString(QStringLiteral("dd"));
    const DatePartWords& w = s.words;
    set("@DATE_E", yyyy + w.yearE + mm + w.monthE + dd + w.dayE);
    set("@DATE_C", yyyy + w.yearC + mm + w.monthC + dd + w.dayC);
    set("@YYYY", yyyy);
    set("@MM", mm);
    set("@DD", dd);
    set("@MM_E", MonthAbbrev(today.month(), true));
    set("@MM_C", MonthChinese(today.month()));
    set("@TIME", now.time().toString(QStringLiteral("hh:mm:ss")));
    set("@PNR", HtmlEscaped(s.currentRecordLocator));
    set("@FOOTER_E", WithBreaks(company("cmp_ermk")));
    set("@FOOTER_C", WithBreaks(company("cmp_crmk")));
    set("@URI", WithBreaks(HtmlEscaped(s.UnassociatedRemarks)));
    QStringList locators;
    for (const QString& line : s.VendorLocators) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        locators.append(line.left(eq) + QLatin1Char('-') + line.mid(eq + 1));
    }
    set("@AIRPNRALL", HtmlEscaped(locators.join(QLatin1Char(','))));
    set("@LASTNAME", HtmlEscaped(t.tbPassenger.value(0, PassengerField::LName)));

    // Passengers, one per line, ticket numbers in a column.
    const QString labelE = SystemWord(da, QStringLiteral("TKNUM"), true);
    const QString labelC = SystemWord(da, QStringLiteral("TKNUM"), false);
    PassengerTable& psgr = t.tbPassenger;
    int widest = 0;
    for (int r = 0; r < psgr.rowCount(); ++r)
        widest =
            std::max(widest, DisplayWidth(psgr.value(r, PassengerField::Name) + QLatin1Char(' ') +
                                          psgr.value(r, PassengerField::NameRmk)));
    QString namesE, namesC;
    for (int r = 0; r < psgr.rowCount(); ++r) {
        const QString name = psgr.value(r, PassengerField::Name) + QLatin1Char(' ') +
                             psgr.value(r, PassengerField::NameRmk);
        // Widths are measured on the text as shown, before it is escaped.
        const QString line = QStringLiteral("<br>") + HtmlEscaped(name) +
                             QStringLiteral("&nbsp;").repeated(widest - DisplayWidth(name) + 2);
        namesE += line;
        namesC += line;
        const QString tickets = HtmlEscaped(psgr.value(r, PassengerField::TkNo));
        if (!tickets.isEmpty()) {
            namesE += QLatin1Char(' ') + labelE + tickets;
            namesC += QLatin1Char(' ') + labelC + tickets;
        }
    }
    set("@NAME_E", Span(DropLeadingBreak(namesE)));
    set("@NAME_C", Span(DropLeadingBreak(namesC)));

    // Service requests, with the flight each applies to.
    QString ssrE, ssrC;
    SsrTable& ssr = t.tbSSRInfo;
    for (int r = 0; r < ssr.rowCount(); ++r) {
        const QString name = psgr.locate(PassengerField::PsgrIdx, ssr.value(r, SsrField::PsgrIdx))
                                 ? HtmlEscaped(psgr.field(PassengerField::Name))
                                 : QString();
        QString e = QStringLiteral("<br>") + name + QLatin1Char(':');
        QString c = e;
        if (const RefRow request = da.ssr(ssr.value(r, SsrField::Code))) {
            e += request.text(QStringLiteral("ename"));
            c += request.text(QStringLiteral("cname"));
        }
        const QString des = HtmlEscaped(ssr.value(r, SsrField::Des));
        if (!des.isEmpty()) {
            e += QLatin1Char('*') + des;
            c += QLatin1Char('*') + des;
        }
        e += QLatin1Char('-');
        c += QLatin1Char('-');
        AirTable& air = t.tbAirInfo;
        if (air.locate(AirField::SegNum, ssr.value(r, SsrField::SegNum))) {
            const HostDateParts dt = SplitHostDate(air.field(AirField::Dt));
            const QString flight =
                HtmlEscaped(air.field(AirField::AirV) + air.field(AirField::FltNum));
            const QString route =
                HtmlEscaped(air.field(AirField::StartAirp) + air.field(AirField::EndAirp));
            e += QLatin1Char(' ') + flight + QLatin1Char(' ') + dt.dd +
                 MonthAbbrev(dt.month, true) + QLatin1Char(' ') + route;
            c += QLatin1Char(' ') + flight + QLatin1Char(' ') + dt.mm + QLatin1Char('/') + dt.dd +
                 QLatin1Char(' ') + route;
        }
        ssrE += e;
        ssrC += c;
    }
    set("@SSR_E", Span(DropLeadingBreak(ssrE)));
    set("@SSR_C", Span(DropLeadingBreak(ssrC)));
}

} // namespace trov
