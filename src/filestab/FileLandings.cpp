/*
 * Lands received files in the grid as a timed sequence. follow() picks the key of the keyed task,
 * and the task runs land(), which hides the cells, refreshes the list, waits for the layout,
 * publishes the landings and at last reports them. concealed_ and landings_ are what the tab
 * draws, and each change of them is followed by changed(). completed_ keeps a batch that has
 * already landed from flying again while its arrivals are still listed.
 */
#include "FileLandings.h"

#include <QFileInfo>
#include <algorithm>

namespace tavrin::filestab {

using files::TavrinFileEntry;
using link::PreviewArrival;

TavrinFileEntry::ID receivedFileID(const PreviewArrival& arrival) {
    return TavrinFileEntry::ID::document(arrival.filePath.value_or(QString()));
}

namespace {

const TavrinFileEntry* findEntry(const std::vector<TavrinFileEntry>& entries, const TavrinFileEntry::ID& id,
                                 std::size_t* index = nullptr) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&id](const TavrinFileEntry& entry) { return entry.id == id; });
    if (found == entries.end()) {
        return nullptr;
    }
    if (index) {
        *index = std::size_t(found - entries.begin());
    }
    return &*found;
}

} // namespace

std::map<QUuid, QRectF> arrivalFrames(const std::vector<PreviewArrival>& arrivals, const FileGridLayout& layout,
                                      const LandingGrid& grid) {
    const auto& entries = grid.entries();
    std::optional<std::pair<std::size_t, QRectF>> anchor;
    // The first entry with a laid-out icon serves as anchor. Any laid-out entry would do, since
    // only the distance between two slots is used.
    for (std::size_t i = 0; i < entries.size() && !anchor; ++i) {
        if (auto frame = grid.iconFrame(entries[i].id)) {
            anchor.emplace(i, *frame);
        }
    }
    std::map<QUuid, QRectF> frames;
    for (const PreviewArrival& arrival : arrivals) {
        if (!arrival.filePath) {
            continue;
        }
        const TavrinFileEntry::ID id = receivedFileID(arrival);
        if (auto frame = grid.iconFrame(id)) {
            frames[arrival.preview.id] = *frame;
            continue;
        }
        std::size_t index = 0;
        const TavrinFileEntry* entry = findEntry(entries, id, &index);
        if (!anchor || !entry) {
            continue;
        }
        // From an anchor in row 2, column 0 to an entry in row 3, column 1 this is one column step
        // right and one row step down. It links the centres, so icons of different shape still
        // line up.
        const QSizeF offset = layout.offset(anchor->first, index, entries.size());
        const auto thumbnail = grid.thumbnail(*entry);
        const QSizeF size = layout.iconSize(thumbnail && !thumbnail->isNull() ? QSizeF(thumbnail->size()) : QSizeF());
        const QPointF center = anchor->second.center() + QPointF(offset.width(), offset.height());
        frames[arrival.preview.id] = QRectF(center - QPointF(size.width() / 2, size.height() / 2), size);
    }
    return frames;
}

FileLandings::FileLandings(Services services)
    : services_(std::move(services)),
      task_(services_.scheduler, [this](std::optional<QUuid> key, CancellationToken token) -> Task<> {
          if (key) {
              co_await land(std::move(token));
          }
      }) {}

void FileLandings::follow(bool tabActive) {
    // An arrival without a file has no cell to land in and no card of its own: it counts as landed on
    // the next turn (not inside the change that told it), or the workspace would hold it, and the tabs
    // with it, for good.
    const auto& all = services_.arrivals();
    if (std::any_of(all.begin(), all.end(), [](const PreviewArrival& arrival) { return !arrival.filePath; })) {
        reportFileless_ = services_.scheduler.after(0, [this] {
            // The arrivals are read again here because the list may have changed since the turn
            // was scheduled.
            std::vector<QUuid> ids;
            for (const PreviewArrival& arrival : services_.arrivals()) {
                if (!arrival.filePath) {
                    ids.push_back(arrival.preview.id);
                }
            }
            if (!ids.empty()) {
                services_.landed(ids);
            }
        });
    }
    const auto arrivals = fileArrivals();
    // The key is the front arrival's id, so arrivals that join behind it do not change it.
    task_.update(tabActive && !arrivals.empty() ? std::optional(arrivals.front().preview.id) : std::nullopt);
}

std::vector<PreviewArrival> FileLandings::fileArrivals() const {
    std::vector<PreviewArrival> result;
    for (const PreviewArrival& arrival : services_.arrivals()) {
        if (arrival.filePath) {
            result.push_back(arrival);
        }
    }
    return result;
}

// Ready means that no insertion runs, at least one hidden file is laid out, and each laid-out one
// has its thumbnail answer, where a null image counts. Hidden files without a frame do not hold it
// back; land() limits the wait with its deadline.
bool FileLandings::gridReady() const {
    if (services_.grid.reflowing()) {
        return false;
    }
    const auto& entries = services_.grid.entries();
    bool anyLaidOut = false;
    for (const auto& id : concealed_) {
        if (!services_.grid.iconFrame(id)) {
            continue;
        }
        anyLaidOut = true;
        const TavrinFileEntry* entry = findEntry(entries, id);
        if (!entry || !services_.grid.thumbnail(*entry)) {
            return false;
        }
    }
    return anyLaidOut;
}

Task<> FileLandings::sleepUntil(double time, CancellationToken token) {
    const double delay = time - now();
    if (delay > 0) {
        co_await sleepFor(services_.scheduler, delay, std::move(token));
    }
}

void FileLandings::clear() {
    if (concealed_.isEmpty() && landings_.empty()) {
        return;
    }
    concealed_.clear();
    landings_.clear();
    changed();
}

