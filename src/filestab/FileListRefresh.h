#pragma once

#include "files/TavrinFileEntry.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/Lifetime.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tavrin::filestab {

// Reads the file library again for the Files tab. Refreshes may overlap (the scene becoming active, a
// reception, an import, a landing, pull-to-refresh), and the library may finish them in any order: a
// list is applied only when no refresh started after it has been applied already, so an older list never
// replaces a newer one (and never shows again a file trashed meanwhile). Main thread.
class FileListRefresh {
public:
    struct Services {
        // The library's entries in display order; throws what the library throws.
        std::function<Task<std::vector<files::TavrinFileEntry>>(CancellationToken)> list;
        // A new list that differs from the current one.
        std::function<void(std::vector<files::TavrinFileEntry>)> apply;
        std::function<const std::optional<std::vector<files::TavrinFileEntry>>&()> current;
        std::function<void(const QString&)> issue;
    };

    explicit FileListRefresh(Services services) : services_(std::move(services)) {}

    // One refresh; a cancelled one changes nothing.
    Task<> refresh(CancellationToken token = {});

private:
    Services services_;
    std::uint64_t started_ = 0;
    std::uint64_t applied_ = 0;
    Lifetime lifetime_;
};

} // namespace tavrin::filestab
