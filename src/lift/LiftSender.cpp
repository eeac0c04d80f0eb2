/*
 * Turns a released lift or a single chosen photo into an outgoing job. Both entry points first try
 * cube pairing where it applies, then check the route, freeze a preview and queue the job. Assets
 * and card ids travel as two parallel lists, and each card id is also the key under which its tile
 * is recorded as released. When the job completes, those ids bring the tiles back, except for
 * cards still being retracted, and a success also removes the sent photos from the selection.
 */
#include "LiftSender.h"

#include "LiftController.h"
#include "StackTracker.h"
#include "link/transfer/FileTransferError.h"
#include "photos/PhotoAssets.h"

#include <QHash>
#include <QPointer>
#include <algorithm>

namespace tavrin::lift {

using link::TavrinFilePreview;
using outgoing::PhoneOutgoingTransfer;

namespace {

// The pose of the cube sent without a drag: at rest in the middle of the edge.
TavrinFilePreview::Pose restingCubePose() { return {0.5, 0, 215, 1.1487179487179486, 0}; }

// Picks the wording by count and destination: 3 photos to the phone give "3 photos sent to
// iPhone", while 1 takes the singular text without a number.
QString announcement(std::size_t count, bool toPhone) {
    if (count == 1) {
        return toPhone ? QStringLiteral("Photo sent to iPhone") : QStringLiteral("Photo sent to Mac");
    }
    return (toPhone ? QStringLiteral("%1 photos sent to iPhone") : QStringLiteral("%1 photos sent to Mac"))
        .arg(qulonglong(count));
}

} // namespace

// Checks pairing first, then the connection, then what the peer supports; the first check that
// settles the matter returns. A refusal may be silent, open setup or record a failure, so callers
// only have to undo their own work.
bool LiftSender::canSend(std::size_t count, LiftRoute& route, bool toPhone) {
    LiftLink& link = *route.link;
    auto& outgoing = gallery_.env_.outgoing;
    // Without a pairing, a new send must wait until the outgoing transfer is idle; this refusal
    // reports nothing.
    if (!link.hasPairing() && outgoing.phase() != PhoneOutgoingTransfer::Phase::Idle) {
        return false;
    }
    // From here on an unpaired route can only be one to the Mac.
    if (toPhone && !link.hasPairing()) {
        if (route.openSetup) {
            route.openSetup();
        }
        return false;
    }
    // An unpaired link still passes if it receives trusted files only or is just completing its
    // pairing.
    if (!link.hasPairing() && !link.receivesTrustedFilesOnly() && !link.completingPairing()) {
        link.requestSetup();
        return false;
    }
    if (link.status() == link::Status::Connected) {
        // With 3 photos the peer needs both photo transfer and batches; with 1 photo transfer is
        // enough.
        if (link.supportsPhotoTransfer() && (count == 1 || link.supportsBatches())) {
            return true;
        }
        // The peer that needs an update is the one the photos go to.
        outgoing.recordFailure(link::description(toPhone ? link::FileTransferError::UpdatePhone
                                                         : link::FileTransferError::UpdateMac),
                               toPhone);
        return false;
    }
    // A paired peer that is merely disconnected is accepted, since the job can be queued until it
    // connects. Other states short of connected end in the failure below, even with a pairing.
    if (link.status() == link::Status::Disconnected && link.hasPairing()) {
        return true;
    }
    outgoing.recordFailure(link::description(link::FileTransferError::Disconnected), toPhone);
    return false;
}

// PNG assets go through the artwork encoder and the rest through JPEG, both under the same pixel
// and byte limits. Without a bitmap the result is empty and the card is queued without a picture.
std::optional<QByteArray> LiftSender::encoded(const photostore::Asset& asset, const QImage& fallback) const {
    const QImage bitmap = images_.previewBitmap(asset, fallback);
    if (bitmap.isNull()) {
        return std::nullopt;
    }
    return photos::isPng(asset) ? TavrinFilePreview::artwork(bitmap, kSnapshotPixels, PreviewImages::kByteLimit)
                                : TavrinFilePreview::jpeg(bitmap, kSnapshotPixels, PreviewImages::kByteLimit);
}

// Puts the lead card first and the companions after it in stack order. The send list may place the
// lead elsewhere, so cards and assets must be matched by id, not by position.
TavrinFilePreview LiftSender::makeQueuedPreview(const Lift& lift, const photostore::AssetRef& primary,
                                                const std::optional<TavrinFilePreview>& tracked,
                                                const QRectF& bounds, bool toPhone) const {
    QHash<QUuid, std::optional<QByteArray>> trackedImages;
    if (tracked) {
        for (const auto& item : tracked->items) {
            trackedImages.insert(item.id, item.image);
        }
    }
    // Pictures the live preview carried already are reused; only the missing ones are made here.
    const auto reused = [&trackedImages](const QUuid& id) { return trackedImages.value(id, std::nullopt); };

    TavrinFilePreview snapshot;
    snapshot.id = lift.id;
    snapshot.pose = gallery_.heldPose(lift, bounds, toPhone);
    // The lead's picture is sought in the tracked item with the lift's id, then in the tracked
    // preview's main image, and is encoded only when both are empty.
    auto leadImage = reused(lift.id);
    if (!leadImage && tracked && tracked->image) {
        leadImage = tracked->image;
    }
    if (!leadImage) {
        leadImage = encoded(*primary, lift.image);
    }
    snapshot.image = leadImage;
    snapshot.items.push_back({lift.id, StackTracker::itemName(*primary), true, leadImage});
    for (const auto& photo : lift.stack) {
        auto image = reused(photo.id);
        if (!image) {
            image = encoded(*photo.asset, photo.image);
        }
        snapshot.items.push_back({photo.id, StackTracker::itemName(*photo.asset), true, image});
    }
    return snapshot;
}

// Returns false without touching the lift when there is no pairing hook or the hook declines, so
// beginSend can go on with an ordinary send.
bool LiftSender::sendCube(const Lift& lift, const QRectF& bounds, double pull, bool toPhone) {
    auto& hooks = gallery_.env_.hooks;
    if (!hooks.connectWithCube) {
        return false;
    }
    std::optional<preview::PairingCubeDragSource> source;
    QImage image = lift.image.isNull() ? gallery_.env_.tiles.image(lift.asset) : lift.image;
    if (toPhone && !image.isNull()) {
        // The callbacks can run after this call has returned, so they hold a guarded pointer that
        // turns null when the controller is destroyed.
        QPointer<LiftController> gallery(&gallery_);
        source = preview::PairingCubeDragSource{
            [gallery, lift, bounds, image](QPointF center, double width, double angle) {
                if (!gallery) {
                    return false;
                }
                // The tile is looked up anew at the time of the return, because the grid may have
                // scrolled since the release. Returning false tells the caller that no flight to a
                // tile has begun.
                const auto tile = gallery->env_.tiles.frame(lift.asset, bounds);
                if (!tile || !tile->intersects(bounds)) {
                    return false;
                }
                // The return is stored before it is shown: the drawing reads it from the state,
                // and the callback below recognises a running flight by it.
                gallery->state_.pairingCubeReturn = preview::PairingCubeTileReturn{
                    lift.id, image, center, width, angle, *tile, gallery->scheduler().clock().mediaTime()};
                gallery->cubeReturn_.show(*gallery->state_.pairingCubeReturn, gallery->reduceMotion());
                gallery->publish(std::nullopt);
                return true;
            },
            [gallery, id = lift.id] {
                if (!gallery) {
                    return;
                }
                const auto& flying = gallery->state_.pairingCubeReturn;
                if (flying && flying->id == id) {
                    return; // the flight shows the tile when it lands
                }
                gallery->revealReleasedTiles({id});
            }};
    }
    const auto side = toPhone ? preview::PairingCubeSide::Phone : preview::PairingCubeSide::Mac;
    if (!hooks.connectWithCube(side, gallery_.heldPose(lift, bounds, toPhone), pull, source)) {
        return false;
    }
    // Recorded only when a source was handed over, because the source's second callback is what
    // reveals the tile again.
    if (source) {
        gallery_.state_.releasedTiles[lift.id] = lift.asset;
    }
    const auto controls = gallery_.route(toPhone).controls();
    controls.cancel();
    controls.endInvitationDrag(true);
    gallery_.clearViewer();
    gallery_.setLift(std::nullopt);
    return true;
}

void LiftSender::beginSend(const photostore::AssetRef& asset, const Lift& lift, const QRectF& bounds, double pull,
                           bool toPhone) {
    auto& route = gallery_.route(toPhone);
    const auto selection = gallery_.selection(lift.asset);

    // The stack in order, the lead photo at its place in the viewer's selection (first without one).
    SendList list;
    for (const auto& photo : lift.stack) {
        list.assets.push_back(photo.asset);
        list.previewIDs.push_back(photo.id);
    }
    const auto selected = std::find_if(selection.begin(), selection.end(), [&lift](const SelectedPhoto& photo) {
        return photo.asset->localIdentifier == lift.asset;
    });
    // With A, B, C selected and B as the lead, the stack holds A and C and B goes in at index 1,
    // giving A, B, C. The limit keeps the index valid when the stack is shorter: a lead selected
    // at index 2 with one companion goes in at 1, the end.
    const auto at = std::min<std::size_t>(selected == selection.end() ? 0 : std::size_t(selected - selection.begin()),
                                          list.assets.size());
    // Both lists get the lead at the same index, so assets[i] and previewIDs[i] keep naming the
    // same photo.
    list.assets.insert(list.assets.begin() + std::ptrdiff_t(at), asset);
    list.previewIDs.insert(list.previewIDs.begin() + std::ptrdiff_t(at), lift.id);

    // Has to come before canSend, which on an unpaired route may open setup and refuse instead.
    // Only a cube without companions qualifies.
    if (gallery_.isCube(lift.asset) && lift.stack.empty() && !route.link->hasPairing() &&
        sendCube(lift, bounds, pull, toPhone)) {
        return;
    }
    if (!canSend(list.assets.size(), route, toPhone)) {
        gallery_.cancelLift(bounds, false);
        return;
    }
    // Pictures are taken over only from a live preview of this very lift; one left by another drag
    // is ignored.
    std::optional<TavrinFilePreview> tracked;
    if (route.link->previews(lift.id)) {
        tracked = route.link->localFilePreview();
    }
    auto preview = makeQueuedPreview(lift, asset, tracked, bounds, toPhone);
    // Copied before the list is moved into the job, since the released tiles are recorded from
    // them afterwards.
    const auto ids = list.previewIDs;
    const auto assets = list.assets;
    if (!startSending(std::move(list), lift.location, std::move(preview), selection, route, toPhone)) {
        gallery_.cancelLift(bounds, false);
        return;
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        gallery_.state_.releasedTiles[ids[i]] = assets[i]->localIdentifier;
    }
    gallery_.clearViewer();
    gallery_.setLift(std::nullopt);
}

// Sends to the Mac without a drag by building a lift of its own at the photo's tile. That lift
// serves only to make the preview and is not set on the controller.
void LiftSender::send(const photostore::AssetRef& asset) {
    auto& env = gallery_.env_;
    const auto selection = gallery_.selection(asset->localIdentifier);
    std::vector<photostore::AssetRef> assets;
    for (const auto& photo : selection) {
        assets.push_back(photo.asset);
    }
    if (assets.empty()) {
        assets.push_back(asset);
    }
    if (assets.size() == 1 && gallery_.isCube(asset->localIdentifier) && !env.mac.link->hasPairing() &&
        env.hooks.connectWithCube &&
        env.hooks.connectWithCube(preview::PairingCubeSide::Mac, restingCubePose(), 0.84, std::nullopt)) {
        return;
    }
    if (!canSend(assets.size(), env.mac, false)) {
        return;
    }
    const auto window = env.tiles.windowBounds();
    if (!window) {
        return;
    }
    const double x = window->left() + 24;
    const auto tile = env.tiles.frame(asset->localIdentifier, *window);
    const double y = tile ? tile->center().y() : window->center().y();
    // When the tile is not visible enough, a 1 by 1 rectangle stands in for it: in a window at 0,
    // 0 of 400 by 800 it lies at x 24, y 400.
    const QRectF source = tile ? *tile : QRectF(x, window->center().y(), 1, 1);
    QImage image = env.tiles.image(asset->localIdentifier);
    if (image.isNull()) {
        image = env.library.cachedThumbnail(*asset).value_or(QImage());
    }

    const double now = gallery_.scheduler().clock().mediaTime();
    Lift lift = pressedLift(*asset, image, source, QPointF(x, y), now);
    // Companions get new card ids and start from the lead's source rectangle, not from their own
    // tiles.
    for (const auto& photo : selection) {
        if (photo.asset->localIdentifier != asset->localIdentifier) {
            lift.stack.push_back({QUuid::createUuid(), now, photo.asset, photo.thumbnail, source, true, std::nullopt});
        }
    }
    auto preview = makeQueuedPreview(lift, asset, std::nullopt, *window, false);
    SendList list;
    // Keeps the selection's order and gives each asset the id of its card, the lead's being the
    // lift's id.
    for (const auto& each : assets) {
        list.assets.push_back(each);
        if (each->localIdentifier == asset->localIdentifier) {
            list.previewIDs.push_back(lift.id);
            continue;
        }
        // The search finds a card because the stack was filled above from the same selection; the
        // result is dereferenced on that ground, so the two loops must stay in step.
        const auto photo = std::find_if(lift.stack.begin(), lift.stack.end(), [&each](const StackPhoto& stacked) {
            return stacked.asset->localIdentifier == each->localIdentifier;
        });
        list.previewIDs.push_back(photo->id);
    }
    const auto controls = env.mac.controls();
    // Tracking begins before the job is queued, so a refused job has to cancel it below.
    controls.track(x);
    const auto ids = list.previewIDs;
    if (!startSending(std::move(list), QPointF(x, y), std::move(preview), selection, env.mac, false)) {
        controls.cancel();
        return;
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        gallery_.state_.releasedTiles[ids[i]] = assets[i]->localIdentifier;
    }
    gallery_.publish(std::nullopt);
}

// Packs the job with all it needs to run after this call returns, and passes on whether the queue
// accepted it. Until then the callers leave the released tiles alone.
bool LiftSender::startSending(SendList list, QPointF location, TavrinFilePreview preview,
                              const std::vector<SelectedPhoto>& selection, LiftRoute& route, bool toPhone) {
    QPointer<LiftController> gallery(&gallery_);
    // Card ids and selection ids are kept apart: the first bring tiles back, the second take
    // photos out of the selection.
    const std::set<QUuid> cards(list.previewIDs.begin(), list.previewIDs.end());
    std::set<QUuid> selected;
    for (const auto& photo : selection) {
        selected.insert(photo.id);
    }
    // Read before the assets are moved into the send callback, which leaves the list's contents
    // unspecified.
    const std::size_t count = list.assets.size();

    outgoing::OutgoingSend job;
    job.link = route.queueLink;
    job.tavrin = route.controls().sendControls();
    job.location = location;
    job.toPhone = toPhone;
    job.snapshot = std::move(preview);
    job.source = link::Destination::Photos;
    job.revealTiles = [gallery](const std::set<QUuid>& ids) {
        if (gallery) {
            gallery->revealReleasedTiles(ids);
        }
    };
    // The library is captured by reference, so it must outlive every queued job; the assets and
    // ids are owned by the callback.
    job.send = [&library = gallery_.env_.library, sendLink = route.sendLink, assets = std::move(list.assets),
                ids = std::move(list.previewIDs)](outgoing::OutgoingSend::Acknowledge acknowledge,
                                                  CancellationToken token) {
        return library.send(assets, ids, *sendLink, std::move(acknowledge), std::move(token));
    };
    // The gallery check also stands in for this sender, which must therefore live as long as the
    // controller. A null exception pointer means success.
    job.completion = [this, gallery, cards, selected, count, toPhone](std::exception_ptr error) {
        if (gallery) {
            completed(cards, selected, count, toPhone, error == nullptr);
        }
    };
    return gallery_.env_.outgoing.enqueue(std::move(job));
}

void LiftSender::completed(const std::set<QUuid>& cards, const std::set<QUuid>& selection, std::size_t count,
                           bool toPhone, bool success) {
    // Cards being pulled back show their tiles when they have landed.
    std::set<QUuid> shown = cards;
    // With cards a and b and b in the retraction, only a's tile is revealed here.
    if (const auto& retraction = gallery_.env_.outgoing.retraction()) {
        for (const auto& [id, rank] : retraction->stackIndices) {
            shown.erase(id);
        }
    }
    gallery_.revealReleasedTiles(shown);
    if (!success) {
        return;
    }
    // Removes only photos that were selected when the job was queued; those chosen while it ran
    // stay selected.
    auto& selected = gallery_.state_.selectedPhotos;
    const auto before = selected.size();
    std::erase_if(selected, [&selection](const SelectedPhoto& photo) { return selection.contains(photo.id); });
    if (selected.size() != before) {
        gallery_.publish(std::nullopt);
    }
    if (gallery_.env_.hooks.announce) {
        gallery_.env_.hooks.announce(announcement(count, toPhone));
    }
}

} // namespace tavrin::lift
