#include "base/caseinsensitive.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace trov;

// The quick ASCII path and the hash must agree with Qt's own case-insensitive comparison
// for every pair of names, whichever kind of view carries them.
TEST(CaseInsensitive, AgreesWithQtForEveryViewKind) {
    const QStringList names = {
        QStringLiteral("@TKNum"), QStringLiteral("@tknum"),  QStringLiteral("@TKNUM"),
        QStringLiteral("@TKNu"),  QStringLiteral("@TKNum_"), QStringLiteral("Äbc"),
        QStringLiteral("äBC"),    QStringLiteral("abc"),     QStringLiteral("ÿ"),
        QStringLiteral("Ÿ"),      QStringLiteral("航空"),    QString()};
    for (const QString& a : names) {
        const QByteArray aUtf8 = a.toUtf8(), aLatin1 = a.toLatin1();
        for (const QString& b : names) {
            const QByteArray bUtf8 = b.toUtf8();
            const bool expected = QString::compare(a, b, Qt::CaseInsensitive) == 0;
            const QString label = a + QStringLiteral(" / ") + b;
            EXPECT_EQ(EqualsIgnoringCase(a, b), expected) << qPrintable(label);
            EXPECT_EQ(EqualsIgnoringCase(QUtf8StringView(aUtf8), b), expected) << qPrintable(label);
            EXPECT_EQ(EqualsIgnoringCase(QUtf8StringView(aUtf8), QUtf8StringView(bUtf8)), expected)
                << qPrintable(label);
            if (QString::fromLatin1(aLatin1) == a) { // only names Latin-1 can carry
                EXPECT_EQ(EqualsIgnoringCase(QLatin1StringView(aLatin1), b), expected)
                    << qPrintable(label);
                if (expected) {
                    EXPECT_EQ(CaseInsensitiveHash()(QLatin1StringView(aLatin1)),
                              CaseInsensitiveHash()(b))
                        << qPrintable(label);
                }
            }
            if (expected) {
                EXPECT_EQ(CaseInsensitiveHash()(QUtf8StringView(aUtf8)), CaseInsensitiveHashOf(b))
                    << qPrintable(label);
            }
        }
    }
}
