#pragma once

#include "link/presence/TavrinFilePreview.h"
#include "platform/runtime/Scheduler.h"
#include "surface/EffectComposition.h"
#include "surface/FadingRun.h"
#include "surface/FeedbackSink.h"
#include "surface/Playback.h"
#include "surface/SurfaceGeometry.h"
#include "surface/TavrinConfirmation.h"

#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <functional>
#include <optional>

namespace tavrin::outgoing {
class OutgoingLink;
class PhoneOutgoingTransfer;
} // namespace tavrin::outgoing

namespace tavrin::surface {

class BottomDrop;

// What the side send needs of the link of its edge. Main thread only.
class SideSendLink {
public:
    virtual ~SideSendLink() = default;

    virtual bool isTransferring() const = 0;
    // The pull the peer mirrors; none closes the peer's light.
    virtual void setTavrinPull(std::optional<double> pull) = 0;
    // A local send is being prepared; the link counts it as transferring from then on.
    virtual void setPreparingLocalTransfer(bool preparing) = 0;
    virtual void releaseFilePreview(double time) = 0;
    virtual void finishFilePreview(std::optional<double> time) = 0;
    virtual void abortOutgoingBatch() = 0;
};

// A file held over the screen and how close it is to a drop target, 0...1.
struct FileHold {
    double startedAt = 0;
    float proximity = 0;
};

// The side edge while an item is dragged toward it, released into it, sent and confirmed: the side run,
// the pull mirrored to the peer and the receipt. One concern of the surface; the queue drives its
// beginSending and finish. Main thread only.
class SideSend {
public:
    static constexpr double kHeldPull = surface::kHeldPull;
    static constexpr double kReceiptClose = TavrinConfirmation::kGreenReceiptClose;

    struct Parts {
        Scheduler& scheduler;
        SideSendLink& edgeLink;
        outgoing::PhoneOutgoingTransfer& queue;
        const outgoing::OutgoingLink& queueLink; // the same link as the queue knows it
        link::TavrinFilePreview::Edge edge;
        BottomDrop& bottom;
        FeedbackCounter& dropImpact;
        std::function<void()> stopHaptics;
        std::function<bool()> reduceMotion;
    };

    explicit SideSend(Parts parts);
    // A surface going away mid-drag or mid-send withdraws what it showed the link: a send's finish no
    // longer reaches it, and the link would count as transferring for good.
    ~SideSend();
    SideSend(const SideSend&) = delete;
    SideSend& operator=(const SideSend&) = delete;

    // The finger's global x (none: it left) over the zone; answers the raw pull, 0 when not engaged.
    double track(std::optional<double> globalX, const SideZone& zone);
    void cancel();
    // Answers the release time.
    double release();
    // `origin` is the release point as (edge distance, local y).
    void beginSending(QPointF origin);
    void finish(bool success, std::optional<double> confirmedAt);
    void setFileDropReady(bool ready) { fileDropReady_ = ready; }
    void trackHeldFile(QPointF point, const SideZone& zone, const std::optional<TavrinBottomTarget>& bottomTarget);
    void endFileHold();
    // The user pulls the departing stack of a queued job back out (none: the gesture left the edge).
    void trackRetraction(std::optional<double> globalX, std::optional<QUuid> groupID, const SideZone& zone);
    void commitRetraction();

    // While the queue still owns a send on this edge the side light stays open.
    bool outgoingNeedsTavrin() const;
    // Told when outgoingNeedsTavrin() changed: a send that needs the edge holds it at 0.84 (not in the
    // background); one that no longer does lets it close when nothing else holds it.
    void outgoingNeedsTavrinChanged(bool needed, bool background);
    // The scene became active: a queued send's edge reopens at 0.84.
    void sceneBecameActive();
    // The scene went to the background: no drag, and no send state unless the queue only waits.
    void sceneEnteredBackground(bool queueWaiting);

    const std::optional<Playback>& playback() const { return playback_.get(); }
    std::optional<double> sideDragPull() const { return sideDragPull_; }
    bool fileDropReady() const { return fileDropReady_; }
    const std::optional<FileHold>& fileHold() const { return fileHold_; }
    const OutgoingReceipt& receipt() const { return receipt_; }
    const std::optional<LightBurst>& burst() const { return burst_.get(); }
    // While true the light shows neither the transfer clock nor the send burst.
    bool retractingTransfer() const { return retractingTransfer_; }

private:
    double now() const;
    void closeIfIdle();
    void updateSide(double pull, double t);
    void fadeSide(double t);
    std::optional<double> receiptEnd() const;
    void refreshReceiptTask();
    Task<> closeReceipt(std::optional<double> end, CancellationToken token);

    Parts parts_;
    FadingRun playback_;
    std::optional<double> sideDragPull_;
    // This drag's pull reached the peer, and no send has taken the peer's light over since.
    bool pullMirrored_ = false;
    bool fileDropReady_ = false;
    std::optional<FileHold> fileHold_;
    OutgoingReceipt receipt_;
    ExpiringBurst burst_;
    bool retractingTransfer_ = false;
    KeyedTask<std::optional<double>> receiptTask_;
};

} // namespace tavrin::surface
