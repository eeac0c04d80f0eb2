#pragma once

#include "files/FileBurner.h"
#include "files/TavrinFileEntry.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/Scheduler.h"
#include "surface/ui/RecoveryPlume.h"

#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

namespace tavrin::filestab {

// Burned files in their five-second undo window, then their move to the trash. A burn inside the window
// joins the waiting batch and starts the window again; Unburn before the deadline brings the whole batch
// back; nothing is trashed before the window ends. Burned files leave the grid at once: the tab hides
// every file that waits or is being trashed. Times are media-clock seconds. Main thread.
class FileBurnQueue {
public:
    static constexpr double kWindow = 5.0;
    // The plume starts this long after a drop is accepted (the cards' fall, then a pause)...
    static constexpr double kCueDelay = 0.22 + 0.08;
    // ... and Unburn comes up this long after the plume (not with reduce motion).
    static constexpr double kRevealDelay = 0.34;

    struct PendingTrash {
        QUuid id; // new whenever the batch is queued or grows
        std::vector<files::TavrinFileEntry> files; // in burn order
        surface::TavrinRecoveryCue cue;

        double revealsAt() const { return cue.startedAt + (cue.reduceMotion ? 0 : kRevealDelay); }
        double deadline() const { return revealsAt() + kWindow; }
        QSet<files::TavrinFileEntry::ID> ids() const;
    };

    // What the Unburn control shows at a media time.
    struct Countdown {
        double progress = 0; // 1 when it comes up, 0 at the deadline
        int seconds = 0;     // whole seconds left, rounded up
        bool tappable = false;
    };

    struct Services {
        Scheduler& scheduler;
        // Moves the files to the trash; never fails (FileBurner::Result).
        std::function<Task<files::FileBurner::Result>(std::vector<files::TavrinFileEntry>)> trash;
        std::function<bool()> reduceMotion;
        // Files that were moved: the tab removes them from its list.
        std::function<void(const QSet<files::TavrinFileEntry::ID>&)> removed;
        // The lines of the files that stayed, joined by line feeds.
        std::function<void(const QString&)> issue;
    };

    explicit FileBurnQueue(Services services);

    // Puts a dropped lift's files (lead first, then its stack) into the window.
    void queue(std::vector<files::TavrinFileEntry> files);
    // Unburn: only for the waiting batch and strictly before its deadline.
    bool restore(const QUuid& batch);

    const std::optional<PendingTrash>& pending() const { return pending_; }
    // The waiting batch's Unburn control has come up.
    bool unburnShown() const { return pending_ && revealed_ == pending_->id; }
    // Files whose trash call runs.
    const QSet<files::TavrinFileEntry::ID>& trashing() const { return trashing_; }
    // Whether the tab must hide this file.
    bool hides(const files::TavrinFileEntry::ID& id) const;
    Countdown countdown(double now) const;

    // Told after every change of what the tab shows.
    std::function<void()> onChanged;

private:
    void changed() const {
        if (onChanged) {
            onChanged();
        }
    }

    void commit(const QUuid& batch);
    Task<> trash(PendingTrash batch);
    double now() const { return services_.scheduler.clock().mediaTime(); }

    Services services_;
    std::optional<PendingTrash> pending_;
    std::optional<QUuid> revealed_;
    QSet<files::TavrinFileEntry::ID> trashing_;
    ScheduledWork commitTimer_;
    ScheduledWork revealTimer_;
    Lifetime lifetime_;
};

} // namespace tavrin::filestab
