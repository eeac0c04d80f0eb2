#include "NoGridThumbnails.h"

namespace tavrin::gallery {

void NoGridThumbnails::load(const photostore::AssetRef& asset, bool visible) {
    if (!visible || unavailable_.contains(asset->localIdentifier)) {
        return;
    }
    unavailable_.insert(asset->localIdentifier);
    // One answer a turn however many tiles asked.
    if (!answer_.isScheduled()) {
        answer_ = scheduler_.after(0, [this] {
            if (callbacks_.unavailable) {
                callbacks_.unavailable();
            }
        });
    }
}

} // namespace tavrin::gallery
