#pragma once

#include "Lift.h"
#include "LiftBurner.h"
#include "LiftLink.h"
#include "LiftServices.h"
#include "LiftViewer.h"
#include "PreviewImages.h"
#include "StackTracker.h"
#include "outgoing/OutgoingLink.h"
#include "outgoing/PhoneOutgoingTransfer.h"
#include "platform/animation/Animation.h"
#include "platform/gestures/GestureRecognizer.h"
#include "platform/runtime/Scheduler.h"
#include "preview/PairingCubeFlights.h"
#include "surface/SurfaceModel.h"
#include "surface/TavrinRecoveryCue.h"

#include <QObject>
#include <QSet>
#include <map>
#include <memory>
#include <set>

namespace tavrin::lift {

class LiftSender;

// One side of the screen a lift can be sent to: the desktop on the left, the other phone on the right.
struct LiftRoute {
    LiftLink* link = nullptr;
    outgoing::OutgoingLink* queueLink = nullptr; // the queue's own view of the same link
    photos::PhotoSendLink* sendLink = nullptr;
    std::function<surface::TavrinControls()> controls; // the surface's current table
    std::function<void()> openSetup; // the phone's pairing setup; the desktop asks through its link
};

// What the Photos tab hands the lift from the root.
struct LiftHooks {
    std::function<void()> warmPairingDiscovery;
    // A pairing-cube drag toward a side with its pull and pose, or its end (no side, 0, no pose).
    std::function<void(std::optional<preview::PairingCubeSide>, double pull,
                       std::optional<link::TavrinFilePreview::Pose>)> trackPairingPreview;
    // Starts cube pairing with a dropped cube; whether it took the cube.
    std::function<bool(preview::PairingCubeSide, link::TavrinFilePreview::Pose, double pull,
                       std::optional<preview::PairingCubeDragSource>)> connectWithCube;
    std::function<void(const QString&)> announce;
};

// One event of the press-and-hold on a photo: its state and the finger in window coordinates.
struct HoldEvent {
    gestures::GestureState state = gestures::GestureState::Began;
    QPointF location;
};

// The Photos tab's state that lifts share.
struct LiftState {
    std::optional<Lift> lift;
    bool dragToPhone = false; // the route aimed at is the other phone's
    std::vector<SelectedPhoto> selectedPhotos; // the viewer's selection, in order
    std::map<QUuid, QString> releasedTiles; // card id -> asset of every photo still travelling; hidden tiles
    std::set<QUuid> returningIDs; // cards of the overlay still flying home
    std::optional<preview::PairingCubeTileReturn> pairingCubeReturn;
    QSet<QString> deletingAssets; // photos whose burn is under way; the grid shows them leaving
    std::optional<QString> deletionIssue; // the "Couldn’t Delete" alert's text
    // The last burn's cue for the recovery plume and toast, set only while the tab was active.
    std::optional<surface::TavrinRecoveryCue> recoveryToast;
};

// The photo lift of the Photos tab: a held photo becomes a lift, gathers tapped photos into its stack,
// follows the finger toward the desktop's tavrin (left), the other phone's (right) or the bottom target
// with the peer's live preview, and on release is sent, burned or flown back into its tiles. The one
// owner of LiftState. Every change says how it animates (`lastAnimation`) before `changed` is emitted.
// Main thread.
class LiftController final : public QObject {
    Q_OBJECT
    // The "Couldn’t Delete" alert's text; empty while there is none.
    Q_PROPERTY(QString deletionIssue READ deletionIssue NOTIFY changed)

public:
    struct Environment {
        Scheduler& scheduler;
        LiftLibrary& library;
        LiftTiles& tiles;
        outgoing::PhoneOutgoingTransfer& outgoing;
        PreviewEncoder& encoder;
        LiftRoute mac;
        LiftRoute phone;
        LiftHooks hooks;
        QString pairingCubeAssetID;
        QImage cubeArtwork;
        std::function<bool()> reduceMotion;
        std::function<double()> bottomSafeArea;
        // The tab shows and the scene is active; a burn asks the user only then.
        std::function<bool()> isActive;
    };

    // How far the finger must travel for a drag, and sideways for a send.
    static constexpr double kDragDistance = 12;
    static constexpr double kSendDistance = 24;
    static constexpr double kReadyPull = 0.75;

    explicit LiftController(Environment environment, QObject* parent = nullptr);
    ~LiftController() override;

