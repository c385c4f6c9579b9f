#include "templatemenu.h"

#include "refdata/dataset.h"

namespace trov {
namespace {

bool IsYes(const QString& value) {
    return value == QStringLiteral("1") || value == QStringLiteral("-1") ||
           value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

QList<TemplateMenuEntry> ItineraryTemplateEntries(const Dataset& templates) {
    QList<TemplateMenuEntry> entries;
    if (!templates.isOpen())
        return entries;
    for (int row = 0; row < templates.rowCount(); ++row) {
        const QString kind = templates.textAt(row, QStringLiteral("kind"));
        if (kind != QStringLiteral("1") && kind != QStringLiteral("2"))
            continue;
        const QString sno = templates.textAt(row, QStringLiteral("sno"));
        entries.append({sno, sno + QLatin1Char('-') + templates.textAt(row, QStringLiteral("name")),
                        IsYes(templates.textAt(row, QStringLiteral("nolist")))});
    }
    return entries;
}

} // namespace trov
