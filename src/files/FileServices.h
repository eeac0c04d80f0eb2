#pragma once

#include "files/BookmarkService.h"
#include "files/FileCoordinator.h"
#include "files/SecurityScope.h"
#include "files/Trash.h"
#include "platform/runtime/Clock.h"

#include <QString>
#include <memory>

namespace tavrin::files {

// The system services the file library reaches files through; tests replace any of them.
struct FileServices {
    std::shared_ptr<BookmarkService> bookmarks;
    std::shared_ptr<SecurityScope> scope;
    FileCoordinatorFactory coordinators;
    std::shared_ptr<Trash> trash;
    std::shared_ptr<const Clock> clock; // wall time of registrations

    // The Linux services for a container at `containerRoot`.
    static FileServices standard(const QString& containerRoot);
};

} // namespace tavrin::files
