/*
 * Hands one partial file from the worker to the main thread through a shared slot: `wanted` marks
 * a making still queued, `file` holds its result, and both change only under the slot's mutex.
 */
#include "link/transfer/SparePartialFile.h"

#include "link/transfer/IncomingFile.h"

namespace tavrin::link {

SparePartialFile::SparePartialFile() : slot_(std::make_shared<Slot>()) {}

SparePartialFile::~SparePartialFile() {
    drop();
}

void SparePartialFile::prepare(SerialExecutor& worker, const QString& folder) {
    {
        const std::lock_guard lock(slot_->mutex);
        if (slot_->file || slot_->wanted) {
            return;
        }
        slot_->wanted = true;
    }
    worker.post([slot = slot_, folder] {
        const std::lock_guard lock(slot->mutex);
        // After prepare(), take(), prepare() two makings can be queued: the first fills the slot,
        // the second finds `wanted` false and makes nothing.
        if (slot->wanted && !slot->file) {
            slot->file = PartialFile::create(folder);
        }
        slot->wanted = false;
    });
}

std::unique_ptr<PartialFile> SparePartialFile::take() {
    const std::lock_guard lock(slot_->mutex);
    slot_->wanted = false;
    return std::move(slot_->file);
}

void SparePartialFile::drop() {
    take().reset();
}

} // namespace tavrin::link
