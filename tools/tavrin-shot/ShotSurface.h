#pragma once

#include <functional>

#include "app/UnlinkedEdge.h"
#include "lift/LiftLink.h"
#include "outgoing/OutgoingLink.h"
#include "outgoing/PhoneOutgoingTransfer.h"
#include "photos/PhotoSendLink.h"
#include "platform/animation/FrameClock.h"
#include "surface/RecordingFeedbackSink.h"
#include "surface/SurfaceModel.h"
#include "surface/ui/SurfaceView.h"

#include <QRectF>
#include <memory>

namespace tavrin::shot {

// The desktop edge's light in full as the tiles of a surface over `bounds` see it: mid-pulse, the pull
// at the drop boundary, on the side edge or the bottom one.
surface::PhoneTavrinRipple shotRipple(const QRectF& bounds, bool bottom);

// Runs the event loop until `done`, at most 10 s; whether it is done.
bool runUntil(const std::function<bool()>& done);

// The same link as the queue sees it: connected, never sending.
class StillOutgoingLink final : public app::UnlinkedOutgoingLink {
public:
    link::Status status() const override { return link::Status::Connected; }
    std::optional<QString> pairedServiceName() const override { return QStringLiteral("Studio desk"); }
};

// A lift's route whose peer is paired and connected and takes no preview.
class ShotLiftLink final : public lift::LiftLink {
public:
    link::Status status() const override { return link::Status::Connected; }
    bool hasPairing() const override { return paired; }
    bool isTransferring() const override { return false; }
    bool canPreviewFiles() const override { return false; }
    bool supportsBatches() const override { return true; }
    bool supportsHighResolutionPreview() const override { return false; }
    bool supportsPhotoTransfer() const override { return true; }
    bool receivesTrustedFilesOnly() const override { return false; }
    bool completingPairing() const override { return false; }
    void requestSetup() override {}
    const std::optional<link::TavrinFilePreview>& localFilePreview() const override { return none_; }
    void trackFilePreview(const QUuid&, const link::TavrinFilePreview::Pose&) override {}
    void setFilePreviewItems(const std::vector<link::TavrinFilePreview::Item>&, const QUuid&) override {}
    void setFilePreviewImage(const std::optional<QByteArray>&, const QUuid&) override {}
    void setFilePreviewItemImage(const std::optional<QByteArray>&, const QUuid&, const QUuid&) override {}
    void clearFilePreview(bool) override {}

    bool paired = true;

private:
    std::optional<link::TavrinFilePreview> none_;
};

// The same peer as a photo send sees it; a shot sends nothing.
class ShotPhotoSendLink final : public photos::PhotoSendLink {
public:
    link::Role role() const override { return link::Role::Phone; }
    link::Status status() const override { return link::Status::Connected; }
    bool sharingOnly() const override { return false; }
    bool shareSession() const override { return false; }
    bool phonePeer() const override { return false; }
    bool supportsPhotoTransfer() const override { return true; }
    bool supportsBatches() const override { return true; }
    Task<std::optional<double>> sendFile(link::FileSend, CancellationToken) override { co_return std::nullopt; }
};

// Haptics of a desktop: none.
class NoHaptics final : public surface::SurfaceHaptics {
public:
    bool supportsHaptics() const override { return false; }
    void lift() override {}
    void warmUp() override {}
    void update(float, float, bool, std::optional<double>, std::optional<float>, double) override {}
    void stop() override {}
};

// A surface's model over a still link and an idle queue, shown through its view on a manual clock:
// a state drives it through its controls, as a tab's drags would, and moves the clock on.
class ShotSurface {
public:
    ShotSurface(Scheduler& scheduler, animation::FrameClock& frames, const QRectF& frame, bool rightEdge);

    surface::SurfaceModel& model() { return model_; }
    surface::SurfaceView& view() { return view_; }

private:
    app::UnlinkedSurfaceLink link_; // a paired desk that is not transferring
    StillOutgoingLink queueLink_;
    std::shared_ptr<outgoing::PhoneOutgoingTransfer> queue_;
    surface::RecordingFeedbackSink feedback_;
    NoHaptics haptics_;
    surface::SurfaceModel model_;
    surface::SurfaceView view_;
};

} // namespace tavrin::shot
