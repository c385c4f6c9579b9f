// The document-wide placeholders: company, dates, booking, passengers and requests.
#include "bandbuilders.h"

#include "bandformat.h"
#include "base/clock.h"
#include "base/companylogo.h"
#include "base/textutil.h"
#include "booking/worktables.h"
#include "passengerlines.h"
#include "refdata/da.h"

namespace trov {
namespace {

const QString kBr = QStringLiteral("<br>");

QString WithBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), kBr);
    text.replace(QLatin1Char('\n'), kBr);
    text.replace(QLatin1Char('\r'), kBr);
    return text;
}

// A local path as it follows "file:///": a Unix path loses its leading slash.
QString LocalPathForUrl(const QString& path) {
    return path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
}

// The document-wide lists of passengers and requests stand in one span of their own.
QString PassengerSpan(const QString& lines) {
    return QStringLiteral("<span class=\"tb_psgr\">") + DropLeading(lines, kBr) +
           QStringLiteral("</span>");
}

// Writes the document-wide list and reads the agency's Company row.
class GlobalListWriter {
public:
    GlobalListWriter(PlaceholderList& list, RefRow agency)
        : m_list(list), m_agency(std::move(agency)) {}

    void set(const char* name, const QString& value) {
        SetPlaceholder(m_list, QLatin1StringView(name), value);
    }
    QString company(const char* field) const { return m_agency.text(QLatin1StringView(field)); }

private:
    PlaceholderList& m_list;
    const RefRow m_agency;
};

void SetCompanyPlaceholders(GlobalListWriter& g, const QString& programFolder, bool english) {
    g.set("@COMPANY_E", g.company("cmp_ename"));
    g.set("@COMPANY_C", g.company("cmp_cname"));
    // Only an address or a usable file (never a pipe or a device) becomes a picture; the
    // composing program warns of an unusable one.
    const QString nameE = g.company("cmp_ename");
    const QString nameC = g.company("cmp_cname");
    const QString name =
        english ? (nameE.isEmpty() ? nameC : nameE) : (nameC.isEmpty() ? nameE : nameC);
    g.set("@LOGO", CompanyLogoImage(FindCompanyLogo(g.company("cmp_logo"), programFolder), name));
    g.set("@ADDRESS_E", g.company("cmp_eads"));
    g.set("@ADDRESS_C", g.company("cmp_cads"));
    g.set("@ADDR1_E", g.company("cmp_eads1"));
    g.set("@ADDR2_E", g.company("cmp_eads2"));
    g.set("@ADDR3_E", g.company("cmp_eads3"));
    g.set("@PHONE", g.company("cmp_tel1"));
    g.set("@MOBILE", g.company("cmp_tel2"));
    g.set("@FAX", g.company("cmp_fax"));
    g.set("@MAIL", g.company("cmp_email"));
    g.set("@TVNDR_E", g.company("cmp_eman"));
    g.set("@TVNDR_C", g.company("cmp_cman"));
}

// The record locators, the company's footers and the remarks no segment claims.
void SetBookingPlaceholders(GlobalListWriter& g, const CompositionState& s,
                            const PassengerTable& passengers) {
    g.set("@PNR", HtmlEscaped(s.currentRecordLocator));
    g.set("@FOOTER_E", WithBreaks(g.company("cmp_ermk")));
    g.set("@FOOTER_C", WithBreaks(g.company("cmp_crmk")));
    g.set("@URI", WithBreaks(HtmlEscaped(s.UnassociatedRemarks)));
    g.set("@AIRPNRALL", HtmlEscaped(AirlineLocatorList(s.VendorLocators)));
    g.set("@LASTNAME", HtmlEscaped(passengers.value(0, PassengerField::LName)));
}

// Every passenger, one per line, the ticket numbers in a column two blanks after the
// widest name.
void SetPassengerNames(GlobalListWriter& g, const Da& da, const PassengerTable& passengers) {
    QList<NameAndTickets> lines;
    for (int r = 0; r < passengers.rowCount(); ++r)
        lines.append({passengers.value(r, PassengerField::Name) + QLatin1Char(' ') +
                          passengers.value(r, PassengerField::NameRmk),
                      passengers.value(r, PassengerField::TkNo)});
    const EnglishChinese names = NameColumn(lines, 2,
                                            {SystemWord(da, QStringLiteral("TKNUM"), true),
                                             SystemWord(da, QStringLiteral("TKNUM"), false)});
    g.set("@NAME_E", PassengerSpan(names.english));
    g.set("@NAME_C", PassengerSpan(names.chinese));
}

