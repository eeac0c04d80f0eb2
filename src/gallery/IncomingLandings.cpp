/*
 * Lands newly arrived photos on their grid tiles, one batch at a time. follow() takes the current
 * gallery rectangle and arrival list and keys a task by the first arrival; landPreviews() then
 * waits until tiles can be measured, publishes a landing per arrival, starts the fade and reports
 * how many landed. Bitmaps recorded meanwhile fill tiles that have no picture of their own yet.
 * The arrival list can change at every suspension, so the coroutine works on copies and checks
 * after waiting that its first arrival still leads.
 */
#include "IncomingLandings.h"

#include <algorithm>
#include <cmath>

namespace tavrin::gallery {

namespace {

using link::PreviewArrival;
using Edge = link::TavrinFilePreview::Edge;

// Limited access counts too, since a photo not listed yet may still appear in the library; waits()
// gives up on unlisted photos at once otherwise.
bool interactive(photostore::AuthorizationStatus status) {
    return status == photostore::AuthorizationStatus::Authorized || status == photostore::AuthorizationStatus::Limited;
}

// The tavrin's receipt of one batch: opened when the batch starts, closed however it ends.
class Receipt {
public:
    Receipt(surface::TavrinControls controls, std::optional<QUuid> id) : controls_(std::move(controls)), id_(id) {}
    // Does nothing when no arrival was begun. It may be called again with a later time, as the
    // normal path does: first with the expected end, then with the actual one.
    void land(double at) const {
        if (id_ && controls_.landArrival) {
            controls_.landArrival(*id_, at);
        }
    }

private:
    surface::TavrinControls controls_;
    std::optional<QUuid> id_;
};

} // namespace

// The task takes its scheduler from the parts_ member, as the parameter has been moved from by
// then.
IncomingLandings::IncomingLandings(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)), alive_(std::make_shared<bool>(true)),
      task_(parts_.scheduler, [this](std::optional<QUuid> first, CancellationToken token) {
          return landPreviews(first, std::move(token));
      }) {}

// The coroutine holds its own share of this flag, so it can tell after a cancellation that the
// object is gone.
IncomingLandings::~IncomingLandings() { *alive_ = false; }

void IncomingLandings::follow(bool tabActive, const QRectF& gallery) {
    gallery_ = gallery;
    const auto& arrivals = parts_.arrivals();
    std::vector<QUuid> ids;
    for (const PreviewArrival& arrival : arrivals) {
        ids.push_back(arrival.preview.id);
    }
    if (ids != arrivalIDs_) {
        arrivalIDs_ = ids;
        // An empty list prunes nothing; leftovers go with the next list that has arrivals, or
        // through clear().
        if (!ids.empty()) {
            // A new list: what an earlier batch left for arrivals no longer listed is of no use now. A
            // landing still running keeps its records, or its cards would jump back to the edge when a
            // later photo is announced.
            const QSet<QUuid> current(ids.begin(), ids.end());
            for (auto it = pictures_.begin(); it != pictures_.end();) {
                it = current.contains(it.key()) ? std::next(it) : pictures_.erase(it);
            }
            QHash<QUuid, cards::PhotoLanding> kept = landings_;
            kept.removeIf([&current](const auto& entry) { return !current.contains(entry.key()); });
            if (kept.size() != landings_.size()) {
                setLandings(std::move(kept));
            }
        }
    }
    // An inactive tab or an empty list gives no key, and landPreviews() returns at once without
    // one.
    std::optional<QUuid> key;
    if (tabActive && !arrivals.empty()) {
        key = arrivals.front().preview.id;
    }
    task_.update(key);
}

void IncomingLandings::recordIncomingBitmap(const QUuid& id, const QImage& image) {
    // The limit triggers a sweep rather than capping the table: pictures of listed or dragged
    // photos survive it, so the count can go past the limit while all are in use.
    if (std::size_t(pictures_.size()) >= kPictureLimit) {
        QSet<QUuid> used = parts_.draggedIDs ? parts_.draggedIDs() : QSet<QUuid>();
        for (const PreviewArrival& arrival : parts_.arrivals()) {
            used.insert(arrival.preview.id);
        }
        for (auto it = pictures_.begin(); it != pictures_.end();) {
            it = used.contains(it.key()) ? std::next(it) : pictures_.erase(it);
        }
    }
    pictures_.insert(id, image);
}

void IncomingLandings::clear() {
    pictures_.clear();
    if (!landings_.isEmpty()) {
        setLandings({});
    }
}

