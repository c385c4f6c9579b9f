#pragma once

#include <QAnyStringView>
#include <QString>

#include <cstddef>
#include <unordered_map>

namespace trov {

// Hash and equality of names without regard to letter case, usable on any string view
// without building a folded copy: field and placeholder names are looked up this way
// thousands of times while a booking is imported.
//
// The hash folds ASCII letters directly and other characters through Unicode simple case
// folding, unit by unit; surrogate units are left out of the hash (so code points that
// fold onto each other outside the BMP still meet in one bucket), and the equality
// decides.
struct CaseInsensitiveHash {
    using is_transparent = void;
    std::size_t operator()(QAnyStringView text) const noexcept;
};

// Whether two names are equal without regard to letter case, as QAnyStringView::compare
// decides, with a quick path for names in ASCII.
bool EqualsIgnoringCase(QAnyStringView a, QAnyStringView b) noexcept;

struct CaseInsensitiveEqual {
    using is_transparent = void;
    bool operator()(QAnyStringView a, QAnyStringView b) const noexcept {
        return EqualsIgnoringCase(a, b);
    }
};

// A map from a name, found without regard to letter case through any string view.
template <typename Value>
using CaseInsensitiveMap =
    std::unordered_map<QString, Value, CaseInsensitiveHash, CaseInsensitiveEqual>;

// The hash of one UTF-16 text; the same as CaseInsensitiveHash gives for it.
std::size_t CaseInsensitiveHashOf(QStringView text) noexcept;

} // namespace trov
