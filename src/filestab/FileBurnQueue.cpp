/*
 * Keeps burned files in a single waiting batch until its timer hands them to the trash service.
 * queue() replaces the batch and restarts both timers, restore() drops it, and commit() moves its
 * ids into `trashing_` before starting trash(), which clears them when the service answers. A
 * fresh id for each batch turns a late timer or an old Unburn into a no-op.
 */
#include "FileBurnQueue.h"

#include <algorithm>
#include <cmath>

namespace tavrin::filestab {

using files::TavrinFileEntry;

QSet<TavrinFileEntry::ID> FileBurnQueue::PendingTrash::ids() const {
    QSet<TavrinFileEntry::ID> result;
    for (const auto& file : files) {
        result.insert(file.id);
    }
    return result;
}

FileBurnQueue::FileBurnQueue(Services services) : services_(std::move(services)) {}

void FileBurnQueue::queue(std::vector<TavrinFileEntry> files) {
    const double time = now();
    // A batch whose deadline passed while its timer has not fired yet is trashed first, alone.
    if (pending_ && time >= pending_->deadline()) {
        commit(pending_->id);
    }
    commitTimer_.cancel();
    revealTimer_.cancel();
    PendingTrash batch;
    batch.id = QUuid::createUuid();
    if (pending_) {
        batch.files = pending_->files;
    }
    batch.files.insert(batch.files.end(), files.begin(), files.end());
    // Queued at 100 s, the plume starts at 100.3, Unburn shows at 100.64 and the deadline is
    // 105.64; with reduce motion the last two are 100.3 and 105.3.
    batch.cue = {time + kCueDelay, services_.reduceMotion && services_.reduceMotion()};
    pending_ = batch;
    const QUuid id = batch.id;
    commitTimer_ = services_.scheduler.after(std::max(batch.deadline() - time, 0.0), [this, id] { commit(id); });
    revealTimer_ = services_.scheduler.after(std::max(batch.revealsAt() - time, 0.0), [this, id] {
        if (pending_ && pending_->id == id) {
            revealed_ = id;
            changed();
        }
    });
    changed();
}

bool FileBurnQueue::restore(const QUuid& batch) {
    if (!pending_ || pending_->id != batch || now() >= pending_->deadline()) {
        return false;
    }
    commitTimer_.cancel();
    revealTimer_.cancel();
    pending_.reset();
    changed();
    return true;
}

bool FileBurnQueue::hides(const TavrinFileEntry::ID& id) const {
    if (trashing_.contains(id)) {
        return true;
    }
    return pending_ && std::any_of(pending_->files.begin(), pending_->files.end(),
                                   [&id](const TavrinFileEntry& file) { return file.id == id; });
}

FileBurnQueue::Countdown FileBurnQueue::countdown(double now) const {
    if (!pending_) {
        return {};
    }
    const double remaining = std::max(pending_->deadline() - now, 0.0);
    // With 4.2 s left this gives progress 0.84 and 5 seconds; before the reveal more than the
    // window remains, hence the cap at 1.
    return {std::min(remaining / kWindow, 1.0), int(std::ceil(remaining)), remaining > 0};
}

void FileBurnQueue::commit(const QUuid& batch) {
    if (!pending_ || pending_->id != batch) {
        return;
    }
    // `batch` may refer to the id inside `pending_`, so it must not be read after the reset.
    PendingTrash committed = std::move(*pending_);
    pending_.reset();
    commitTimer_.cancel();
    revealTimer_.cancel();
    // Done before changed(), so hides() stays true for these files as they pass from waiting to
    // trashing.
    trashing_.unite(committed.ids());
    changed();
    detach(trash(std::move(committed)));
}

Task<> FileBurnQueue::trash(PendingTrash batch) {
    // The queue may be destroyed during the await, so no member is touched afterwards until this
    // has been checked.
    const auto alive = lifetime_.watch();
    const files::FileBurner::Result result = co_await services_.trash(batch.files);
    if (!alive.alive()) {
        co_return;
    }
    // Reported while the ids are still in `trashing_`, so moved files stay hidden until the tab
    // has been told.
    if (!result.removed.isEmpty() && services_.removed) {
        services_.removed(result.removed);
    }
    // Several commits may run at once; each clears only its own files.
    for (const auto& id : batch.ids()) {
        trashing_.remove(id);
    }
    if (!result.errors.isEmpty() && services_.issue) {
        services_.issue(result.errors.join(QLatin1Char('\n')));
    }
    changed();
}

} // namespace tavrin::filestab
