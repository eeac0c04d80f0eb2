#pragma once

#include "files/TavrinFileLibraryError.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin::files {

enum class ReadingOptions {
    None = 0,                             // the content is needed: have it present first
    ImmediatelyAvailableMetadataOnly = 4, // only the metadata; never fetch the content
};

// Makes a file ready to be read (a provider may first have to fetch it) and hands the reader the path
// to use. One coordinator serves one read.
class FileCoordinator {
public:
    virtual ~FileCoordinator() = default;

    // Runs `accessor` at most once, on the calling thread, with the path to read, and returns when done.
    // Returns the coordination's own failure, in which case the accessor did not run; a coordinator
    // cancelled before it got to the accessor returns FileFailure::coordinationCancelled().
    virtual std::optional<FileFailure>
    coordinateReading(const QString& path, ReadingOptions options,
                      const std::function<void(const QString&)>& accessor) = 0;
    // Callable from any thread: a coordination that has not run its accessor yet gives up.
    virtual void cancel() = 0;
};

using FileCoordinatorFactory = std::function<std::unique_ptr<FileCoordinator>()>;

// Files on local disks are always ready: runs the accessor at once, unless cancelled first.
class LocalFileCoordinator final : public FileCoordinator {
public:
    std::optional<FileFailure>
    coordinateReading(const QString& path, ReadingOptions options,
                      const std::function<void(const QString&)>& accessor) override;
    void cancel() override { cancelled_ = true; }

private:
    std::atomic<bool> cancelled_ = false;
};

} // namespace tavrin::files
