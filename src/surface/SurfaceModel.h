#pragma once

#include "link/transfer/FileReception.h"
#include "outgoing/PhoneOutgoingTransfer.h"
#include "platform/runtime/KeyedTask.h"
#include "platform/runtime/Lifetime.h"
#include "surface/BottomDrop.h"
#include "surface/ClipboardSide.h"
#include "surface/EffectComposition.h"
#include "surface/FadingRun.h"
#include "surface/FeedbackSink.h"
#include "surface/IncomingSide.h"
#include "surface/SideSend.h"
#include "surface/SurfaceGeometry.h"
#include "surface/SurfaceHaptics.h"
#include "surface/SurfaceLink.h"
#include "surface/TavrinEffects.h"
#include "surface/TrialDrags.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QUuid>
#include <functional>
#include <optional>

namespace tavrin::surface {

enum class ScenePhase { active, inactive, background };

// The table of callbacks a surface hands its content, in this order. Points and x values are global
// (window) coordinates; the surface converts them. Every entry calls into the model that made the table
// and stays valid as long as that model exists; the three of sendControls() do nothing after it.
struct TavrinControls {
    std::function<void()> liftFeedback;
    std::function<void()> trialLiftFeedback;
    std::function<void()> invitationThresholdFeedback;
    // The cube's centre (none: no point) and its width; answers the raw side pull.
    std::function<double(std::optional<QPointF> point, double cubeWidth)> trackTrial;
    std::function<void(bool sent)> endTrialDrag;
    std::function<void(std::optional<double> pull, bool receiving)> trackInvitation;
    std::function<void(std::optional<double> pull, bool receiving, bool ready)> trackInvitationDrag;
    std::function<void(bool completed)> endInvitationDrag;
    std::function<void(QPointF point, std::optional<TavrinBottomTarget> bottomTarget)> trackHeldFile;
    std::function<void()> endFileHold;
    std::function<QUuid(double scheduledAt)> beginArrival;
    std::function<void(const QUuid& id, double landingAt)> landArrival;
    // The finger's x, none when it left; answers the raw side pull, 0 when not engaged.
    std::function<double(std::optional<double> x)> track;
    std::function<void(std::optional<double> pull)> trackBottom;
    std::function<void(QPointF point, bool isFile, std::function<void(bool accepted)> completion)> releaseBottom;
    std::function<void(bool ready)> setFileDropReady;
    std::function<void()> cancel;
    double sideDropBoundaryX = 0; // where the side pull reaches 0.75
    std::function<bool(double x)> isOutsideFileDropZone;
    std::function<void(std::optional<double> x, std::optional<QUuid> groupID)> trackRetraction;
    std::function<void()> commitRetraction;
    std::function<double()> release;
    std::function<void(QPointF point)> beginSending;
    std::function<void(bool success, std::optional<double> confirmedAt)> finish;
    std::function<void(std::optional<double> pull)> trackClipboardPlaceholder;
    std::function<void(QPointF point)> clipboardRelease;

    // The three entries the outgoing queue drives for a job released on this edge.
    outgoing::SendControls sendControls() const { return {release, beginSending, finish}; }
};

// Which runs one tick's light is made of. One frame is composed per tick: the bottom run's when there
// is one to show, else the side light's. The side light is driven by the first present of: the peer's
// held preview (unless a try-out runs), the outgoing run, the incoming run (while its tab shows), the
// clipboard card's run (while the Clipboard tab shows and neither the outgoing nor the incoming run
// exists), the try-out run.
struct FrameInputs {
    enum class Receipt { none, outgoing, incoming, clipboard };

    const Playback* bottom = nullptr;               // the bottom source, only while the tab is ready
    const ClipboardPlayback* clipboard = nullptr;   // the clipboard source
    const Playback* side = nullptr;                 // the side source
    bool trialMode = false;                         // the try-out run alone drives the light
    const Playback* sideLight = nullptr;            // the run that drives the side light
    Receipt receipt = Receipt::none;                // whose transfer clock and receipt the side light shows
    const LightBurst* burst = nullptr;              // the flash drawn over the content

    // The run the one composed frame shows.
    const Playback* shown() const { return bottom != nullptr ? bottom : sideLight; }
};

// What a view draws for one tick.
struct SurfaceFrame {
    TavrinEffects effects;      // handed to the content; its frame is the one composed frame
    EffectFrame bottomLight;    // the bottom light: the composed frame when it is a bottom one, else idle
    EffectFrame emberLight;     // the burned file's embers, idle without them
    std::optional<TransferFlash> flash;
    std::optional<double> artworkTime; // the held artwork's clock, none while it is off
    float pull = 0;             // the shown run's spring pull, 0...1 (the tiles' refraction bends by it)
    bool reduceMotion = false;  // the frame was composed under reduced motion
};

// The state of one edge's surface, which every tab lives in: the side, incoming, try-out, held-preview,
// clipboard and bottom runs, bursts, embers, receipts, the haptic drive and the reactions to the scene,
// the queue and the link of its edge. Plain C++ over the injected scheduler: nothing here draws.
//
// A view binds to it like this:
// - it sets the inputs: setGeometry (the surface's global frame and laid-out size) and the set... flags,
//   and calls appear() once when shown and disappear() when it goes;
// - it hands `controls()` to its content (rebuild the table when the geometry changes: it carries
//   sideDropBoundaryX as a value);
// - it subscribes a frame clock while isAnimating() holds, waking it on `changed`; on each frame at media
//   time t it calls tick(t) (the haptic drive) and draws frame(t);
// - it forwards the link's events to the reaction methods (TavrinSurfaceLink does that for a TavrinLink)
//   and follows `incomingTabRequested` and `incomingVisibilityChanged`.
// Main thread only.
class SurfaceModel final : public QObject {
    Q_OBJECT

public:
    struct Parts {
        Scheduler& scheduler;
        SurfaceLink& link;
        outgoing::PhoneOutgoingTransfer& queue;
        const outgoing::OutgoingLink& queueLink; // the same link as the queue knows it
        FeedbackSink& feedback;
        SurfaceHaptics& haptics;
        bool rightEdge = false;
        double fileTavrinInset = 14;
    };

