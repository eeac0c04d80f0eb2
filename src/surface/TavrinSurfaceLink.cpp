/*
 * Adapts a link to the interface its surface reads and drives. Commands and queries go straight
 * through to the link or to its cube trial and clipboard parts, and nothing is cached here, so
 * each answer is the link's current one. In the other direction, connect() ties Qt signals to the
 * surface's reactions, so changes reach the surface without passing through this object.
 */
#include "surface/TavrinSurfaceLink.h"

#include "link/core/TavrinLink.h"
#include "link/cube/CubeTrial.h"
#include "surface/SurfaceModel.h"

namespace tavrin::surface {

bool TavrinSurfaceLink::isTransferring() const {
    return link_.isTransferring();
}

void TavrinSurfaceLink::setTavrinPull(std::optional<double> pull) {
    link_.setTavrinPull(pull);
}

void TavrinSurfaceLink::setPreparingLocalTransfer(bool preparing) {
    link_.setPreparingLocalTransfer(preparing);
}

void TavrinSurfaceLink::releaseFilePreview(double time) {
    link_.releaseFilePreview(time);
}

void TavrinSurfaceLink::finishFilePreview(std::optional<double> time) {
    link_.finishFilePreview(time);
}

void TavrinSurfaceLink::abortOutgoingBatch() {
    link_.abortOutgoingBatch();
}

std::optional<double> TavrinSurfaceLink::remoteTavrinPull() const {
    return link_.remoteTavrinPull();
}

std::optional<double> TavrinSurfaceLink::trialPull() const {
    return link_.trial().trialPull();
}

bool TavrinSurfaceLink::trialDragActive() const {
    return link_.trial().trialDragActive();
}

std::optional<link::PhoneTrial> TavrinSurfaceLink::phoneTrial() const {
    return link_.trial().phoneTrial();
}

// The surface and the link each have their own edge position type, so the fields are copied
// across; no position stays none, while the pull is still published.
void TavrinSurfaceLink::publishTrialMotion(double pull, std::optional<TrialEdgePosition> position) {
    std::optional<link::CubeTrial::EdgePosition> edge;
    if (position) {
        edge = link::CubeTrial::EdgePosition{position->height, position->fraction};
    }
    link_.trial().publishTrialMotion(pull, edge);
}

bool TavrinSurfaceLink::clipboardTabVisible() const {
    return link_.clipboard().tabVisible();
}

std::optional<link::ClipboardDrag> TavrinSurfaceLink::clipboardDrag() const {
    return link_.clipboard().drag();
}

double TavrinSurfaceLink::clockOffset() const {
    return link_.clockOffset();
}

// Call once per surface: these are plain connections, so a second call would deliver each event
// twice.
void TavrinSurfaceLink::connect(SurfaceModel& surface) {
    using link::TavrinLink;
    link::TavrinLink& link = link_;
    QObject::connect(&link, &TavrinLink::remoteTavrinPullChanged, &surface, &SurfaceModel::remotePullChanged);
    QObject::connect(&link, &TavrinLink::receiving, &surface, &SurfaceModel::receiving);
    QObject::connect(&link, &TavrinLink::receptionEvent, &surface, &SurfaceModel::receptionEvent);
    // The share receiver may be null, and only its reception events are taken; its pulls and
    // previews are not connected here.
    if (TavrinLink* shares = link.shareReceiver()) {
        QObject::connect(shares, &TavrinLink::receptionEvent, &surface, &SurfaceModel::receptionEvent);
    }
    // The surface is the context object, so the connection goes when it is destroyed and the
    // captured reference is not used afterwards. A missing preview and one not yet released both
    // arrive as none.
    QObject::connect(&link.remotePreview(), &link::RemotePreview::valueChanged, &surface, [&link, &surface] {
        const auto& preview = link.remotePreview().value();
        surface.remotePreviewReleaseChanged(preview ? preview->releasedAt : std::nullopt);
    });
    link::CubeTrial& trial = link.trial();
    QObject::connect(&trial, &link::CubeTrial::phoneTrialChanged, &surface, &SurfaceModel::phoneTrialChanged);
    QObject::connect(&trial, &link::CubeTrial::trialPullChanged, &surface, &SurfaceModel::trialPullChanged);
    QObject::connect(&trial, &link::CubeTrial::trialDragActiveChanged, &surface,
                     &SurfaceModel::trialDragActiveChanged);
    link::ClipboardExchange& clipboard = link.clipboard();
    QObject::connect(&clipboard, &link::ClipboardExchange::motion, &surface, &SurfaceModel::clipboardMotion);
    QObject::connect(&clipboard, &link::ClipboardExchange::dragChanged, &surface, &SurfaceModel::clipboardDragChanged);
    QObject::connect(&clipboard, &link::ClipboardExchange::tabVisibleChanged, &surface,
                     &SurfaceModel::clipboardTabVisibleChanged);
}

} // namespace tavrin::surface
