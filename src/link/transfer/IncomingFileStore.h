#pragma once

#include "platform/runtime/Async.h"

#include <QString>
#include <exception>
#include <optional>

namespace tavrin::link {

// What the photo library throws when it refuses a file.
class PhotoImportFailure final : public std::exception {
public:
    explicit PhotoImportFailure(bool permissionDenied) : permissionDenied_(permissionDenied) {}
    bool permissionDenied() const { return permissionDenied_; }
    const char* what() const noexcept override { return "photo import failed"; }

private:
    bool permissionDenied_;
};

// What publishToLibrary throws when another program holds the file library's list for too long.
class LibraryInUse final : public std::exception {
public:
    const char* what() const noexcept override { return "another program is using the file library"; }
};

// Where the phone role stores a finished file: the photo library for photos and videos, the file library
// for everything else. The application implements it; both calls resume on the main thread.
class IncomingFileStore {
public:
    virtual ~IncomingFileStore() = default;

    // The new asset's identifier, or nothing when the file is no photo or video (it stays where it is).
    // Throws PhotoImportFailure when the library refuses it, CancellationError when cancelled.
    virtual Task<std::optional<QString>> importMedia(QString path, QString name, CancellationToken token) = 0;
    // Moves the file into the file library under `name` or the next free numbered name and returns the
    // new path; throws when it cannot, a std::system_error with the errno when a file-system call failed,
    // LibraryInUse when another program kept the library to itself.
    virtual Task<QString> publishToLibrary(QString path, QString name, CancellationToken token) = 0;
};

} // namespace tavrin::link
