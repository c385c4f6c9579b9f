#include "caseinsensitive.h"

#include <type_traits>

namespace trov {

namespace {

// FNV-1a over folded units.
constexpr std::size_t kOffset = 14695981039346656037ull;
constexpr std::size_t kPrime = 1099511628211ull;

inline std::size_t Mix(std::size_t hash, char16_t unit) noexcept {
    return (hash ^ unit) * kPrime;
}

inline char16_t FoldAscii(char16_t c) noexcept {
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

std::size_t HashUtf16(QStringView text) noexcept {
    std::size_t hash = kOffset;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x80)
            hash = Mix(hash, FoldAscii(c));
        else if (!ch.isSurrogate())
            hash = Mix(hash, QChar::toCaseFolded(c));
    }
    return hash;
}

std::size_t HashLatin1(QLatin1StringView text) noexcept {
    std::size_t hash = kOffset;
    for (const char byte : text) {
        const char16_t c = char16_t(uchar(byte));
        hash = Mix(hash, c < 0x80 ? FoldAscii(c) : QChar::toCaseFolded(c));
    }
    return hash;
}

// Views with one unit per UTF-16 unit.
template <typename View>
constexpr bool IsUnitView = std::is_same_v<std::remove_cvref_t<View>, QStringView> ||
                            std::is_same_v<std::remove_cvref_t<View>, QLatin1StringView>;

// Compares unit by unit while both sides are ASCII; decided = false hands the rest to
// the full comparison.
template <typename A, typename B> bool EqualAscii(A a, B b, bool& decided) noexcept {
    decided = true;
    if (a.size() != b.size())
        return false; // UTF-16 and Latin-1 fold unit for unit, so lengths must agree
    if (a == b)
        return true; // names are mostly looked up as they are spelt
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = char16_t(a[i].unicode()), y = char16_t(b[i].unicode());
        if (x >= 0x80 || y >= 0x80) {
            decided = false;
            return false;
        }
        if (FoldAscii(x) != FoldAscii(y))
            return false;
    }
    return true;
}

} // namespace

bool EqualsIgnoringCase(QAnyStringView a, QAnyStringView b) noexcept {
    bool decided = false;
    const bool equal = a.visit([&](auto x) {
        return b.visit([&](auto y) {
            if constexpr (IsUnitView<decltype(x)> && IsUnitView<decltype(y)>)
                return EqualAscii(x, y, decided);
            else
                return false; // UTF-8 goes the full way
        });
    });
    return decided ? equal : QAnyStringView::compare(a, b, Qt::CaseInsensitive) == 0;
}

std::size_t CaseInsensitiveHashOf(QStringView text) noexcept {
    return HashUtf16(text);
}

std::size_t CaseInsensitiveHash::operator()(QAnyStringView text) const noexcept {
    return text.visit([](auto view) -> std::size_t {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QStringView>) {
            return HashUtf16(view);
        } else if constexpr (std::is_same_v<View, QLatin1StringView>) {
            return HashLatin1(view);
        } else { // UTF-8: ASCII hashes as it stands, anything else through UTF-16
            for (const auto byte : view)
                if (uchar(byte) >= 0x80)
                    return HashUtf16(QString::fromUtf8(view.data(), view.size()));
            return HashLatin1(
                QLatin1StringView(reinterpret_cast<const char*>(view.data()), view.size()));
        }
    });
}

} // namespace trov