void IncomingLandings::setLandings(QHash<QUuid, cards::PhotoLanding> landings) {
    landings_ = std::move(landings);
    Q_EMIT landingsChanged();
}

// Arrivals appended behind the first do not disturb a running batch; only a change of the leader
// does.
bool IncomingLandings::stillLeads(const QUuid& first) const {
    const auto& arrivals = parts_.arrivals();
    return !arrivals.empty() && arrivals.front().preview.id == first;
}

// An arrival whose tile cannot be placed is simply absent from the result, which waits() and the
// landing step both read as having no frame. Photos to be revealed use their settled frame, the
// others their frame within the visible area.
QHash<QUuid, QRectF> IncomingLandings::measure(const std::vector<PreviewArrival>& batch, const QRectF& visible) const {
    QHash<QUuid, QRectF> frames;
    for (const PreviewArrival& arrival : batch) {
        if (!arrival.assetID) {
            continue;
        }
        const std::optional<QRectF> frame = arrival.revealsPhotoInGrid ? parts_.tiles.settledFrame(*arrival.assetID)
                                                                        : parts_.tiles.frame(*arrival.assetID, visible);
        if (frame) {
            frames.insert(arrival.preview.id, *frame);
        }
    }
    return frames;
}

// One unready arrival holds the whole batch. The missing frame of a listed photo has no deadline
// here; the caller's loop supplies it.
bool IncomingLandings::waits(const std::vector<PreviewArrival>& batch, const QHash<QUuid, QRectF>& frames,
                             double startsAt) const {
    const double now = parts_.scheduler.clock().mediaTime();
    const bool ready = parts_.initialFrameReady();
    for (const PreviewArrival& arrival : batch) {
        if (!arrival.assetID) {
            continue;
        }
        const QString& asset = *arrival.assetID;
        if (!arrival.revealsPhotoInGrid) {
            if (!ready) {
                return true;
            }
        } else if (parts_.library.lists(asset)) {
            if (!ready || !frames.contains(arrival.preview.id)) {
                return true;
            }
            const bool pictured = pictures_.contains(arrival.preview.id) || !parts_.tiles.image(asset).isNull();
            // A picture is worth a shorter wait than a frame: once this time is over, the photo
            // lands without one.
            if (!pictured && now < startsAt + kFirstPass + kPictureWait) {
                return true;
            }
        } else if (interactive(parts_.library.authorization()) && now < startsAt + kFirstPass + kLongestWait) {
            return true;
        }
    }
    return false;
}