    const LiftState& state() const { return state_; }
    const std::optional<Lift>& lift() const { return state_.lift; }
    const std::optional<animation::Animation>& lastAnimation() const { return lastAnimation_; }
    Scheduler& scheduler() { return env_.scheduler; }
    bool reduceMotion() const { return env_.reduceMotion && env_.reduceMotion(); }

    // Every hold event of a grid tile: the pressed asset, its tile's picture and frame, the tab's bounds.
    void handleHold(const HoldEvent& event, const photostore::AssetRef& asset, const QImage& image, const QRectF& frame,
                    const QRectF& bounds);
    // A tap on a tile while a lift exists.
    void addToStack(const photostore::AssetRef& asset, const QImage& image, const QRectF& source);
    bool canAddToStack() const { return state_.lift && state_.lift->takesInput(); }
    // The one-photo send of the accessibility action, to the desktop.
    void send(const photostore::AssetRef& asset);
    // Returns the lift to its tiles; nothing while it is returning already.
    void cancelLift(std::optional<QRectF> bounds, bool returnsToGrid);
    // Drops the lift at once (the tab went away or to the background).
    void discardLift();
    // The photo of a viewer closed by a drag flies into its tile as a lift of its own (returning, with
    // its dismissal flight); once it has arrived the lift goes and the viewer is cleared.
    void flyHome(Lift lift);

    // The open photo viewer of the tab, none while the tab has none. Not owned.
    void setViewer(LiftViewer* viewer) { viewer_ = viewer; }
    LiftViewer* viewer() const { return viewer_; }

    // The viewer's selection, in order (at most 24).
    void setSelectedPhotos(std::vector<SelectedPhoto> photos);
    // The viewer's selection that a lift of `asset` carries along.
    std::vector<SelectedPhoto> selection(const QString& asset) const;
    // The live preview's pose of a lift toward a route.
    link::TavrinFilePreview::Pose heldPose(const Lift& lift, const QRectF& bounds, bool toPhone) const;
    // Shows the tiles of those cards again.
    void revealReleasedTiles(const std::set<QUuid>& ids);
    void setReturningIDs(std::set<QUuid> ids);
    void finishPairingCubeReturn();
    QString deletionIssue() const { return state_.deletionIssue.value_or(QString()); }
    Q_INVOKABLE void dismissDeletionIssue();

    LiftRoute& route(bool toPhone) { return toPhone ? env_.phone : env_.mac; }
    const Environment& environment() const { return env_; }

Q_SIGNALS:
    void changed();

private:
    friend class LiftSender;
    friend class LiftBurner;

    void begin(const HoldEvent& event, const photostore::AssetRef& asset, const QImage& image, const QRectF& frame);
    void move(const HoldEvent& event, const photostore::AssetRef& asset, const QRectF& bounds);
    void moveOverBottom(Lift lift, const HoldEvent& event, const surface::TavrinBottomTarget& target,
                        const QRectF& bounds);
    void endFileHolds();
    void updateDragEdge(bool towardPhone);
    void beginReturn(std::optional<QRectF> destination, bool dismissingViewer);
    bool viewerOpen() const { return viewer_ && viewer_->isOpen(); }
    // A lift handed over (sent, or taken by cube pairing) takes an open viewer with it.
    void clearViewer() {
        if (viewerOpen()) {
            viewer_->clear();
        }
    }
    void endPairingPreview();
    bool isCube(const QString& asset) const { return !env_.pairingCubeAssetID.isEmpty() && asset == env_.pairingCubeAssetID; }
    void settle(const QUuid& liftID);
    void join(const QUuid& liftID, const QUuid& photoID);
    // Replaces the state's lift (or clears it) with how the change animates.
    void setLift(std::optional<Lift> lift, std::optional<animation::Animation> animation = std::nullopt);
    void publish(std::optional<animation::Animation> animation);
    animation::Animation settleSpring() const;

    Environment env_;
    LiftState state_;
    std::optional<animation::Animation> lastAnimation_;
    PreviewImages images_;
    StackTracker stack_;
    std::unique_ptr<LiftSender> sender_;
    LiftBurner burner_{*this};
    LiftViewer* viewer_ = nullptr;
    // The next turn's settling of a touched lift, the tapped photos' flights into the stack, the return.
    ScheduledWork settle_;
    std::vector<ScheduledWork> joins_;
    ScheduledWork landing_;
    // The cube photo's flight back into its tile: the tile shows when it lands and the return ends after
    // its fade, whether or not a view draws it.
    preview::TileReturnTimeline cubeReturn_;
};

} // namespace tavrin::lift
