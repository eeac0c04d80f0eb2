/*
 * Carries events both ways between the grid and the lift. Holds, stack taps and sends call the
 * lift directly; each change the lift signals makes follow() push its whole state back, so the
 * grid needs no history of earlier changes.
 */
#include "GalleryLiftBinding.h"

namespace tavrin::app {

std::optional<gallery::GalleryLift> gallerySummary(const std::optional<lift::Lift>& lift) {
    if (!lift) {
        return std::nullopt;
    }
    gallery::GalleryLift result;
    result.asset = lift->asset;
    result.mediaType = lift->mediaType;
    for (const auto& photo : lift->stack) {
        result.stack.push_back({photo.asset->localIdentifier, photo.asset->mediaType});
    }
    // Cast by number, so both Stage enums must keep the same values in the same order; reordering
    // one would compile and show wrong stages.
    result.stage = gallery::GalleryLift::Stage(int(lift->stage));
    result.landed = lift->landed;
    result.dismissalFlight = lift->dismissalFlight.has_value();
    return result;
}

GalleryLiftBinding::GalleryLiftBinding(gallery::GalleryView& gallery, lift::LiftController& lift)
    : gallery_(gallery), lift_(lift) {
    gallery_.setHoldHandler([this](const gallery::HoldSample& sample, const photostore::AssetRef& asset,
                                   const QImage& image, const QRectF& tile, const QRectF& bounds) {
        lift_.handleHold({sample.state, sample.location}, asset, image, tile, bounds);
    });
    gallery_.setStackHandlers(
        [this](const photostore::AssetRef& asset, const QImage& image, const QRectF& tile) {
            lift_.addToStack(asset, image, tile);
        },
        [this](const photostore::AssetRef& asset) { lift_.send(asset); });
    // The binding is no QObject, so the lift serves as context. That alone would not end the
    // connection when the binding goes, hence the handle kept for the destructor.
    following_ = QObject::connect(&lift_, &lift::LiftController::changed, &lift_, [this] { follow(); });
}

GalleryLiftBinding::~GalleryLiftBinding() {
    // The connection and the handlers capture this, so all are cleared before the binding's memory
    // goes.
    QObject::disconnect(following_);
    gallery_.setHoldHandler({});
    gallery_.setStackHandlers({}, {});
}

void GalleryLiftBinding::follow() {
    const auto& state = lift_.state();
    // Tiles the change dims or shows again ease there when the lift's change animates.
    const bool animated = lift_.lastAnimation().has_value();
    gallery_.setLift(gallerySummary(state.lift), animated);
    QHash<QUuid, QString> released;
    for (const auto& [card, asset] : state.releasedTiles) {
        released.insert(card, asset);
    }
    gallery_.setReleasedTiles(std::move(released), animated);
    gallery_.setDeletingAssets(state.deletingAssets);
    gallery_.setLastBurn(state.recoveryToast);
}

} // namespace tavrin::app
