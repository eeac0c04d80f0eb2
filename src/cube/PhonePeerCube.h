#pragma once

#include "PhoneCubeGeometry.h"
#include "PhoneCubePairing.h"
#include "platform/animation/AnimatedValue.h"
#include "platform/runtime/KeyedTask.h"
#include "platform/runtime/Scheduler.h"
#include "surface/SurfaceModel.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace tavrin::cube {

// The text beside the passed cube: on the receiving phone the giving phone's name and where the hint
// starts at rest, on the sending phone the waiting label.
struct PhoneCubeCue {
    enum class Kind { Receiving, Waiting };
    Kind kind = Kind::Waiting;
    QString name;
    double restingOriginX = 0;
    bool exiting = false;
    bool operator==(const PhoneCubeCue&) const = default;
};

// The cube as drawn at one moment: centre (view coordinates), width, angle in degrees and opacity.
struct PhoneCubePose {
    QPointF position;
    double width = 0;
    double angle = 0;
    double opacity = 1;
    std::optional<PhoneCubeCue> cue;
    bool operator==(const PhoneCubePose&) const = default;
};

// What the root gives the view: its inputs, the phone surface's controls and its actions.
struct PhoneCubeHooks {
    std::function<surface::TavrinControls()> controls;
    std::function<bool()> reduceMotion;
    // The view begins to close; the view is done and can go; the Cancel of the phone chooser.
    std::function<void()> close;
    std::function<void()> dismiss;
    std::function<void()> requestClose;
    // An accepted incoming cube: its offer key, centre (window coordinates), width and angle.
    std::function<void(const QByteArray&, QPointF, double, double)> incomingRelease;
    // Takes a released cube back from the root: where it is now, if it still flies.
    struct Position {
        QPointF center;
        double width = 0;
        double angle = 0;
    };
    std::function<std::optional<Position>(const QByteArray&)> incomingAbort;
    // Offers this phone's returning cube to the root; true when the root took it over.
    std::function<bool(const QByteArray&, QPointF, double, double)> outgoingReturn;
};

// The pairing cube while it passes between two phones, the same on both: on the sending phone its parked
// cube at the right edge, waiting to be pulled (and dragged back to withdraw it); on the receiving phone
// the cube another phone offers, first live while that phone still holds it, then revealed at the edge,
// gripped and pulled in to accept it, or pushed back. It keeps every piece of state the view draws from,
// follows the pairing model (refresh() after each of its changes), and plays the reveal, closing,
// confirmation and departure under the scheduler. Positions are the view's own coordinates unless said
// otherwise, times media time. Main thread only.
class PhonePeerCube {
public:
    struct Inputs {
        PhoneCubeMode mode = PhoneCubeMode::Receiving;
        bool closing = false;
        std::optional<pairing::HeldPreview> heldPreview;
        bool allowsIncomingGrip = false;
        bool operator==(const Inputs&) const = default;
    };

    PhonePeerCube(Scheduler& scheduler, PhoneCubePairing& pairing, PhoneCubeHooks hooks);
    PhonePeerCube(const PhonePeerCube&) = delete;
    PhonePeerCube& operator=(const PhonePeerCube&) = delete;
    ~PhonePeerCube();

    // The view is shown: the change handlers run once with what is there, the tasks start.
    void appear(const Inputs& inputs, QRectF frame);
    void setInputs(const Inputs& inputs);
    // The view's frame in window coordinates.
    void setFrame(QRectF frame);
    // The pairing model changed.
    void refresh();
    // The view goes: what it showed is given back or cancelled.
    void disappear();
    void setSceneActive(bool active);

