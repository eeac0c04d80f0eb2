#pragma once

#include "FileGridLayout.h"
#include "cards/PhotoLanding.h"
#include "files/TavrinFileEntry.h"
#include "link/transfer/PreviewArrival.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/KeyedTask.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/Log.h"
#include "surface/SurfaceModel.h"

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSet>
#include <QUuid>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tavrin::filestab {

// The grid's identity of a received file.
files::TavrinFileEntry::ID receivedFileID(const link::PreviewArrival& arrival);

// What a landing reads of the grid: the shown entries, where their icons are laid out, their thumbnails.
struct LandingGrid {
    std::function<const std::vector<files::TavrinFileEntry>&()> entries;
    std::function<std::optional<QRectF>(const files::TavrinFileEntry::ID&)> iconFrame;
    // None without a thumbnail; a null image for a thumbnail without a picture.
    std::function<std::optional<QImage>(const files::TavrinFileEntry&)> thumbnail;
    std::function<QImage(const files::TavrinFileEntry&)> symbolImage;
    // An animated insertion into the grid runs.
    std::function<bool()> reflowing;
};

// Where each card of `arrivals` lands: on its file's laid-out icon, else on the spot the grid's offsets
// give from the first laid-out entry; none when neither is known.
std::map<QUuid, QRectF> arrivalFrames(const std::vector<link::PreviewArrival>& arrivals, const FileGridLayout& layout,
                                      const LandingGrid& grid);

// Received files flying from their edge into their cells: one run per batch (the leading arrivals with
// the same start and edge). A run hides the files' cells, reads the list again, waits briefly for the
// cells and thumbnails, lands every card at once, shows the cells as the cards fade, and reports the
// batch as landed. It runs only while the tab is active; a new first arrival or the tab leaving cancels
// it. A run that ends without landing (cancelled, or with nothing to land) leaves no cell hidden.
// Media-clock seconds. Main thread.
class FileLandings {
public:
    static constexpr double kDuration = 0.52;
    static constexpr double kReducedDuration = 0.18;
    static constexpr double kFrame = 1.0 / 60;
    static constexpr double kSettle = 0.12;    // after the first card's start
    static constexpr double kGridWait = 0.6;   // at most, polling
    static constexpr double kPollInterval = 0.016;
    static constexpr double kFade = 0.12;

    struct Services {
        Scheduler& scheduler;
        LandingGrid grid;
        std::function<FileGridLayout()> layout;
        // The workspace's arrivals for the Files tab, in its order.
        std::function<const std::vector<link::PreviewArrival>&()> arrivals;
        std::function<surface::TavrinControls(link::TavrinFilePreview::Edge)> controls;
        std::function<Task<>(CancellationToken)> refresh;
        std::function<void()> scrollToLatest;
        std::function<bool()> reduceMotion;
        // The workspace removes these arrivals.
        std::function<void(const std::vector<QUuid>&)> landed;
    };

    explicit FileLandings(Services services);

    // The arrivals or the tab's activity changed. Arrivals without a file are reported landed on the
    // next turn, whether or not the tab is active.
    void follow(bool tabActive);

    // The arrivals that carry a file.
    std::vector<link::PreviewArrival> fileArrivals() const;
    const std::map<QUuid, cards::PhotoLanding>& landings() const { return landings_; }
    const std::set<QUuid>& completed() const { return completed_; }
    bool conceals(const files::TavrinFileEntry::ID& id) const { return concealed_.contains(id); }
    const QSet<files::TavrinFileEntry::ID>& concealed() const { return concealed_; }

    // One landing run; public for the tests, which drive it without the keyed task.
    Task<> land(CancellationToken token);

    // Told after every change of what the tab shows.
    std::function<void()> onChanged;

private:
    void changed() const {
        if (onChanged) {
            onChanged();
        }
    }

    bool gridReady() const;
    Task<> sleepUntil(double time, CancellationToken token);
    void clear();
    double now() const { return services_.scheduler.clock().mediaTime(); }

    Services services_;
    Logger log_{"local.tavrin-vask", "Files"};
    std::map<QUuid, cards::PhotoLanding> landings_;
    std::set<QUuid> completed_;
    QSet<files::TavrinFileEntry::ID> concealed_;
    Lifetime lifetime_;
    ScheduledWork reportFileless_;
    // Last: destroying it cancels a run, which then only unwinds.
    KeyedTask<std::optional<QUuid>> task_;
};

} // namespace tavrin::filestab