Task<> IncomingLandings::landPreviews(std::optional<QUuid> first, CancellationToken token) {
    const auto& listed = parts_.arrivals();
    if (!first || !stillLeads(*first)) {
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    Scheduler& scheduler = parts_.scheduler;
    // Copied, because the list may change while the coroutine is suspended.
    const PreviewArrival lead = listed.front();
    const surface::TavrinControls controls = parts_.controls(lead.edge);
    std::optional<QUuid> arrivalID;
    // Without a begun arrival the receipt has no id, and its calls have no effect.
    if (!(lead.edge == Edge::Right && lead.localArtworkPath) && controls.beginArrival) {
        arrivalID = controls.beginArrival(lead.startsAt);
    }
    const Receipt receipt(controls, arrivalID);

    std::vector<PreviewArrival> batch;
    // Takes the leading run with the same start and edge: starts of 10, 10 and 12.5 at one edge
    // make a batch of two, and the third waits for a later run.
    for (const PreviewArrival& arrival : parts_.arrivals()) {
        if (arrival.startsAt != lead.startsAt || arrival.edge != lead.edge) {
            break;
        }
        batch.push_back(arrival);
    }
    const GridInsets insets = parts_.gridInsets();

    QSet<QString> revealing;
    for (const PreviewArrival& arrival : batch) {
        if (arrival.revealsPhotoInGrid && arrival.assetID) {
            revealing.insert(*arrival.assetID);
        }
    }
    // Resolving runs detached with a cancellation source of its own, so each way out of the batch
    // has to cancel it explicitly.
    CancellationSource resolving;
    detach(parts_.library.resolveArrivals(revealing, resolving.token()));

    // Whatever ends the batch early closes the receipt and leaves the list and the landings alone.
    const auto abort = [&] {
        resolving.cancel();
        receipt.land(scheduler.clock().mediaTime());
    };
    const auto stillCurrent = [&] { return !token.isCancelled() && stillLeads(*first); };

    QHash<QUuid, QRectF> frames;
    try {
        // Counted from the arrival's start, not from now, so a task that begins late sleeps less
        // or not at all.
        const double firstPass = lead.startsAt + kFirstPass - scheduler.clock().mediaTime();
        if (firstPass > 0) {
            co_await sleepFor(scheduler, firstPass, token);
        }
        for (;;) {
            // Rebuilt on each pass, since follow() may have stored a new gallery rectangle during
            // the sleep; the insets stay as first read.
            const QRectF visible(gallery_.left(), gallery_.top() + insets.top, gallery_.width(),
                                 gallery_.height() - insets.top - insets.bottom);
            frames = measure(batch, visible);
            // The tiles are measured before the deadline is tested, so even a late batch gets one
            // measurement. After the deadline it lands with whatever frames it has.
            if (!waits(batch, frames, lead.startsAt) ||
                scheduler.clock().mediaTime() >= lead.startsAt + kFirstPass + kLongestWait) {
                break;
            }
            co_await sleepFor(scheduler, kPassInterval, token);
        }
        if (!stillCurrent()) {
            abort();
            co_return;
        }
        const double now = scheduler.clock().mediaTime();
        const double duration = parts_.reduceMotion() ? kReducedDuration : kDuration;
        QHash<QUuid, cards::PhotoLanding> landings;
        for (const PreviewArrival& arrival : batch) {
            cards::PhotoLanding landing{std::nullopt, {}, now, duration, std::nullopt};
            const auto found = frames.constFind(arrival.preview.id);
            if (found != frames.cend()) {
                const QRectF f = *found;
                const auto picture = pictures_.constFind(arrival.preview.id);
                // Only tiles that touch the gallery are given the recorded bitmap.
                if (f.intersects(gallery_) && picture != pictures_.cend()) {
                    parts_.tiles.fillImage(*picture, *arrival.assetID);
                }
                // Read after the fill above, so a bitmap just handed to the tile can be picked up
                // here.
                landing.tileImage = parts_.tiles.image(*arrival.assetID);
                // Never more than two tile heights above the gallery nor one below it.
                const double top =
                    std::min(std::max(f.top(), gallery_.top() - 2 * f.height()), gallery_.bottom() + f.height());
                // Limits how far a card flies: with a gallery from 0 to 800 and a tile 100 high, a
                // top of -500 becomes -200 and one of 1500 becomes 900.
                landing.frame = f.translated(0, top - f.top());
                log_.info("landing photo {} into {} {} {} {}", *arrival.assetID, int(std::lround(landing.frame->x())),
                          int(std::lround(landing.frame->y())), int(std::lround(landing.frame->width())),
                          int(std::lround(landing.frame->height())));
            } else if (arrival.assetID) {
                landing.tileImage = parts_.tiles.image(*arrival.assetID);
            }
            landings.insert(arrival.preview.id, landing);
        }
        setLandings(std::move(landings));
        // Announces the end of the movement ahead of time, as the cards have only just started.
        receipt.land(now + duration);
        co_await sleepFor(scheduler, duration + 1.0 / 60, token);
        if (!stillCurrent()) {
            abort();
            co_return;
        }
        if (!parts_.reduceMotion() && !frames.isEmpty()) {
            const double fadeAt = scheduler.clock().mediaTime() + 1.0 / 60;
            for (auto it = frames.cbegin(); it != frames.cend(); ++it) {
                // Looked up again because follow() or clear() may have dropped landings during the
                // sleep. The records are changed in place, so the signal is sent by hand below.
                if (auto landing = landings_.find(it.key()); landing != landings_.end()) {
                    landing->fadeStartsAt = fadeAt;
                }
            }
            Q_EMIT landingsChanged();
            co_await sleepFor(scheduler, kFadeHold, token);
        }
        if (!stillCurrent()) {
            abort();
            co_return;
        }
    } catch (const CancellationError&) {
        // If the object was destroyed, its members must not be touched, so the error just passes
        // on.
        if (*alive) {
            abort();
        }
        throw;
    }
    // The list may have become shorter behind its leader, so no more arrivals are reported than it
    // still holds. Nothing suspends from here on, and the batch finishes without another check.
    const std::size_t count = std::min(batch.size(), parts_.arrivals().size());
    for (const PreviewArrival& arrival : batch) {
        pictures_.remove(arrival.preview.id);
    }
    resolving.cancel();
    receipt.land(scheduler.clock().mediaTime());
    setLandings({});
    log_.info("landed {} photos", count);
    // Called last, after the landings are cleared and with the count already taken, so whatever
    // the callback does to the list cannot affect this batch.
    parts_.landed(count);
}

} // namespace tavrin::gallery
