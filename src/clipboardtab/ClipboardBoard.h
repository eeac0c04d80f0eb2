#pragma once

#include "BoardLink.h"
#include "BoardStage.h"
#include "ClipboardCard.h"
#include "PastedItems.h"
#include "link/clipboard/ClipboardExchange.h"
#include "platform/animation/AnimatedValue.h"
#include "platform/gestures/GestureRecognizer.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/Scheduler.h"
#include "preview/CancellationPull.h"
#include "surface/SurfaceModel.h"

#include <QObject>
#include <QPointF>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace tavrin {
class SerialExecutor;
}
namespace tavrin::outgoing {
class PhoneOutgoingTransfer;
}

namespace tavrin::clipboardtab {

enum class DragPhase { Held, Loading, Waiting, Returning, Confirmed, Discarding };

// Which card a touch is on.
enum class CardSource { Phone, Placeholder, Mac };

// The card under the finger: at most one at a time.
struct Finger {
    QUuid id;                      // new for every drag
    double startedAt = 0;          // media time; start of the grip
    double boardFrozenAt = 0;      // since when the resting cards' float is frozen
    link::ClipboardDirection direction = link::ClipboardDirection::ToMac;
    QPointF center;                // board coordinates
    double pull = 0;               // into (toward the desktop) or out of the side tavrin
    std::optional<ClipboardCard> source; // none for the empty card
    QPointF origin;                // the resting slot it came from, board coordinates
    std::optional<QUuid> transferID;     // the link's drag this finger drives
    std::optional<QUuid> phoneCardID;    // the staged card an iPhone-card drag picked up
    std::optional<QPointF> touchStart;   // global; only iPhone-card drags, enables the bottom target
    std::optional<QPointF> touchLocation; // global
    std::optional<QPointF> parkedCenter;  // while loading or waiting
    double bottomPull = 0;
    bool localOnly = false;        // cannot reach a desktop: the side zone is animated locally only
    DragPhase phase = DragPhase::Held;
    std::optional<ClipboardCard> macLanding; // what a confirmed drop to the desktop lands as
};

// The phone card layers: a staged card or the empty card.
struct PhoneLayerID {
    std::optional<QUuid> card; // none: the empty card
    bool operator==(const PhoneLayerID&) const = default;
};

// A freshly staged card coming into view.
struct PasteReveal {
    PhoneLayerID target;
    std::optional<std::optional<link::PhoneClipboardCard>> previous; // the layer shown before, if any
    bool operator==(const PasteReveal& other) const { return target == other.target; }
};

// The Clipboard tab's board: the phone's and the desktop's cards, the card under the finger and its
// drags through the desktop's side tavrin or onto the bottom target, the paste and its loading, the
// paste reveal, and the tab's hooks (offers refreshed every 1.5 s while it shows, scene phases, the
// link's drag ending). Times are the scheduler's media time; drawn positions are pure functions of it.
// Main thread only.
class ClipboardBoard final : public QObject {
    Q_OBJECT

public:
    static constexpr double kRefreshInterval = 1.5;
    static constexpr double kLoadingIndicatorDelay = 0.22;
    static constexpr double kGripDuration = 0.28;
    static constexpr double kRevealDuration = 0.43;
    static constexpr double kDropPull = 0.75;
    static constexpr double kBoardMargin = 55;

    struct Parts {
        Scheduler& scheduler;
        BoardLink& link;
        outgoing::PhoneOutgoingTransfer& outgoing;
        // The desktop edge's controls, fresh each time (they carry the surface's geometry).
        std::function<surface::TavrinControls()> controls;
        pasteboard::Pasteboard& pasteboard;
        // Where pictures are decoded and card bitmaps drawn.
        SerialExecutor& worker;
    };

    explicit ClipboardBoard(Parts parts);
    ~ClipboardBoard() override;

    // The view's inputs.
    void setStage(const BoardStage& stage);
    void setScenePhase(surface::ScenePhase phase);
    void setReduceMotion(bool reduceMotion);
    // The tab came on screen or left it.
    void appear();
    void disappear();

    // Touches of a card's touch layer; translation and location in global coordinates.
    void touch(CardSource source, gestures::GestureState state, QPointF translation, QPointF location);
    // A tap on the empty card, or its accessibility action.
    void tapPlaceholder();
    // The paste control: the providers of the clipboard as it is now.
    void paste();
    // The accessibility actions "Send to Mac" and "Copy from Mac".
    void accessibleDrop(link::ClipboardDirection direction);
    // Whether the pending transfer can be cancelled now, and its cancel.
    bool canCancelPendingTransfer() const;
    void cancelPendingTransfer();
    // The parked card pulled away to cancel: its touch layer moves this pull, which every parked card
    // starts afresh; the card is drawn moved by it.
    preview::CancellationPull& parkedPull() { return parkedPull_; }

