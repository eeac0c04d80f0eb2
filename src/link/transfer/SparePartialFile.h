#pragma once

#include "platform/runtime/SerialExecutor.h"

#include <QString>
#include <memory>
#include <mutex>

namespace tavrin::link {

class PartialFile;

// The partial file a batch's next reception starts with, made ahead on the receptions' worker while the
// batch waits for that file, so the main thread does not wait on the disk to make it. It is made and
// handed over under one lock: taking or dropping it waits for a making in progress, so a dropped spare
// never outlives the drop. Called on the main thread.
class SparePartialFile {
public:
    SparePartialFile();
    // Drops the spare.
    ~SparePartialFile();
    SparePartialFile(const SparePartialFile&) = delete;
    SparePartialFile& operator=(const SparePartialFile&) = delete;

    // Makes one in `folder` on `worker`, unless one is held or on its way.
    void prepare(SerialExecutor& worker, const QString& folder);
    // The spare, waiting for one being made; null when none was asked for or it could not be made. A
    // making not yet started is called off.
    std::unique_ptr<PartialFile> take();
    // Deletes the spare, and one being made, before it returns.
    void drop();

private:
    // Shared with the worker's making, which may outlive this object.
    struct Slot {
        std::mutex mutex;
        std::unique_ptr<PartialFile> file;
        bool wanted = false;
    };

    std::shared_ptr<Slot> slot_;
};

} // namespace tavrin::link
