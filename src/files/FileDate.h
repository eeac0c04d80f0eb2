#pragma once

// moc reads this header through the file entry and cannot parse <compare>.
#ifndef Q_MOC_RUN
#include <compare>
#endif
#include <cstdint>

namespace tavrin::files {

// A moment in a file's life: seconds since 2001-01-01 00:00:00 UTC, the form the catalog stores. File
// dates are converted to it once, when the file's status is read, so two reads of an unchanged file give
// equal dates.
struct FileDate {
    double secondsSince2001 = 0;

    // The earliest date there is, for files that report none.
    static constexpr FileDate distantPast() { return {-63114076800.0}; }
    static FileDate fromUnix(std::int64_t seconds, std::uint32_t nanoseconds);

    friend bool operator==(const FileDate&, const FileDate&) = default;
    friend std::partial_ordering operator<=>(const FileDate&, const FileDate&) = default;
};

} // namespace tavrin::files
