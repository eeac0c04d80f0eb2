/*
 * Stands in for the thumbnail loader in grid tests: what the grid asks for is written to public
 * lists and counters, and no picture comes back until the test supplies one. deliver and
 * reportUnavailable store the answer where entry and isUnavailable look it up, then invoke the
 * callbacks from setCallbacks, which must therefore have been called first.
 */
#pragma once

#include "gallery/GridThumbnailLoader.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace tavrin::gallery::test {

// A loader that records what the grid asks and answers only what the test tells it to.
class FakeThumbnails final : public GridThumbnailLoader {
public:
    void setCallbacks(Callbacks callbacks) override { callbacks_ = std::move(callbacks); }
    QSize target() const override { return target_; }
    void setTarget(QSize target) override { target_ = target; }
    void resetRequests() override { ++resets; }
    // Drops the pictures only; ids reported unavailable stay unavailable.
    void clearPrepared() override { prepared.clear(); }
    // Keeps call order and repeats, so a test can count requests as well as tell the two kinds
    // apart.
    void load(const photostore::AssetRef& asset, bool visible) override {
        (visible ? visibleLoads : prefetches).append(asset->localIdentifier);
    }
    void cancelPrefetch(const photostore::AssetRef& asset) override { cancelled.append(asset->localIdentifier); }
    void endDisplaying(const photostore::AssetRef&) override {}
    // Keeps just the batch size, so the vector's length is the number of warm-ups.
    void warm(const std::vector<photostore::AssetRef>& assets) override { warmed.push_back(int(assets.size())); }
    std::optional<Entry> entry(const QString& id) const override {
        const auto found = prepared.constFind(id);
        return found == prepared.cend() ? std::nullopt : std::optional(*found);
    }
    bool isUnavailable(const QString& id) const override { return unavailable.contains(id); }

    // Answers a request as the loader would, on a later turn.
    void deliver(const photostore::AssetRef& asset, const QImage& image) {
        // Stored before the callback runs, so a lookup made from inside it already finds the
        // picture.
        prepared.insert(asset->localIdentifier, {image, asset->modificationDate});
        callbacks_.delivered(asset, image);
    }
    void reportUnavailable(const QString& id) {
        unavailable.insert(id);
        callbacks_.unavailable();
    }
    bool asksVisible(const photostore::Asset& asset) const { return callbacks_.isVisible(asset); }

    QHash<QString, Entry> prepared;
    QSet<QString> unavailable;
    QStringList visibleLoads, prefetches, cancelled;
    std::vector<int> warmed;
    int resets = 0;

private:
    Callbacks callbacks_;
    QSize target_;
};

} // namespace tavrin::gallery::test