Task<> FileLandings::land(CancellationToken token) {
    // The watch is taken before the first suspension, because the handler at the end must learn
    // whether this object still exists before it touches a member.
    const auto alive = lifetime_.watch();
    // A copy, as the workspace's list can change while the run is suspended.
    const std::vector<PreviewArrival> arrivals = fileArrivals();
    if (arrivals.empty()) {
        // Cells an earlier run hid would otherwise stay hidden until a later landing.
        clear();
        co_return;
    }
    const PreviewArrival first = arrivals.front();
    std::vector<PreviewArrival> pending;
    for (const PreviewArrival& arrival : arrivals) {
        // The batch ends at the first arrival that differs, even if a later one matches again.
        // Completed arrivals are skipped without ending it.
        if (arrival.startsAt != first.startsAt || arrival.edge != first.edge) {
            break;
        }
        if (!completed_.contains(arrival.preview.id)) {
            pending.push_back(arrival);
        }
    }
    // An id is forgotten once its arrival has left the list, which keeps the set from growing.
    std::erase_if(completed_, [&arrivals](const QUuid& id) {
        return std::none_of(arrivals.begin(), arrivals.end(),
                            [&id](const PreviewArrival& arrival) { return arrival.preview.id == id; });
    });
    // The set is rebuilt from nothing, so cells hidden by an earlier run show again unless this
    // run needs them. changed() comes before the empty check to publish that.
    concealed_.clear();
    for (const PreviewArrival& arrival : pending) {
        concealed_.insert(receivedFileID(arrival));
    }
    landings_.clear();
    changed();
    if (pending.empty()) {
        co_return;
    }

    const surface::TavrinControls controls = services_.controls(first.edge);
    std::optional<QUuid> playback;
    // playback stays empty for a right-edge arrival with local artwork, and the landArrival calls
    // below are then skipped.
    if (!(first.edge == link::TavrinFilePreview::Edge::Right && first.localArtworkPath) && controls.beginArrival) {
        playback = controls.beginArrival(first.startsAt);
    }
    try {
        // The cells were concealed before this call, so a file that the refresh adds is hidden
        // from its first appearance.
        auto refreshing = services_.refresh(token);
        co_await std::move(refreshing);
        token.checkCancellation();
        services_.scrollToLatest();
        const bool reduceMotion = services_.reduceMotion && services_.reduceMotion();
        co_await sleepUntil(first.startsAt + kSettle, token);

        const double firstCheck = now();
        // The wait counts from the later of the settle time and now. With a start at 10.0, a first
        // check at 10.12 gives 10.72, and a slow refresh that ends at 10.5 gives 11.1.
        const double deadline = std::max(firstCheck, first.startsAt + kSettle) + kGridWait;
        for (;;) {
            const double check = now();
            // Passing the deadline does not give up: the cards land with whatever frames and
            // pictures are known by then.
            if (check >= deadline || gridReady()) {
                break;
            }
            co_await sleepUntil(check + kPollInterval, token);
        }

        const double landingStart = now();
        const double duration = reduceMotion ? kReducedDuration : kDuration;
        const auto frames = arrivalFrames(pending, services_.layout(), services_.grid);
        const auto& entries = services_.grid.entries();
        for (const PreviewArrival& arrival : pending) {
            cards::PhotoLanding landing;
            if (const TavrinFileEntry* entry = findEntry(entries, receivedFileID(arrival))) {
                const auto thumbnail = services_.grid.thumbnail(*entry);
                landing.tileImage =
                    thumbnail && !thumbnail->isNull() ? *thumbnail : services_.grid.symbolImage(*entry);
            }
            // An arrival without a frame still gets a landing, with its frame left empty; the fade
            // below passes over it.
            if (const auto frame = frames.find(arrival.preview.id); frame != frames.end()) {
                landing.frame = frame->second;
                const QRect target = frame->second.toRect();
                log_.info("landing file {} into {} {} {} {}", QFileInfo(*arrival.filePath).fileName(), target.x(),
                          target.y(), target.width(), target.height());
            }
            landing.startsAt = landingStart;
            landing.duration = duration;
            landings_[arrival.preview.id] = landing;
        }
        changed();
        if (playback && controls.landArrival) {
            controls.landArrival(*playback, landingStart + duration);
        }

        co_await sleepFor(services_.scheduler, duration + kFrame, token);
        // The cells show first and the cards begin to fade a frame later. In the other order there
        // would be a moment with neither at full strength.
        concealed_.clear();
        for (auto& [id, landing] : landings_) {
            if (landing.frame) {
                landing.fadeStartsAt = now() + kFrame;
            }
        }
        changed();

        // The fade started one frame from now, so the wait adds two frames to it: 0.12 + 0.033,
        // about 0.153 seconds.
        co_await sleepFor(services_.scheduler, kFade + 2 * kFrame, token);
        std::vector<QUuid> ids;
        for (const PreviewArrival& arrival : pending) {
            // The ids are recorded before landed() is called, so a run started while the arrivals
            // are still listed skips them.
            completed_.insert(arrival.preview.id);
            ids.push_back(arrival.preview.id);
        }
        landings_.clear();
        changed();
        services_.landed(ids);
        if (playback && controls.landArrival) {
            controls.landArrival(*playback, now());
        }
    } catch (const CancellationError&) {
        // With the object gone, no member may be touched, not even to end the playback.
        if (!alive.alive()) {
            co_return;
        }
        if (playback && controls.landArrival) {
            controls.landArrival(*playback, now());
        }
        clear();
    }
}

} // namespace tavrin::filestab
