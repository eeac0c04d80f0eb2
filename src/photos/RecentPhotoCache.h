#pragma once

#include "PhotoAssets.h"
#include "RecentPhotoDisk.h"
#include "RecentPhotos.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/Scheduler.h"
#include "platform/runtime/SerialExecutor.h"

#include <QHash>
#include <QImage>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tavrin::photos {

// The working set of thumbnails of the newest assets behind the published RecentPhotos: which assets
// are candidates, which thumbnails are still current, their encoding off the main thread and the
// debounced save to disk. Main thread only.
class RecentPhotoCache {
public:
    static constexpr int defaultCapacity = 27;
    // Thumbnails are encoded with this long side at least.
    static constexpr int minimumPixels = 660;
    static constexpr double saveDelay = 0.18;

    struct Hooks {
        // Whether the library is fully readable now (the cache is kept only then).
        std::function<bool()> fullAccess;
        // How many assets the published list holds.
        std::function<int()> assetCount;
        // Publishes a new value of `recent`.
        std::function<void(RecentPhotos)> publish;
    };

    RecentPhotoCache(RecentPhotoDisk& disk, Scheduler& scheduler, Hooks hooks);

    // Fills the working set from what was read of the file (the published value).
    void restore(const RecentPhotos& recent);
    // Forgets everything, as on a change of access; the pending save is dropped.
    void reset();

    int capacity() const { return capacity_; }
    void setCapacity(int capacity) { capacity_ = std::max(capacity, 0); }

    // The newest `capacity` assets of `assets` become the candidates; stale thumbnails are dropped.
    void updateCandidates(const PhotoAssets& assets);

    std::optional<QImage> cachedThumbnail(const photostore::Asset& asset, int pixels) const;
    bool needsThumbnail(const photostore::Asset& asset, int pixels) const;
    // Encodes and keeps `image` when it is needed; returns at once.
    void cacheThumbnail(QImage image, const photostore::Asset& asset, int pixels);

    // The encoded form of a thumbnail: scaled down to the target, PNG with alpha, JPEG otherwise.
    static QByteArray encode(const QImage& image, int pixels);

private:
    using Candidate = std::pair<QString, std::optional<QDateTime>>;
    static Candidate candidateOf(const photostore::Asset& asset);
    bool isCandidate(const Candidate& candidate) const;
    void saveSoon();
    void save();

    RecentPhotoDisk& disk_;
    Scheduler& scheduler_;
    Hooks hooks_;
    RecentPhotos published_;
    int capacity_ = defaultCapacity;
    std::vector<Candidate> newest_;
    QHash<QString, RecentPhoto> thumbnails_;
    std::set<Candidate> encoding_;
    ScheduledWork pendingSave_;
    Lifetime lifetime_;
    SerialExecutor encoder_{"recent-encoding"};
};

} // namespace tavrin::photos
