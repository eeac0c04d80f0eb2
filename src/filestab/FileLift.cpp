/*
 * Carries files out of the grid by hand, to a device at either side or to the bottom edge to be
 * burned. handleHold() maps gesture states to begin(), move() and cancel(), which work on the
 * single lift_; more files join through stack(). A release passes the cards to the outgoing queue,
 * the cube flow or the bottom target, or else they fly back. releasedTiles_ outlives the lift and
 * keeps the cells of sent files marked as lifted until revealReleasedTiles() clears them. Delayed
 * callbacks compare the lead card's id, since another lift may have begun meanwhile.
 */
#include "FileLift.h"

#include "FileDragRules.h"
#include "lift/PreviewImages.h"
#include "link/transfer/FileTransferError.h"

#include <QHash>
#include <algorithm>

namespace tavrin::filestab {

using files::TavrinFileEntry;
using gestures::GestureState;
using link::TavrinFilePreview;

std::vector<const DraggedFile*> FileLiftState::cards() const {
    // The lead comes first, which releasePreview() relies on. The pointers refer into this state,
    // so they end with it or when the stack grows.
    std::vector<const DraggedFile*> result{&lead};
    for (const DraggedFile& each : stack) {
        result.push_back(&each);
    }
    return result;
}

FileLift::FileLift(Services services)
    : services_(std::move(services)),
      cubeReturnTimeline_(
          services_.scheduler,
          [this] {
              // The return carries the lead card's id, the key under which handOverCube() stored
              // the hidden tile.
              if (pairingCubeReturn_) {
                  revealReleasedTiles({pairingCubeReturn_->id});
              }
          },
          [this] { finishCubeReturn(); }) {}

QSet<TavrinFileEntry::ID> FileLift::liftedFiles() const {
    QSet<TavrinFileEntry::ID> ids;
    // After the flight home the files leave this set while the card still exists, so the cell is
    // back before the card goes.
    if (lift_ && !lift_->landed) {
        for (const DraggedFile* card : lift_->cards()) {
            ids.insert(card->file.id);
        }
    }
    // The map is keyed by card, not by file: a file sent twice stays lifted until both of its
    // cards are revealed.
    for (const auto& [card, file] : releasedTiles_) {
        ids.insert(file);
    }
    return ids;
}

QSet<TavrinFileEntry::ID> FileLift::consumedFiles() const {
    QSet<TavrinFileEntry::ID> ids;
    // trash() sets the flag, and it lasts until the burn is accepted or cancel() brings the cards
    // back.
    if (lift_ && lift_->consuming) {
        for (const DraggedFile* card : lift_->cards()) {
            ids.insert(card->file.id);
        }
    }
    return ids;
}

// A receive or another transfer on either link blocks lifting; the queue's own send does not.
bool FileLift::canLift() const {
    // A lift that is still flying home or being consumed also blocks a new one. A missing
    // tabAllowsLift counts as allowed.
    if (lift_ || (services_.tabAllowsLift && !services_.tabAllowsLift())) {
        return false;
    }
    for (const FileRoute* each : {&services_.mac, &services_.phone}) {
        if (each->link && each->link->isTransferring() &&
            !(each->queueLink && services_.outgoing.isSending(*each->queueLink))) {
            return false;
        }
    }
    return true;
}

QString FileLift::burnPrompt() const {
    if (!lift_ || lift_->stack.empty()) {
        return QStringLiteral("Drop to Burn File");
    }
    return QStringLiteral("Drop to Burn %1 Files").arg(qulonglong(lift_->count()));
}

QSizeF FileLift::previewSize(const FileLiftState& lift, const QRectF& bounds) {
    // Bounds 300 wide give a side of 135; at 400 wide the 180 is cut to 164.
    const double side = std::clamp(0.45 * bounds.width(), 1.0, 164.0);
    const QSize image = lift.lead.image.size();
    if (image.width() > 0 && image.height() > 0) {
        const double scale = side / std::max(image.width(), image.height());
        return {image.width() * scale, image.height() * scale};
    }
    return {side * 0.63, side * 0.8};
}

TavrinFilePreview::Pose FileLift::previewPose(const FileLiftState& lift, const QRectF& bounds, bool toPhone) const {
    const QSizeF size = previewSize(lift, bounds);
    const double distance = toPhone ? bounds.right() - lift.center.x() : lift.center.x() - bounds.left();
    const double rise = lift.center.y() - bounds.top();
    // A value that is not a number takes the lower bound.
    const auto clampOrLow = [](double value, double low, double high) {
        return value >= low ? std::min(value, high) : low;
    };
    TavrinFilePreview::Pose pose;
    pose.y = clampOrLow(bounds.height() < 1 ? rise : rise / bounds.height(), 0.0, 1.0);
    const double width = std::max(size.width(), 1.0);
    // The fraction is the part of the card beyond the edge. For a card 100 wide, a centre 50
    // points inside gives 0, 20 points inside gives 0.3, and a centre on the edge gives 0.5.
    pose.fraction = clampOrLow(0.5 - distance / width, -8.0, 4.0);
    pose.width = std::min(width, 1024.0);
    pose.aspect = std::min(std::max(size.width() / size.height(), 0.25), 8.0);
    pose.angle = reduceMotion() ? 0 : kTilt;
    return pose;
}

// The result says only whether this event began a lift; moves, releases and cancellations return
// false even though they are handled.
bool FileLift::handleHold(const touches::PhotoGestureEvent& event, const std::optional<TavrinFileEntry>& file,
                          const QImage& image, const QRectF& bounds) {
    switch (event.state) {
    case GestureState::Began:
        // The icon frame is tested here because begin() dereferences it without a check of its
        // own.
        if (!canLift() || !file || !file->isAvailable || !services_.iconFrame(file->id)) {
            return false;
        }
        begin(event, *file, image);
        return true;
    case GestureState::Changed:
    case GestureState::Ended:
        move(event, bounds);
        return false;
    case GestureState::Cancelled:
    case GestureState::Failed:
        cancel(true);
        return false;
    case GestureState::Possible:
        break;
    }
    return false;
}

void FileLift::begin(const touches::PhotoGestureEvent& event, const TavrinFileEntry& file, const QImage& image) {
    const QRectF icon = *services_.iconFrame(file.id);
    const double time = now();
    FileLiftState lift{DraggedFile{QUuid::createUuid(), time, file, image, icon, false, std::nullopt}};
    lift.start = event.location;
    lift.startedAt = time;
    lift.center = icon.center();
    lift_ = lift;
    // Each lift starts out aimed at the desktop side. updateDragEdge() compares against this
    // value, so a leftover true would make it close the wrong edge.
    dragToPhone_ = false;
    const surface::TavrinControls controls = services_.mac.edgeControls();
    if (controls.liftFeedback) {
        controls.liftFeedback();
    }
    if (controls.trackHeldFile) {
        controls.trackHeldFile(event.location, std::nullopt);
    }
    // The card grows to its held size under the finger (the spring is the layer's).
    lift_->expanded = true;
    lift_->center = event.location;
    changed();
}

void FileLift::move(const touches::PhotoGestureEvent& event, const QRectF& bounds) {
    // trash() and a returning cancel() clear expanded, so late events of the same gesture cannot
    // pull the card out of its flight.
    if (!lift_ || !lift_->expanded || lift_->returning || lift_->consuming) {
        return;
    }
    const QPointF finger = event.location;
    const bool ended = event.state == GestureState::Ended;
    lift_->center = finger;
    const surface::TavrinBottomTarget target{bounds, services_.bottomSafeArea ? services_.bottomSafeArea() : 0};
    const bool idle = services_.outgoing.phase() == outgoing::PhoneOutgoingTransfer::Phase::Idle;
    const double pull = drag::bottomPull(target, lift_->start, finger, idle);
    const bool burning = drag::isBurning(pull);
    surface::TavrinControls mac = services_.mac.edgeControls();
    if (burning) {
        // The bottom target is driven by the desktop side's controls. A drag aimed at the phone is
        // therefore turned back first, which closes the phone's edge and its preview.
        endCubePreview(*lift_);
        updateDragEdge(false);
        mac = services_.mac.edgeControls();
        if (mac.trackHeldFile) {
            mac.trackHeldFile(finger, target);
        }
    }
    trashPull_ = pull;
    if (burning) {
        if (mac.cancel) {
            mac.cancel();
        }
        if (services_.mac.link) {
            services_.mac.link->clearFilePreview(true);
        }
        if (mac.trackBottom) {
            mac.trackBottom(pull);
        }
        if (ended) {
            // Burning during the drag is not enough to burn on release: a pull short of the
            // release threshold sends the cards home.
            if (pull >= drag::kBurnReleasePull) {
                trash(*lift_, finger, target);
            } else {
                cancel(true);
            }
            endFileHolds();
        }
        changed();
        return;
    }
    // This runs on each move that does not burn, so a finger leaving the bottom clears the
    // target's feedback.
    if (mac.trackBottom) {
        mac.trackBottom(std::nullopt);
    }
    const bool toPhone = drag::aimsAtPhone(lift_->start, finger);
    updateDragEdge(toPhone);
    FileRoute& aimed = route(toPhone);
    const surface::TavrinControls controls = aimed.edgeControls();
    if (controls.trackHeldFile) {
        controls.trackHeldFile(finger, std::nullopt);
    }
    // Without a track control the side pull is 0, and no preview is shown on that side.
    const double sidePull = controls.track ? controls.track(drag::trackedX(lift_->start, finger)) : 0;
    const bool ready = drag::readyToSend(lift_->start, finger, sidePull);
    if (controls.setFileDropReady) {
        // The release itself clears the ready state, whatever its outcome.
        controls.setFileDropReady(ready && !ended);
    }
    const TavrinFilePreview::Pose pose = previewPose(*lift_, bounds, toPhone);
    const bool cubeHandOver = isCubeHandOver(*lift_, aimed);
    if (cubeHandOver && sidePull > 0) {
        // The cube's own preview goes to the device on that side, not a file's.
        trackCube(toPhone ? preview::PairingCubeSide::Phone : preview::PairingCubeSide::Mac, sidePull, pose);
    } else {
        // Both previews are kept exclusive: the cube's ends before a file's is tracked, and with
        // no pull the file's is withdrawn too.
        endCubePreview(*lift_);
        if (sidePull > 0) {
            trackPreview(*lift_, pose, aimed);
        } else if (aimed.link) {
            aimed.link->clearFilePreview(true);
        }
    }
    if (ended) {
        // The copy keeps the cards intact while the calls below hand them on, whatever happens to
        // lift_. maySend() can open a setup or record a failure, so it is asked only when the drop
        // is ready and the cube flow has not taken it.
        const FileLiftState released = *lift_;
        // A cube the cube flow declines is sent as a file.
        if (ready && ((cubeHandOver && handOverCube(released, toPhone, pose, sidePull, bounds)) ||
                      (maySend(aimed, toPhone) && send(released, finger, bounds, toPhone)))) {
            lift_.reset();
        } else {
            cancel(true);
        }
        endFileHolds();
    }
    changed();
}

// The held file's feedback stops on both sides: the bottom target's is the desktop side's.
void FileLift::endFileHolds() {
    for (const FileRoute* each : {&services_.mac, &services_.phone}) {
        if (const auto controls = each->edgeControls(); controls.endFileHold) {
            controls.endFileHold();
        }
    }
}

// Only one edge is ever open for a lift: turning to the other closes the first and its preview.
void FileLift::updateDragEdge(bool towardPhone) {
    if (dragToPhone_ == towardPhone) {
        return;
    }
    // The old side is resolved before the flag flips below; afterwards route() would return the
    // new side, and the edge left behind would stay open.
    FileRoute& previous = route(dragToPhone_);
    const surface::TavrinControls controls = previous.edgeControls();
    if (controls.endFileHold) {
        controls.endFileHold();
    }
    if (controls.cancel) {
        controls.cancel();
    }
    if (previous.link) {
        previous.link->clearFilePreview(true);
    }
    dragToPhone_ = towardPhone;
}

// The result tells whether a lift claims the tap. It is true even when nothing is added, as for a
// file already held or cards flying home, and false only without a lift.
bool FileLift::activate(const TavrinFileEntry& file, const QImage& image) {
    if (!lift_) {
        return false;
    }
    if (lift_->returning || lift_->consuming) {
        return true;
    }
    if (const auto icon = services_.iconFrame(file.id)) {
        stack(file, image, *icon);
    }
    return true;
}

void FileLift::addPicked(const TavrinFileEntry& file, const QImage& image) {
    if (lift_ && !lift_->returning && !lift_->consuming) {
        // Unlike in activate(), the file need not be laid out: without a cell of its own, its card
        // starts from the lead's.
        stack(file, image, services_.iconFrame(file.id).value_or(lift_->lead.source));
    }
}

void FileLift::stack(const TavrinFileEntry& file, const QImage& image, const QRectF& source) {
    const auto cards = lift_->cards();
    const bool held = std::any_of(cards.begin(), cards.end(),
                                  [&file](const DraggedFile* card) { return card->file.id == file.id; });
    // A full stack, an unavailable file and a file already held are ignored without notice. The
    // last rule keeps a file from being sent or burned twice in one drop.
    if (!drag::hasRoomInStack(lift_->count()) || !file.isAvailable || held) {
        return;
    }
    const QUuid leadID = lift_->lead.id;
    const QUuid cardID = QUuid::createUuid();
    lift_->stack.push_back({cardID, now(), file, image, source, false, std::nullopt});
    // The cube is handed over only when it is held alone, so a second card ends its preview.
    endCubePreview(*lift_);
    // The card flies from its cell into its place in the stack on the next turn.
    settle_ = services_.scheduler.after(0, [this, leadID] {
        if (lift_ && lift_->lead.id == leadID && !lift_->returning) {
            for (DraggedFile& each : lift_->stack) {
                each.joined = true;
            }
            changed();
        }
    });
    // When the device already shows this lift, the new card is sent at the current pose at once,
    // without waiting for the finger to move. previews() is checked first because the preview is
    // dereferenced.
    FileRoute& aimed = route(dragToPhone_);
    if (aimed.link && aimed.link->previews(leadID)) {
        trackPreview(*lift_, aimed.link->localFilePreview()->pose, aimed);
    }
    changed();
}

void FileLift::trackPreview(const FileLiftState& lift, const TavrinFilePreview::Pose& pose, FileRoute& aimed) {
    lift::LiftLink* link = aimed.link;
    // The preview is skipped while another send is under way or the link is busy, so a drag does
    // not mix with a transfer.
    if (!link || services_.outgoing.phase() != outgoing::PhoneOutgoingTransfer::Phase::Idle ||
        link->isTransferring() || !link->canPreviewFiles()) {
        return;
    }
    const QUuid id = lift.lead.id;
    link->trackFilePreview(id, pose);
    // The pose goes out on each call, but items and pictures only for cards the link's preview
    // does not list yet. A first call finds none and sends them all; with cards A and B known and
    // C new, only C is encoded.
    QSet<QUuid> known;
    if (const auto& current = link->localFilePreview(); current && current->id == id) {
        for (const auto& item : current->items) {
            known.insert(item.id);
        }
    }
    std::vector<TavrinFilePreview::Item> items;
    std::vector<const DraggedFile*> fresh;
    for (const DraggedFile* card : lift.cards()) {
        items.push_back({card->id, card->file.name, false, std::nullopt});
        if (!known.contains(card->id)) {
            fresh.push_back(card);
        }
    }
    if (fresh.empty()) {
        return;
    }
    // The list holds all cards in order with their names and no pictures. The pictures follow one
    // by one as the encoder finishes.
    link->setFilePreviewItems(items, id);
    const int pixels = link->supportsHighResolutionPreview() ? kHighResolutionPreviewPixels : kPreviewPixels;
    for (const DraggedFile* card : fresh) {
        const QImage picture = cardImage(*card);
        if (picture.isNull()) {
            continue;
        }
        const bool isLead = card->id == id;
        // A late picture for a drag that moved on is refused by the link, which keeps only its own id's.
        services_.encoder.encode(picture, pixels, true,
                                 lifetime_.guard([link, id, itemID = card->id, isLead](std::optional<QByteArray> data) {
                                     // The lead's picture goes out twice, as the image of the
                                     // whole preview and as that of its item.
                                     if (isLead) {
                                         link->setFilePreviewImage(data, id);
                                     }
                                     link->setFilePreviewItemImage(data, itemID, id);
                                 }));
    }
}

QImage FileLift::cardImage(const DraggedFile& card) const {
    if (!card.image.isNull()) {
        return card.image;
    }
    return services_.symbolImage ? services_.symbolImage(card.file) : QImage();
}

// Builds the snapshot the queue keeps of the released cards. Pictures already in the running
// preview are reused, and only missing ones are made here, at the smaller size and within the byte
// limit, as the release waits for them.
TavrinFilePreview FileLift::releasePreview(const FileLiftState& lift, const QRectF& bounds, FileRoute& aimed,
                                           bool toPhone) const {
    std::optional<TavrinFilePreview> current;
    if (aimed.link && aimed.link->previews(lift.lead.id)) {
        current = aimed.link->localFilePreview();
    }
    QHash<QUuid, std::optional<QByteArray>> known;
    if (current) {
        for (const auto& item : current->items) {
            known.insert(item.id, item.image);
        }
    }
    TavrinFilePreview preview;
    preview.id = lift.lead.id;
    preview.pose = previewPose(lift, bounds, toPhone);
    for (const DraggedFile* card : lift.cards()) {
        std::optional<QByteArray> data = known.value(card->id);
        // The lead's picture may have arrived as the preview's image alone, so that one is tried
        // before making a new one.
        if (!data && card == &lift.lead && current) {
            data = current->image;
        }
        if (!data) {
            const QImage picture = cardImage(*card);
            if (!picture.isNull()) {
                data = TavrinFilePreview::artwork(picture, kPreviewPixels, lift::PreviewImages::kByteLimit);
            }
        }
        preview.items.push_back({card->id, card->file.name, false, data});
    }
    // The lead is always the first item, so the list is not empty and its picture stands for the
    // whole preview.
    preview.image = preview.items.front().image;
    return preview;
}

// Only the Send verdict lets the drop go on. The others act on the spot, by opening the setup,
// requesting it or recording the failure, so this belongs to a release and not to each move.
bool FileLift::maySend(FileRoute& aimed, bool toPhone) {
    if (!aimed.link) {
        return false;
    }
    const bool idle = services_.outgoing.phase() == outgoing::PhoneOutgoingTransfer::Phase::Idle;
    const SendGate gate = SendGate::check(*aimed.link, toPhone, idle);
    switch (gate.verdict) {
    case SendGate::Verdict::Send:
        return true;
    case SendGate::Verdict::OpenPhoneSetup:
        if (aimed.openSetup) {
            aimed.openSetup();
        }
        return false;
    case SendGate::Verdict::RequestSetup:
        aimed.link->requestSetup();
        return false;
    case SendGate::Verdict::Refused:
        if (gate.failure) {
            services_.outgoing.recordFailure(*gate.failure, toPhone);
        }
        return false;
    }
    return false;
}

bool FileLift::send(const FileLiftState& lift, QPointF point, const QRectF& bounds, bool toPhone) {
    FileRoute& aimed = route(toPhone);
    // The link is dereferenced unchecked; both callers pass maySend() first, which refuses a route
    // without one.
    const link::Status status = aimed.link->status();
    // A paired link that is disconnected still gets through to the queue; other states, such as
    // one between the two, are recorded as a failure.
    if (!aimed.link->hasPairing() || (status != link::Status::Connected && status != link::Status::Disconnected)) {
        services_.outgoing.recordFailure(link::description(link::FileTransferError::Disconnected), toPhone);
        return false;
    }
    std::vector<FileCard> cards;
    std::set<QUuid> ids;
    for (const DraggedFile* card : lift.cards()) {
        cards.push_back({card->id, card->file});
        ids.insert(card->id);
    }
    outgoing::OutgoingSend job;
    job.link = aimed.queueLink;
    job.tavrin = aimed.edgeControls().sendControls();
    job.location = point;
    job.toPhone = toPhone;
    // The snapshot is taken now, while the link may still hold this lift's preview and its encoded
    // pictures.
    job.snapshot = releasePreview(lift, bounds, aimed, toPhone);
    job.source = link::Destination::Files;
    job.revealTiles = lifetime_.guard([this](const std::set<QUuid>& shown) { revealReleasedTiles(shown); });
    // The job copies the cards and captures no part of the lift, which is reset right after the
    // release. The batch link is a pointer dereferenced when the job runs, so it must be set and
    // outlive the job.
    job.send = [stage = services_.stage, batchLink = aimed.batchLink,
                cards](outgoing::OutgoingSend::Acknowledge acknowledge, CancellationToken token) {
        return sendFileBatch(cards, stage, *batchLink, std::move(acknowledge), std::move(token));
    };
    job.completion = [this, alive = lifetime_.watch(), ids, toPhone](std::exception_ptr error) {
        if (!alive.alive()) {
            return;
        }
        // Cards being pulled back show their tiles once they have landed.
        std::set<QUuid> shown = ids;
        // With cards A, B and C sent and B in the retraction, A and C show their tiles here and B
        // is left out. This happens after a failure too; only the announcement needs a send
        // without error.
        if (const auto& retraction = services_.outgoing.retraction()) {
            for (const auto& [id, rank] : retraction->stackIndices) {
                shown.erase(id);
            }
        }
        revealReleasedTiles(shown);
        if (!error && services_.announce) {
            services_.announce(sentAnnouncement(ids.size(), toPhone));
        }
    };
    if (!services_.outgoing.enqueue(std::move(job))) {
        return false;
    }
    // The tiles are hidden only once the queue has accepted the job, so a refused one leaves no
    // cell dimmed.
    for (const DraggedFile* card : lift.cards()) {
        releasedTiles_.insert_or_assign(card->id, card->file.id);
    }
    return true;
}

// Sends one file without a drag. It builds a lift of its own and leaves lift_ empty, so cancel()
// has nothing to undo, and a failed send is cleaned up here by hand.
void FileLift::sendToMac(const TavrinFileEntry& file, const QImage& image, const QRectF& bounds) {
    if (!file.isAvailable || !canLift()) {
        return;
    }
    const auto icon = services_.iconFrame(file.id);
    const QRectF frame = icon.value_or(bounds);
    // The cube flow is asked first; if it takes the file, maySend() is not reached and opens no
    // setup.
    if (sendsCubeToMac(file, frame, bounds) || !maySend(services_.mac, false)) {
        return;
    }
    // The desktop is at the left edge, so the card is placed 24 points inside it at the file's
    // height.
    const QPointF point(bounds.left() + 24, frame.center().y());
    FileLiftState one{DraggedFile{QUuid::createUuid(), now(), file, image,
                                  icon.value_or(QRectF(point, QSizeF(1, 1))), false, std::nullopt}};
    one.start = one.center = point;
    one.startedAt = now();
    dragToPhone_ = false;
    const surface::TavrinControls controls = services_.mac.edgeControls();
    if (controls.track) {
        controls.track(point.x());
    }
    // The preview is opened before send(), as a drag would have done, so that its snapshot can
    // build on it.
    trackPreview(one, previewPose(one, bounds, false), services_.mac);
    if (!send(one, point, bounds, false)) {
        services_.mac.link->clearFilePreview(true);
        if (controls.cancel) {
            controls.cancel();
        }
    }
    changed();
}

// The pairing cube.

bool FileLift::isCubeHandOver(const FileLiftState& lift, const FileRoute& aimed) const {
    // The cube is handed over only when held alone and toward a linked device that is not paired.
    // In other cases it travels like an ordinary file.
    return lift.stack.empty() && aimed.link && !aimed.link->hasPairing() && isCube(lift.lead.file.id);
}

void FileLift::trackCube(std::optional<preview::PairingCubeSide> side, double pull,
                         std::optional<TavrinFilePreview::Pose> pose) const {
    if (cube_.trackPairingPreview) {
        cube_.trackPairingPreview(side, pull, pose);
    }
}

void FileLift::endCubePreview(const FileLiftState& lift) const {
    // Only the lead is checked, not the pairing or the stack, so a running preview also ends when
    // one of those has changed since it began.
    if (isCube(lift.lead.file.id)) {
        trackCube(std::nullopt, 0, std::nullopt);
    }
}

bool FileLift::handOverCube(const FileLiftState& lift, bool toPhone, const TavrinFilePreview::Pose& pose, double pull,
                            const QRectF& bounds) {
    if (!cube_.connectWithCube) {
        return false;
    }
    std::optional<preview::PairingCubeDragSource> source;
    const QUuid leadID = lift.lead.id;
    if (toPhone) {
        // The cell stays dimmed while the cube is away.
        source = cubeSource(lift, bounds);
        // Stored before the flow is asked, so the source's callbacks find the tile hidden from the
        // start. Toward the desktop nothing is stored, and the cell shows again as soon as the
        // lift is gone.
        releasedTiles_.insert_or_assign(leadID, lift.lead.file.id);
    }
    const auto side = toPhone ? preview::PairingCubeSide::Phone : preview::PairingCubeSide::Mac;
    if (!cube_.connectWithCube(side, pose, pull, std::move(source))) {
        // A declined cube is sent as a file next, and send() stores its own entry. For the desktop
        // side the erase finds nothing.
        releasedTiles_.erase(leadID);
        return false;
    }
    const surface::TavrinControls controls = route(toPhone).edgeControls();
    if (controls.cancel) {
        controls.cancel();
    }
    if (controls.endInvitationDrag) {
        controls.endInvitationDrag(true);
    }
    return true;
}

preview::PairingCubeDragSource FileLift::cubeSource(const FileLiftState& lift, const QRectF& bounds) {
    const QUuid leadID = lift.lead.id;
    const TavrinFileEntry::ID file = lift.lead.file.id;
    const QImage image = cardImage(lift.lead);
    // Returning false tells the caller that no flight was started: this object is gone, there is
    // no picture, or the cell is not laid out within the bounds of the release.
    return {[this, watch = lifetime_.watch(), leadID, file, image, bounds](QPointF center, double width, double angle) {
                if (!watch.alive() || image.isNull()) {
                    return false;
                }
                const auto cell = services_.iconFrame(file);
                if (!cell || !cell->intersects(bounds)) {
                    return false;
                }
                // The flight ends at the cell's frame as it is now, not where it was at the
                // release, since the grid may have scrolled.
                pairingCubeReturn_ = preview::PairingCubeTileReturn{leadID, image, center, width, angle, *cell, now()};
                cubeReturnTimeline_.show(*pairingCubeReturn_, reduceMotion());
                changed();
                return true;
            },
            lifetime_.guard([this, leadID] {
                // A flight under way shows the cell when it lands.
                if (!pairingCubeReturn_ || pairingCubeReturn_->id != leadID) {
                    revealReleasedTiles({leadID});
                }
            })};
}

void FileLift::finishCubeReturn() {
    // Without a flight there is nothing to end, and the tab is not told of a change.
    if (pairingCubeReturn_) {
        pairingCubeReturn_.reset();
        changed();
    }
}

// The accessible send of the cube to a desktop not paired yet starts the cube flow instead, the cube
// resting in the middle of the edge at the file's height.
bool FileLift::sendsCubeToMac(const TavrinFileEntry& file, const QRectF& frame, const QRectF& bounds) {
    if (!cube_.connectWithCube || !services_.mac.link || services_.mac.link->hasPairing() || !isCube(file.id)) {
        return false;
    }
    const double rise = frame.center().y() - bounds.top();
    TavrinFilePreview::Pose pose;
    // A file centred 300 points down in bounds 600 high gives 0.5; a cell scrolled beyond either
    // end is held at 0 or 1.
    pose.y = std::clamp(bounds.height() < 1 ? rise : rise / bounds.height(), 0.0, 1.0);
    pose.width = 215;
    pose.aspect = preview::PairingCubeFlight::kArtworkAspect;
    // No drag source is passed, as no tile was hidden that would need to fly back. A false result
    // lets sendToMac() go on and send the cube as a file.
    return cube_.connectWithCube(preview::PairingCubeSide::Mac, pose, 0.84, std::nullopt);
}

void FileLift::trash(const FileLiftState& dropped, QPointF point, const surface::TavrinBottomTarget& target) {
    const QPointF bottom(target.bounds.center().x(), target.bounds.bottom() + 14);
    // From here the lift belongs to the bottom target: moves and further files are refused, and
    // cancel() needs restoringBurn to bring the cards back.
    lift_->consuming = true;
    lift_->expanded = false;
    lift_->center = bottom;
    lift_->destination = QRectF(bottom, QSizeF(8, 8));
    for (DraggedFile& each : lift_->stack) {
        each.destination = lift_->destination;
    }
    // The files are copied because dropped may refer to lift_ itself, which the completion resets
    // before it burns them.
    std::vector<TavrinFileEntry> files;
    for (const DraggedFile* card : dropped.cards()) {
        files.push_back(card->file);
    }
    const QUuid leadID = dropped.lead.id;
    const surface::TavrinControls controls = services_.mac.edgeControls();
    auto completion = [this, alive = lifetime_.watch(), leadID, files](bool accepted) {
        // The answer may come late. If the lift was dropped or replaced in the meantime, nothing
        // is burned.
        if (!alive.alive() || !lift_ || lift_->lead.id != leadID) {
            return;
        }
        if (accepted) {
            lift_.reset();
            trashPull_ = 0;
            if (services_.burn) {
                services_.burn(files);
            }
            changed();
            return;
        }
        // A refused burn flies the cards home when the tab is active and otherwise drops them. The
        // second argument gets past the consuming check in cancel().
        cancel(services_.tabActive && services_.tabActive(), true);
    };
    if (controls.releaseBottom) {
        controls.releaseBottom(point, true, completion);
    } else {
        // Without a bottom control the burn counts as refused, so the cards do not stay stuck in
        // the consuming state.
        completion(false);
    }
}

void FileLift::cancel(bool returning, bool restoringBurn) {
    if (!lift_) {
        return;
    }
    trashPull_ = 0;
    endCubePreview(*lift_);
    // While a burn awaits its answer, an ordinary cancel leaves the cards alone. One that does not
    // return them drops the lift, and the completion then finds none.
    if (lift_->consuming && !restoringBurn) {
        if (!returning) {
            lift_.reset();
            changed();
        }
        return;
    }
    endFileHolds();
    if (const auto controls = services_.mac.edgeControls(); controls.trackBottom) {
        controls.trackBottom(std::nullopt);
    }
    FileRoute& aimed = route(dragToPhone_);
    if (aimed.link) {
        aimed.link->clearFilePreview(true);
    }
    if (const auto controls = aimed.edgeControls(); controls.cancel) {
        controls.cancel();
    }
    if (!returning) {
        lift_.reset();
        changed();
        return;
    }
    // A second cancel during the flight must not restart it, as that would put off the landing.
    if (lift_->returning) {
        return;
    }
    // A file whose cell is not laid out has no destination, and the lead then keeps its present
    // centre.
    lift_->destination = services_.iconFrame(lift_->lead.file.id);
    for (DraggedFile& each : lift_->stack) {
        each.destination = services_.iconFrame(each.file.id);
    }
    lift_->consuming = false;
    lift_->returning = true;
    lift_->expanded = false;
    if (lift_->destination) {
        lift_->center = lift_->destination->center();
    }
    const QUuid leadID = lift_->lead.id;
    const double flight = reduceMotion() ? kReducedReturnDuration : kReturnDuration;
    // The return has two steps. After the flight, landed brings the cells back while the cards
    // still exist; after kLandDuration the lift itself goes, and canLift() allows the next one.
    settle_ = services_.scheduler.after(flight, [this, leadID] {
        if (!lift_ || lift_->lead.id != leadID) {
            return;
        }
        lift_->landed = true;
        changed();
        settle_ = services_.scheduler.after(kLandDuration, [this, leadID] {
            if (lift_ && lift_->lead.id == leadID) {
                lift_.reset();
                changed();
            }
        });
    });
    changed();
}

void FileLift::revealReleasedTiles(const std::set<QUuid>& ids) {
    bool any = false;
    for (const QUuid& id : ids) {
        // The erase stands first on purpose: with any in front, the short circuit would skip the
        // remaining ids after the first hit.
        any = releasedTiles_.erase(id) > 0 || any;
    }
    if (any) {
        changed();
    }
}

} // namespace tavrin::filestab
