#include "documentfonts.h"

#include "refdata/dataset.h"

#include <QRegularExpression>

#include <cmath>

namespace trov {

QStringList DocumentFontSizes() {
    return {QStringLiteral("8"),  QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14"),
            QStringLiteral("18"), QStringLiteral("24"), QStringLiteral("36")};
}

QString DocumentBodyFonts() {
    return QStringLiteral("細明體,Courier New");
}

QStringList FontFamiliesOf(const QString& value) {
    static const QStringList generic = {QStringLiteral("serif"),     QStringLiteral("sans-serif"),
                                        QStringLiteral("monospace"), QStringLiteral("cursive"),
                                        QStringLiteral("fantasy"),   QStringLiteral("system-ui"),
                                        QStringLiteral("inherit"),   QStringLiteral("initial")};
    QStringList families;
    for (QString family : value.split(QLatin1Char(','))) {
        family = family.trimmed();
        while (family.startsWith(QLatin1Char('"')) || family.startsWith(QLatin1Char('\'')))
            family.remove(0, 1);
        while (family.endsWith(QLatin1Char('"')) || family.endsWith(QLatin1Char('\'')))
            family.chop(1);
        family = family.trimmed();
        if (!family.isEmpty() && !generic.contains(family, Qt::CaseInsensitive))
            families.append(family);
    }
    return families;
}

QStringList FontFamiliesUsedIn(const QString& html) {
    static const QRegularExpression style(QStringLiteral("font-family\\s*:\\s*([^;}<>\"]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression face(
        QStringLiteral("\\bface\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList families;
    for (auto it = style.globalMatch(html); it.hasNext();)
        families << FontFamiliesOf(it.next().captured(1));
    for (auto it = face.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        families << FontFamiliesOf(m.captured(1) + m.captured(2) + m.captured(3));
    }
    return families;
}

int NearestFontSizeEntry(const QStringList& sizes, double pixels) {
    const double points = pixels * 0.75;
    int best = 0;
    for (int i = 1; i < sizes.size(); ++i)
        if (std::abs(sizes[i].toDouble() - points) < std::abs(sizes[best].toDouble() - points))
            best = i;
    return best;
}

QStringList TemplateFontFamilies(const Dataset& templates) {
    QStringList used = FontFamiliesOf(DocumentBodyFonts());
    if (templates.isOpen()) {
        for (int row = 0; row < templates.rowCount(); ++row)
            for (const char* band : {"header", "detail", "ticket_header", "ticket", "ticket_footer",
                                     "hotel", "car", "footer"})
                used << FontFamiliesUsedIn(templates.textAt(row, QString::fromLatin1(band)));
    }
    QStringList first;
    for (const QString& family : std::as_const(used))
        if (!first.contains(family, Qt::CaseInsensitive))
            first.append(family);
    return first;
}

} // namespace trov