// Every service request whatever its status, with its passenger's name and its flight.
// The lookups position the passenger and flight tables on the rows they find.
void SetServiceRequests(GlobalListWriter& g, const Da& da, WorkTables& t) {
    EnglishChinese lines;
    const SsrTable& ssr = t.tbSSRInfo;
    for (int r = 0; r < ssr.rowCount(); ++r) {
        const QString name =
            t.tbPassenger.locate(PassengerField::PsgrIdx, ssr.value(r, SsrField::PsgrIdx))
                ? HtmlEscaped(t.tbPassenger.field(PassengerField::Name))
                : QString();
        const int airRow = t.tbAirInfo.locate(AirField::SegNum, ssr.value(r, SsrField::SegNum))
                               ? t.tbAirInfo.currentRow()
                               : -1;
        const EnglishChinese line =
            ServiceRequestLine(da, ssr, r, t.tbAirInfo, airRow, name + QLatin1Char(':'));
        lines.english += line.english;
        lines.chinese += line.chinese;
    }
    g.set("@SSR_E", PassengerSpan(lines.english));
    g.set("@SSR_C", PassengerSpan(lines.chinese));
}

} // namespace

QString CompanyLogoImage(const CompanyLogo& logo, const QString& companyName) {
    const QString alt =
        QStringLiteral("\" alt=\"") + HtmlEscaped(companyName) + QStringLiteral("\" border=0>");
    if (!logo.address.isEmpty())
        return QStringLiteral("<img src=\"") + logo.address + alt;
    if (!logo.file.isEmpty())
        return QStringLiteral("<img src=\"file:///") + LocalPathForUrl(logo.file) + alt;
    return {};
}

void SetDatePlaceholders(PlaceholderList& list, const QDateTime& now, const DatePartWords& w) {
    auto set = [&list](const char* name, const QString& value) {
        SetPlaceholder(list, QLatin1StringView(name), value);
    };
    const QDate today = now.date();
    const QString yyyy = today.toString(QStringLiteral("yyyy"));
    const QString mm = today.toString(QStringLiteral("MM"));
    const QString dd = today.toString(QStringLiteral("dd"));
    set("@DATE_E", yyyy + w.yearE + mm + w.monthE + dd + w.dayE);
    set("@DATE_C", yyyy + w.yearC + mm + w.monthC + dd + w.dayC);
    set("@YYYY", yyyy);
    set("@MM", mm);
    set("@DD", dd);
    set("@MM_E", MonthAbbrev(today.month(), true));
    set("@MM_C", MonthChinese(today.month()));
    set("@TIME", now.time().toString(QStringLiteral("hh:mm:ss")));
}

QString AirlineLocatorList(const QStringList& vendorLocators) {
    QStringList locators;
    for (const QString& line : vendorLocators) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        locators.append(line.left(eq) + QLatin1Char('-') + line.mid(eq + 1));
    }
    return locators.join(QLatin1Char(','));
}

void ItineraryBuilders::BuildGlobalPlaceholders() {
    GlobalListWriter g(m_ctx.state.GlobalList, m_ctx.da.company());
    SetCompanyPlaceholders(g, m_ctx.programFolder,
                           m_ctx.state.itineraryLanguage == QStringLiteral("e"));
    SetDatePlaceholders(m_ctx.state.GlobalList, Clock::now(), m_ctx.state.words);
    // Today in the one date shape of the itinerary's trip dates.
    const QString today = Clock::today().toString(QStringLiteral("yyyyMMdd"));
    SetTripDate(m_ctx.state.GlobalList, m_ctx.da, today, true, QStringLiteral("@TODAY_E"),
                QStringLiteral("@TODAY_C"));
    SetBookingPlaceholders(g, m_ctx.state, m_ctx.tables.tbPassenger);
    SetPassengerNames(g, m_ctx.da, m_ctx.tables.tbPassenger);
    SetServiceRequests(g, m_ctx.da, m_ctx.tables);
}

} // namespace trov
