// trov-cli writes the import JSON as it walks the booking; what it writes must be the
// bytes QJsonDocument gives for the same values, hostile texts included.
#include "cli/jsonstream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// JsonStream writes to a C file, so the value takes a round trip through a temporary one to be
// compared as bytes.
QByteArray Streamed(const QJsonValue& value) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    {
        // The inner block destroys the writer before the file is read, so anything it writes at
        // its end is included.
        trov::cli::JsonStream json(file.get());
        json.value(value);
    }
    // Besides going back to the start, this is the repositioning C requires between writing to a
    // stream and reading from it.
    std::rewind(file.get());
    QByteArray bytes;
    char chunk[4096];
    // The count is passed on because the last chunk is usually short; a read of 0 bytes ends the
    // loop.
    while (const size_t n = std::fread(chunk, 1, sizeof chunk, file.get()))
        bytes.append(chunk, qsizetype(n));
    return bytes;
}

QString HostileText() {
    QString text;
    // Covers U+0000 to U+002F: every control character below the space, then the space and the
    // punctuation up to the slash, the double quote among them.
    for (char16_t c = 0; c < 0x30; ++c)
        text += QChar(c);
    text += QStringLiteral("\\\"/\u007f\u0080é中\U0001F600\u2028\ufeff\uffff&<>'");
    text += QChar(0xd800); // a lone high half of a pair, then a lone low one
    // Without the x the two halves would meet and form one valid pair, U+10000.
    text += QStringLiteral("x");
    text += QChar(0xdc00);
    return text;
}

} // namespace

TEST(JsonStream, WritesTheBytesOfQJsonDocumentsIndentedForm) {
    const QJsonObject row{{QStringLiteral("Name"), HostileText()},
                          {QStringLiteral("Params"), QStringLiteral("@A=1\r\n@B=")},
                          {QStringLiteral("empty"), QString()}};
    const QJsonArray nested{QJsonObject{}, QJsonArray{}, true, false, 7, 2.5, QJsonValue()};
    // QJsonObject keeps its keys sorted, so Z comes out first, ahead of nested, none, rows and
    // text, whatever the order here.
    const QJsonObject document{{QStringLiteral("rows"), QJsonArray{row, row}},
                               {QStringLiteral("none"), QJsonArray{}},
                               {QStringLiteral("nested"), nested},
                               {QStringLiteral("Z"), QStringLiteral("capital first")},
                               {QStringLiteral("text"), HostileText()}};
    for (const QJsonValue& value :
         {QJsonValue(document), QJsonValue(QJsonObject{}), QJsonValue(QJsonArray{}),
          QJsonValue(QJsonArray{HostileText()}), QJsonValue(nested)}) {
        // QJsonDocument takes an object or an array but no plain QJsonValue, hence the choice. The
        // indented form ends in a newline, which the stream must write as well.
        const QByteArray expected =
            value.isObject() ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented)
                             : QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented);
        const QByteArray streamed = Streamed(value);
        EXPECT_EQ(streamed, expected) << streamed.toStdString() << "\n----\n"
                                      << expected.toStdString();
    }
}