    // What the view draws.
    std::optional<PhoneCubePose> cubePose(double time) const;
    double scrimOpacity(double time) const;
    // The scrim, controls and cube fade by this while closing or ending.
    double closingOpacity(double time) const { return closingOpacity_.value(time); }
    double closingDrop(double time) const { return closingDrop_.value(time); }
    bool isHeldPreview() const;
    bool interactive() const;
    // Where a touch may grip the incoming cube (view coordinates); empty: nowhere.
    QRectF incomingGripFrame() const;
    // Whether anything moves with time now, so that the view's frame clock must run.
    bool isAnimating(double time) const;
    double cubeWidth() const { return phoneCubeWidth(frame_.size()); }
    // Where the cube at the edge rests, its bob aside: the shown incoming offer's, or the parked one's.
    std::optional<QPointF> restingCenter() const;

    // The controls column: the offer picker's entries (at least two, with one shown), the issue text.
    struct PickerEntry {
        QByteArray key;
        QString name;
    };
    std::vector<PickerEntry> offerPicker() const;
    std::optional<QByteArray> shownOfferKey() const;
    std::optional<QString> issueText() const;
    void pickOffer(const QByteArray& key);

    // The "Choose an iPhone" chooser on the sending phone.
    bool nearbyPickerPresented() const { return nearbyPickerPresented_; }
    const std::vector<pairing::NearbyPhone>& nearbyChoices() const { return pairing_.nearbyChoices(); }
    void chooseNearbyPhone(const pairing::NearbyPhone& phone);
    void cancelNearbyPicker();

    // The receiving phone's grip (pan of one finger; translation in window points).
    enum class PanState { Began, Changed, Ended, Cancelled };
    void handleIncomingPan(PanState state, QPointF translation);
    // The sending phone's drag of its parked cube (location in window coordinates).
    void senderDragChanged(QPointF translation, QPointF location);
    void senderDragEnded(QPointF translation);
    // The drag was cut off (the touch cancelled, the area ungrabbed): it withdraws nothing.
    void senderDragCancelled();

    // The screen reader's view of the cube.
    QString cubeHint() const;
    bool cubeAccessible() const;
    void activateCube();
    bool canReturnCube() const { return incoming().has_value(); }
    void returnCube();

    // Derived state, as the view and the tests read it.
    std::optional<pairing::Offer> incoming() const;
    bool senderIsWaiting() const;
    std::optional<pairing::CubeReceipt> confirmedReceipt() const;
    std::optional<pairing::Departure> activeDeparture() const;
    std::optional<double> tavrinPull() const;
    bool gripping() const { return drag_.has_value(); }
    // How far the held cube has been moved from where it was gripped.
    QPointF dragOffset(double time) const { return offset(time); }
    const std::optional<QByteArray>& revealedIncoming() const { return revealedIncoming_; }
    const std::optional<QByteArray>& releasedOffer() const { return releasedOffer_; }
    bool senderCubeAway() const { return senderCubeAway_; }
    bool closingPresented() const { return closingPresentation_.has_value(); }

    // After every change of what the view draws.
    std::function<void()> onChanged;

private:
    struct Grip {
        std::optional<QByteArray> outgoingID;
        std::optional<pairing::Offer> incoming;
        double startedAt = 0;
        std::optional<CubeLayout> incomingLayout;
        double leftmost = 0;
        std::optional<double> lastIncomingPull;
        bool thresholdFeedbackReady = false;
    };
    struct Fall {
        double startedAt = 0;
        QPointF displacement;
    };
    // A cube drawn at a free place: departures, grips cut off by a departure, sinking.
    struct Flight {
        std::optional<Fall> fall;
    };
    struct ClosingPresentation {
        std::optional<PhoneCubePose> cube;
        bool waitingForPeer = false;
        std::optional<QString> issue;
        std::optional<pairing::Offer> incoming;
        std::vector<pairing::Offer> offers;
    };
    enum class Aperture { Outgoing, Incoming };

    double now() const;
    bool reduceMotion() const;
    surface::TavrinControls controls() const;
    QSizeF size() const { return frame_.size(); }
    std::optional<animation::Animation> unlessReduced(animation::Animation animation) const;
    void changed();

