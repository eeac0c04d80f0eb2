#pragma once

#include "GridThumbnailLoader.h"
#include "platform/runtime/Scheduler.h"

#include <QSet>

namespace tavrin::gallery {

// A loader that has no pictures to give: every request is answered "unavailable" on the next turn, so
// the grid draws the recent cache's pictures and empty tiles, and never waits for a first frame. It
// stands where no thumbnail loader is given.
class NoGridThumbnails final : public GridThumbnailLoader {
public:
    explicit NoGridThumbnails(Scheduler& scheduler) : scheduler_(scheduler) {}

    void setCallbacks(Callbacks callbacks) override { callbacks_ = std::move(callbacks); }
    QSize target() const override { return target_; }
    void setTarget(QSize target) override { target_ = target; }
    void resetRequests() override { answer_.cancel(); }
    void clearPrepared() override {}
    void load(const photostore::AssetRef& asset, bool visible) override;
    void cancelPrefetch(const photostore::AssetRef&) override {}
    void endDisplaying(const photostore::AssetRef&) override {}
    void warm(const std::vector<photostore::AssetRef>&) override {}
    std::optional<Entry> entry(const QString&) const override { return std::nullopt; }
    bool isUnavailable(const QString& id) const override { return unavailable_.contains(id); }

private:
    Scheduler& scheduler_;
    Callbacks callbacks_;
    QSize target_;
    QSet<QString> unavailable_;
    ScheduledWork answer_;
};

} // namespace tavrin::gallery