    explicit SurfaceModel(Parts parts, QObject* parent = nullptr);
    ~SurfaceModel() override;

    // Inputs.
    void setGeometry(const QRectF& globalFrame, const QSizeF& size);
    void setTabReady(bool ready);
    void setIncomingTabReady(bool ready);
    void setTabActive(bool active);
    void setHeaderBottom(std::optional<double> globalY);
    void setFooterClearance(double clearance);
    void setReduceMotion(bool reduceMotion);
    void setScenePhase(ScenePhase phase);
    // Whether the surface can be seen (not under a full-window cover); the resting artwork floats only
    // then.
    void setOnScreen(bool onScreen);
    // The pull of an item the peer holds toward this edge (the phone surface only).
    void setHeldPreviewPull(std::optional<double> pull);
    // Runs the handlers that also take the state the surface is shown with.
    void appear();
    void disappear();

    TavrinControls controls();
    FrameInputs frameInputs() const;
    SurfaceFrame frame(double now) const;
    // The header's share of the surface's height, 0 without a header or while the tab is not ready.
    float headerFraction() const;
    bool isAnimating() const;
    // Once per drawn frame: drives the haptics from the shown run.
    void tick(double now);

    // Nothing is left for the tabs to land: an arrival still holding its receipt open lands now.
    void landPendingArrival();

    // Reactions to the link of this edge.
    void remotePullChanged();
    void receiving(link::Destination destination);
    void receptionEvent(const link::FileReception& reception);
    void remotePreviewReleaseChanged(std::optional<double> releasedAt);
    void trialPullChanged();
    void phoneTrialChanged();
    void trialDragActiveChanged();
    void clipboardMotion(const link::ClipboardDrag& drag);
    void clipboardDragChanged();
    void clipboardTabVisibleChanged();

    bool tabReady() const { return tabReady_; }
    bool fileDropReady() const { return side_.fileDropReady(); }
    const SideSend& side() const { return side_; }
    const BottomDrop& bottom() const { return bottom_; }
    const IncomingSide& incoming() const { return incoming_; }
    const TrialDrags& trial() const { return trial_; }
    const ClipboardSide& clipboard() const { return clipboard_; }
    const std::optional<Playback>& heldPreview() const { return heldPreview_.get(); }
    const SurfaceFeedback& feedback() const { return feedback_; }

Q_SIGNALS:
    // Something a view draws or reads may have changed.
    void changed();
    // A reception began: the workspace shows the tab that receives it.
    void incomingTabRequested(tavrin::link::Destination destination);
    void incomingVisibilityChanged(bool visible);

private:
    double now() const;
    link::TavrinFilePreview::Edge edge() const;
    // The ramp of item drags and retraction, measured on the laid-out width.
    SideZone itemZone() const;
    QPointF local(QPointF global) const;
    bool sceneActive() const { return scene_ == ScenePhase::active; }
    // The held and resting artwork floats by this clock: a file held, or the clipboard tab showing.
    bool artworkClockOn() const;
    void stopHaptics();
    void settle();
    void applyScenePhase();
    void followGatedRemotePull();
    std::optional<link::PhoneTrial::Stage> trialStage() const;
    std::optional<double> holdKey() const;
    Task<> driveHeldFileHaptics(std::optional<double> startedAt, CancellationToken token);
    bool hapticsHeldBack() const;

    Parts parts_;
    SurfaceFeedback feedback_;
    BottomDrop bottom_;
    SideSend side_;
    IncomingSide incoming_;
    TrialDrags trial_;
    ClipboardSide clipboard_;
    FadingRun heldPreview_;
    KeyedTask<std::optional<double>> holdTask_;

    QRectF globalFrame_;
    QSizeF size_;
    bool tabReady_ = true;
    bool incomingTabReady_ = true;
    bool tabActive_ = true;
    std::optional<double> headerBottom_;
    double footerClearance_ = 0;
    bool reduceMotion_ = false;
    ScenePhase scene_ = ScenePhase::active;
    bool onScreen_ = true;
    // False once the view went away (disappear) until it is shown again: the held-file loop waits.
    bool shown_ = true;
    std::optional<double> heldPreviewPull_;

    // What the change handlers last saw.
    bool outgoingNeedsTavrin_ = false;
    std::optional<double> gatedRemotePull_;
    std::optional<link::PhoneTrial::Stage> trialStage_;
    bool trialDragActive_ = false;
    bool showedRun_ = false;
    Lifetime lifetime_;
};

} // namespace tavrin::surface