    std::optional<Aperture> aperture() const;
    CubeLayout offerLayout(const pairing::Offer& offer, std::optional<double> at) const;
    std::optional<double> secondsParked(std::optional<double> at) const;
    PhoneCubeCue receivingCue(const pairing::Offer& offer) const;
    QPointF offset(double time) const { return {offsetX_.value(time), offsetY_.value(time)}; }
    void setOffset(QPointF offset, const std::optional<animation::Animation>& animation = std::nullopt);
    void startFlight(QPointF position, double width, double angle);

    // Change handlers of what the view observes.
    void followEdgePull();
    void followSenderWaiting();
    void followOfferedID();
    void followHeldPreview();
    void followIncoming();
    void followCompleting(bool completing);
    void followNearbyChoices();
    void updateTasks();

    void cancelSenderHold();
    std::optional<PhoneCubeHooks::Position> abortReleasedCube();
    std::optional<pairing::Offer> grippableIncomingOffer() const;
    void finishIncomingGrip(const Grip& grip, QPointF translation);
    void cancelIncomingGrip(const CubeLayout& layout, QPointF translation);
    void settleGrip();
    // The steps of an acceptance, from a grip or the screen reader; false when the pairing model refused.
    bool acceptIncoming(const pairing::Offer& offer, const CubeLayout& layout, QPointF translation, double pull);
    void retryNearbyPicker();

    Task<> reveal(std::optional<QByteArray> key, CancellationToken token);
    Task<> animateClose(CancellationToken token);
    Task<> finishConfirmedPairing(std::optional<QByteArray> id, CancellationToken token);
    Task<> animateDeparture(std::optional<QUuid> id, CancellationToken token);
    Task<> sinkOutgoingCube(double width, bool drifting, CancellationToken token);

    Scheduler& scheduler_;
    PhoneCubePairing& pairing_;
    PhoneCubeHooks hooks_;
    Inputs inputs_;
    QRectF frame_;
    bool shown_ = false;
    bool sceneActive_ = true;

    std::optional<Grip> drag_;
    animation::AnimatedValue offsetX_;
    animation::AnimatedValue offsetY_;
    std::optional<Flight> flight_;
    animation::AnimatedValue flightX_;
    animation::AnimatedValue flightY_;
    animation::AnimatedValue flightWidth_;
    animation::AnimatedValue flightAngle_;
    animation::AnimatedValue flightOpacity_;
    std::optional<QByteArray> selectedOffer_;
    std::optional<pairing::Offer> acceptedOffer_;
    std::optional<QByteArray> releasedOffer_;
    std::optional<QByteArray> revealedIncoming_;
    // 0 while the revealed cube still waits beyond the edge, 1 once it rests in it.
    animation::AnimatedValue reveal_;
    std::set<QByteArray> announcedOffers_;
    std::optional<QByteArray> visibleHeldPreview_;
    bool senderCubeAway_ = false;
    animation::AnimatedValue away_;
    std::optional<QByteArray> visibleOutgoingOffer_;
    double parkedSince_ = 0;
    std::optional<double> releasedTavrinPull_;
    std::optional<ClosingPresentation> closingPresentation_;
    bool nearbyPickerPresented_ = false;
    animation::AnimatedValue closingDrop_;
    animation::AnimatedValue closingOpacity_;
    // The smoothing of the held preview's samples.
    std::optional<PhoneCubePose> heldFrom_;
    double heldSampleAt_ = 0;

    // What the change handlers saw last.
    std::optional<std::optional<double>> seenEdgePull_;
    std::optional<bool> seenSenderWaiting_;
    std::optional<QByteArray> seenOfferedID_;
    std::optional<std::optional<QByteArray>> seenHeldPreview_;
    std::optional<std::optional<QByteArray>> seenIncoming_;
    std::optional<bool> seenCompleting_;
    std::optional<bool> seenPickerWanted_;

    ScheduledWork pickerRetry_;
    KeyedTask<bool> closeTask_;
    KeyedTask<std::optional<QByteArray>> confirmationTask_;
    KeyedTask<std::optional<QByteArray>> revealTask_;
    KeyedTask<std::optional<QUuid>> departureTask_;
};

} // namespace tavrin::cube
