#include "textutil.h"

namespace trov {

QStringList SplitText(const QString& text, const QString& separator) {
    if (text.isEmpty())
        return {};
    if (separator.isEmpty())
        return {text};
    return text.split(separator, Qt::KeepEmptyParts);
}

int DisplayWidth(QStringView text) {
    int width = 0;
    for (QChar c : text)
        width += c.unicode() > 127 ? 2 : 1;
    return width;
}

QString ExpandLineBreakMarks(const QString& text) {
    QString result = text;
    result.replace(QStringLiteral("#13#10"), QStringLiteral("\r\n"));
    return result;
}

} // namespace trov
