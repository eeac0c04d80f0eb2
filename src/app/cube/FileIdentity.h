#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace tavrin::app {

// What tells one file from another that later takes its place: the device, the inode and when the file
// was born. An inode number alone is not enough, because ext4 hands a freed inode to the next file made
// (a file replaced under the same name often gets its predecessor's inode).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // The birth time where the file system records it, else the last status change: either differs
    // between a file and the one that reused its inode.
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;

    // None when the path cannot be examined.
    static std::optional<FileIdentity> of(const QString& path);

    // The identity folded into a number that survives a JSON number (53 bits), as the stored record of
    // the saved cube keeps it.
    std::uint64_t number() const;
};

} // namespace tavrin::app