    // What the board shows.
    const std::optional<Finger>& finger() const { return finger_; }
    const std::optional<BoardStage>& stage() const { return stage_; }
    bool isLoading() const { return loading_ != nullptr; }
    bool showsLoadingIndicator() const { return showsLoadingIndicator_; }
    const std::optional<PasteReveal>& pasteReveal() const { return pasteReveal_; }
    double revealProgress(double time) const { return revealProgress_.value(time); }
    const std::optional<link::PhoneClipboardCard>& displacedCard() const { return displacedCard_; }
    std::optional<QUuid> liftedID() const { return liftedID_; }
    double liftAmount(double time) const { return lift_.value(time); }
    // The phone card the board shows: the displaced one while a desktop card is carried out.
    const std::optional<link::PhoneClipboardCard>& shownPhoneCard() const;
    // The desktop's offer when it may be shown.
    std::optional<link::ClipboardOffer> shownMacOffer() const;
    // The resting cards' float origin (none with reduce motion) and when it is frozen.
    std::optional<double> floatStart() const;
    double artworkStartedAt() const { return artworkStartedAt_; }
    double boardPauseDuration() const { return boardPauseDuration_; }
    bool reduceMotion() const { return reduceMotion_; }
    // Where the finger's card is drawn at `time`, board coordinates (the grip pulls it under the touch).
    QPointF fingerCardCenter(double time) const;
    std::optional<link::ClipboardActivity> activity() const { return clipboard().activity(); }
    // The footer: the error shown (a notice that is no success), whether the update hint shows.
    std::optional<QString> footerError() const;
    bool showsUpdateHint() const;
    bool showsStatusLine() const;
    bool showsBottomPrompt() const;
    // Cards on this stage.
    ClipboardCard cardOf(const link::ClipboardPreview& preview, const link::PhoneClipboardCard* phone) const;
    // Whether anything is still moving at `time`.
    bool isAnimating(double time) const;

Q_SIGNALS:
    void changed();

private:
    using Direction = link::ClipboardDirection;

    double now() const;
    surface::TavrinControls controls() const { return parts_.controls(); }
    link::ClipboardExchange& clipboard() const { return parts_.link.clipboard(); }
    bool hasNoPairing() const;
    bool queueIdle() const;
    void follow();

    // Drags.
    void trackPlaceholder(QPointF movement, std::optional<QPointF> location, const BoardStage& stage);
    void track(Direction direction, QPointF movement, std::optional<QPointF> location, const BoardStage& stage);
    bool startFinger(Direction direction, std::optional<QPointF> location, const BoardStage& stage);
    void moveFinger(Direction direction, QPointF movement, std::optional<QPointF> location, const BoardStage& stage);
    void endDrag(Direction direction, std::optional<QPointF> location, const BoardStage& stage);
    void releasePlaceholder(QPointF movement, const BoardStage& stage);
    link::TavrinFilePreview::Pose poseFor(const Finger& finger, const BoardStage& stage) const;
    QPointF parkedCenter(const Finger& finger, const BoardStage& stage) const;
    void discardCard(const QUuid& cardID, QPointF point, const BoardStage& stage);
    void returnCard();
    void confirmDrop(const BoardStage& stage);
    void finishCardMotion(const QUuid& id);
    void clearFinger();
    void reconcileDrag();
    void leaveBoard();
    void abortUnreleasedLinkDrag();
    // Moves the drawn card from where it was seen to where the finger's state now puts it.
    void moveDrawnCard(QPointF visual, const std::optional<animation::Animation>& animation);
    void endMotionAfter(double seconds, const QUuid& id);
    double motionDuration() const { return reduceMotion_ ? 0.15 : 0.29; }

    // Pastes.
    void pastePlaceholder(std::optional<std::pair<QPointF, BoardStage>> drop);
    void startLoad(ItemProviders providers, std::int64_t changeCount,
                   std::optional<std::pair<QPointF, BoardStage>> drop);
    Task<> loadClipboard(ItemProviders providers, std::int64_t changeCount,
                         std::optional<std::pair<QPointF, BoardStage>> drop, CancellationToken token);
    // Nothing usable (or too much) is staged too: the link says so, as for every paste, and says what the
    // paste left out.
    void stage(const PastedItems& pasted, const QImage& bitmap, std::int64_t changeCount, bool dropped);
    // Stops the running load; a card parked for it stays.
    void cancelLoadTask();
    // Stops the running load and returns a card parked for it.
    void cancelClipboardLoading();
    void startReveal(PasteReveal reveal);

    // Hooks.
    // A new finger (or none) replaces the current one; the lift follows its id.
    void fingerIDChanged(std::optional<Finger> finger);
    void scheduleConfirmation();

    Parts parts_;
    std::unique_ptr<CardPictures> pictures_;
    std::optional<BoardStage> stage_;
    surface::ScenePhase scenePhase_ = surface::ScenePhase::active;
    bool reduceMotion_ = false;
    bool onScreen_ = false;

    std::optional<Finger> finger_;
    std::optional<link::PhoneClipboardCard> displacedCard_;
    std::optional<QUuid> liftedID_;
    double artworkStartedAt_;
    double boardPauseDuration_ = 0;
    animation::AnimatedValue drawnX_;
    animation::AnimatedValue drawnY_;
    animation::AnimatedValue lift_;
    ScheduledWork motionEnd_;
    preview::CancellationPull parkedPull_;

    std::shared_ptr<CancellationSource> loading_;
    bool showsLoadingIndicator_ = false;
    ScheduledWork loadingIndicator_;

    std::optional<PasteReveal> pasteReveal_;
    animation::AnimatedValue revealProgress_;

    ScheduledWork refresh_;
    std::optional<QUuid> lastDragID_;
    std::optional<link::ClipboardActivity> lastActivity_;
    bool lastTabVisible_ = false;
    std::optional<double> confirmationKey_;
    ScheduledWork confirmation_;
    QObject following_;
};

} // namespace tavrin::clipboardtab
