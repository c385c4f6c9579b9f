// The placeholders the shipped templates write are all in the catalogue: the catalogue
// gives the template editor its descriptions, and registers each name empty before every
// import, so that a booking without the value prints nothing rather than the name.
#include "tests/support/sqlfile.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QString Q(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

TEST(TemplatePlaceholders, EveryNameTheShippedTemplatesWriteIsCatalogued) {
    // A name, its width mark or the text behind it aside; "@B-DTE-" of "@B-DTE-MM" is
    // the same placeholder's family and stands on its own as well.
    static const QRegularExpression name(Q("@[A-Za-z0-9_-]+"));
    static const QRegularExpression style(Q("<style.*?</style>"),
                                          QRegularExpression::DotMatchesEverythingOption |
                                              QRegularExpression::CaseInsensitiveOption);
    for (const char* language : {"TW", "EN"}) {
        const QString database = Q(TROV_PROGRAM_DIR "/Data/") + QLatin1String(language) + Q(".mdb");
        QSet<QString> codes;
        for (const QVariantList& row : trovtest::QueryRows(database, Q("SELECT code FROM Params")))
            codes.insert(row.value(0).toString().trimmed().toUpper());
        ASSERT_GT(codes.size(), 200) << language;
        // A neutral name is filled by the language fallback of its _E and _C entries.
        auto catalogued = [&codes](const QString& n) {
            return codes.contains(n) || codes.contains(n + Q("_E")) || codes.contains(n + Q("_C"));
        };
        int names = 0;
        for (const QVariantList& row : trovtest::QueryRows(
                 database, Q("SELECT sno, header, detail, ticket_header, ticket, ticket_footer, "
                             "hotel, car, footer FROM Template"))) {
            for (qsizetype band = 1; band < row.size(); ++band) {
                // The style sheet's own at-rules (@page, @media) are no placeholders.
                const QString text = row.value(band).toString().remove(style);
                for (const QRegularExpressionMatch& m : name.globalMatch(text)) {
                    const QString n = m.captured().toUpper();
                    QString bare = n;
                    while (bare.endsWith(QLatin1Char('-')))
                        bare.chop(1);
                    ++names;
                    EXPECT_TRUE(catalogued(n) || catalogued(bare))
                        << language << " template " << row.value(0).toString().toStdString() << ": "
                        << m.captured().toStdString();
                }
            }
        }
        EXPECT_GT(names, 500) << language;
    }
}
