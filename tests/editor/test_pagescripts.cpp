#include "editor/pagescripts.h"

#include "compose/documentassembly.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace trov {
namespace {

// The JSON array between opening and closing in script; an empty array when the script
// does not pass its arguments as one.
QJsonArray ArgumentsIn(const QString& script, const QString& opening, const QString& closing) {
    const qsizetype from = script.indexOf(opening);
    const qsizetype to = script.lastIndexOf(closing);
    if (from < 0 || to < from)
        return {};
    const QString json = script.mid(from + opening.size(), to - from - opening.size());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    return error.error == QJsonParseError::NoError ? document.array() : QJsonArray();
}

// Texts that would end a string literal, a script element or a line if pasted in.
const QString kHostile = QStringLiteral("a\"b'c\\d</script><script>alert(1)</script>\n"
                                        "e\u2028f'); window.trovEdited = true; ('");

TEST(PageScripts, TextsTravelAsDataNotAsCode) {
    const QString apply = QStringLiteral(".apply(null, ");
    const QString family = kHostile + QStringLiteral("family");
    const ComposedDocument document{kHostile, family, QStringLiteral("12")};
    EXPECT_EQ(ArgumentsIn(ShowDocumentScript(document), apply, QStringLiteral(")")),
              (QJsonArray{kHostile, family, QStringLiteral("12")}));
    EXPECT_EQ(ArgumentsIn(NoBookingScript(kHostile), apply, QStringLiteral(")")),
              QJsonArray{kHostile});
    EXPECT_EQ(ArgumentsIn(EditorCommandScript(QStringLiteral("insertHTML"), kHostile),
                          QStringLiteral("document.execCommand.apply(document, "),
                          QStringLiteral(") === true")),
              (QJsonArray{QStringLiteral("insertHTML"), false, kHostile}));
    // A command without a value passes null, as execCommand expects, not an empty text.
    EXPECT_EQ(ArgumentsIn(EditorCommandScript(QStringLiteral("Bold"), {}),
                          QStringLiteral("document.execCommand.apply(document, "),
                          QStringLiteral(") === true")),
              (QJsonArray{QStringLiteral("Bold"), false, QJsonValue(QJsonValue::Null)}));
}

} // namespace
} // namespace trov
