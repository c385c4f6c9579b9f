#pragma once

#include <QString>

namespace trov {

// The agency's logo as the company setting (cmp_logo) names it, checked once for every
// place that shows or converts an itinerary: a local logo is read (or handed to a
// converter) only when it is a regular file of a sane size, so that a named pipe, a
// device or a huge file can never stall or swamp a composition.
struct CompanyLogo {
    // The largest logo file taken; a picture for a letterhead is a fraction of it.
    static constexpr qint64 kSizeLimit = 8 * 1024 * 1024;

    // Why a local logo is not used.
    enum class Problem {
        None,
        NotRegular, // a folder, a named pipe, a device, a socket
        TooLarge,   // larger than kSizeLimit
        Unreadable, // the file cannot be opened for reading
    };

    QString address;  // an http address as given; empty for a local logo
    QString file;     // the absolute path of a usable local logo; empty when none is used
    QString unusable; // the absolute path of a local logo that is not used
    Problem problem = Problem::None;
    QString reason; // for unusable: what it is ("is a named pipe", "is larger than 8 MB")

    // Whether a logo is shown: an address, or a usable file.
    bool shown() const { return !address.isEmpty() || !file.isEmpty(); }
    // The warning for an unusable logo, naming the file and the reason; empty otherwise.
    QString warning() const;
};

// The logo of the setting: empty for none, an address when it begins with "http",
// otherwise a file, a bare name being taken from programFolder. A file that does not exist
// is no logo (and no warning: nothing is there to read).
CompanyLogo FindCompanyLogo(const QString& setting, const QString& programFolder);

} // namespace trov
