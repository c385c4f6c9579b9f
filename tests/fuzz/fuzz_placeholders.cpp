// Arbitrary text and placeholder list through ApplyPlaceholderList: the input is cut at
// the first "\x01" into the list text ("name=value" lines) and the band text. The list
// keeps its first 64 lines: values that bring names back in can take each entry's text to
// the size limit, and a unit should still take seconds, not minutes.
//
// The one-pass substitution is checked against the entry-by-entry one: where it gives a
// result, that result must be the same, and where it declines, the text must be as it was.
#include "booking/placeholders.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = input.indexOf('\x01');
    QList<QByteArray> listLines = (cut < 0 ? input : input.left(cut)).split('\n');
    if (listLines.size() > 64)
        listLines.resize(64);
    const trov::PlaceholderList list =
        trov::PlaceholderList::fromText(QString::fromUtf8(listLines.join('\n')));
    const QString text = cut < 0 ? QString() : QString::fromUtf8(input.mid(cut + 1));
    const QString language = (size & 1) ? QStringLiteral("e") : QStringLiteral("c");

    QString byEntry = text;
    trov::ApplyPlaceholderListEntryByEntry(byEntry, list, language);
    QString onePass = text;
    const bool took = trov::ApplyPlaceholderListInOnePass(onePass, list, language);
    if (took ? onePass != byEntry : onePass != text) {
        std::fprintf(stderr, "the one-pass substitution %s\n",
                     took ? "differs from the entry-by-entry one"
                          : "declined, yet changed the text");
        std::abort();
    }
    return 0;
}
