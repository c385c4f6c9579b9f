#pragma once

#include "bandbuilders.h"

#include "base/inifile.h"

#include <QString>

#include <functional>

namespace trov {

// The composed itinerary as the editor takes it.
struct ComposedDocument {
    QString bodyHtml;   // the document shell with every page, exactly as composed
    QString fontFamily; // the body's font family
    QString fontSize;   // the template's font size in points; empty: leave as it is
};

// What a template composes, by its kind ("1", "2", anything else): an itinerary (merged:
// one page with every passenger's lists; split: a page per passenger with their own), a
// ticket itinerary (a page per passenger with their own lists), or another kind such as
// a short message (a page per passenger, each with every passenger's lists).
enum class TemplateKind { Itinerary, TicketItinerary, Other };
TemplateKind KindOfTemplate(const QString& kind);

// The ticket band cut at its coupon markers ("<!--detail_begin//-->" to
// "<!--detail_end//-->", both kept in the coupon row): the part before goes after the
// ticket header, the coupon row is repeated per coupon, the part after goes before the
// ticket footer. A band without both markers stands whole before the coupons and has no
// coupon row; wholeBandPerCoupon makes the whole band the coupon row.
struct TicketBandParts {
    QString beforeCoupons, couponRow, afterCoupons;
};
TicketBandParts SplitTicketBand(const QString& ticketBand, bool wholeBandPerCoupon);

// Loads templates into the composition state and assembles the itinerary document from
// the template's bands, the working tables, their memos and the page tree.
class DocumentAssembly {
public:
    explicit DocumentAssembly(ItineraryBuilders& builders) : m_builders(builders) {}

    // Loads template sno (the current row stays when there is none) with the print
    // fields of settings switched off. Returns the template's name.
    QString SelectTemplate(const QString& sno, const QList<QPair<QString, QString>>& printFields);

    // Builds the document: split = one page per passenger ("分開"), otherwise merged.
    // debugMode appends the raw placeholder lists after every band copy.
    ComposedDocument ComposeItinerary(bool split, bool debugMode);

    // The editor caption with "(sno-name)" of the loaded template.
    static QString CaptionWithTemplate(const QString& caption, const QString& sno,
                                       const QString& name);
    static QString RemoveHiddenFieldBlocks(const QString& text,
                                           const QList<QPair<QString, QString>>& printFields);
    static bool IsPastDate(const QString& date);
    // Drops every "<!--ifset_begin//-->…<!--ifset_end//-->" block of the composed text
    // whose values, each between "<!--value//-->" and "<!--/value//-->", all came out
    // blank (no text once tags, blanks and non-breaking spaces are left aside): a label
    // or a row with nothing to say is not printed. A block without a value stays.
    static QString RemoveUnfilledBlocks(const QString& text);
    // Templates numbered 7xx repeat their whole ticket band for every coupon.
    static bool RepeatsWholeTicketBand(const QString& templateNumber);

    // Receives the composed body for the host log.
    void setLogSink(std::function<void(const QString&)> sink) { m_log = std::move(sink); }

private:
    ItineraryBuilders& m_builders;
    std::function<void(const QString&)> m_log;
};

} // namespace trov
