#pragma once

#include "TileLocations.h"
#include "platform/runtime/KeyedTask.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/Log.h"

#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace tavrin::photos {
class TavrinPhotos;
}

namespace tavrin::gallery {

// The Photos tab chosen again while it shows: the grid scrolls to its newest row, the library is
// refreshed, and once the refreshed list is in place the grid settles on the newest row. Each token is
// handled once; a newer one cancels the refresh under way, which keeps "Refreshing Photos" showing
// until its own ends. Main thread.
class ReselectRefresh {
public:
    // The library (none while it has not opened), the grid's tiles, and who hears the spinner change.
    ReselectRefresh(Scheduler& scheduler, std::function<photos::TavrinPhotos*()> photos, TileLocations& tiles,
                    std::function<void()> changed);
    ReselectRefresh(const ReselectRefresh&) = delete;
    ReselectRefresh& operator=(const ReselectRefresh&) = delete;

    // The root's reselect token of the Photos tab.
    void reselect(const std::optional<QUuid>& token) { task_.update(token); }
    // The spinner of the camera row shows while a refresh runs.
    bool refreshing() const { return refreshing_.has_value(); }
    static QString label();

private:
    Task<> refresh(std::optional<QUuid> token, CancellationToken cancel);
    void logNewest() const;

    std::function<photos::TavrinPhotos*()> photos_;
    TileLocations& tiles_;
    std::function<void()> changed_;
    std::optional<QUuid> last_;
    std::optional<QUuid> refreshing_;
    Logger log_{"local.tavrin-vask", "Gallery"};
    KeyedTask<std::optional<QUuid>> task_;
    // Last, so it ends first: an instance abandoned while the task goes tells no one.
    Lifetime lifetime_;
};

} // namespace tavrin::gallery
