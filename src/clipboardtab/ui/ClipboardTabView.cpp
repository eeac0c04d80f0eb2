/*
 * Ties the clipboard board to its QML view. Environment, geometry and touches go into the board;
 * its changes come back through redraw(), which builds a scene for the present time and hands each
 * card view its state. While something moves, the frame subscription repeats the same drawing
 * step.
 */
#include "ClipboardTabView.h"

namespace tavrin::clipboardtab {
namespace {

// Background leaves the switch and shares the final return, so a value outside the three cases
// counts as background as well.
surface::ScenePhase scenePhaseOf(ui::Environment::ScenePhase phase) {
    switch (phase) {
    case ui::Environment::ScenePhase::Active:
        return surface::ScenePhase::active;
    case ui::Environment::ScenePhase::Inactive:
        return surface::ScenePhase::inactive;
    case ui::Environment::ScenePhase::Background:
        break;
    }
    return surface::ScenePhase::background;
}

} // namespace

// The callbacks keep a reference to the board, so it must outlive this handler; the source is
// copied into them.
CardTouches::CardTouches(CardSource source, ClipboardBoard& board, Scheduler& scheduler, QObject* parent)
    : ui::GestureHandler(parent), scheduler_(scheduler),
      gestures_(source, [&board] { board.tapPlaceholder(); },
                [&board, source](gestures::GestureState state, QPointF translation, QPointF location) {
                    board.touch(source, state, translation, location);
                }) {}

// The parked card's touches move a pull owned by the board, while the status touches move this
// view's own statusPull_. Both can cancel the pending transfer.
ClipboardTabView::ClipboardTabView(ClipboardBoard& board, animation::FrameClock& frames, Scheduler& scheduler,
                                   ui::Environment& environment, QObject* parent)
    : QObject(parent), board_(board), scheduler_(scheduler), environment_(environment),
      phoneTouches_(CardSource::Phone, board, scheduler), placeholderTouches_(CardSource::Placeholder, board, scheduler),
      macTouches_(CardSource::Mac, board, scheduler),
      parkedTouches_(board.parkedPull(), scheduler, [&board] { board.cancelPendingTransfer(); }, [this] { redraw(); }),
      statusTouches_(statusPull_, scheduler, [&board] { board.cancelPendingTransfer(); }, [this] { redraw(); }) {
    // The result tells the frame clock whether anything still moves; redraw() wakes the
    // subscription when movement starts again.
    subscription_ = frames.subscribe(0, [this](double now) {
        draw(now);
        return isAnimating(now);
    });
    connect(&board_, &ClipboardBoard::changed, this, &ClipboardTabView::boardChanged);
    connect(&environment_, &ui::Environment::changed, this, &ClipboardTabView::followEnvironment);
    // The signals only report later changes, so both handlers run once by hand to take over the
    // starting state.
    followEnvironment();
    boardChanged();
}

void ClipboardTabView::followEnvironment() {
    board_.setReduceMotion(environment_.reduceMotion());
    board_.setScenePhase(scenePhaseOf(environment_.scenePhase()));
}

void ClipboardTabView::setGeometry(QRectF bounds, double top, double bottom, double footerHeight) {
    board_.setStage(BoardStage{bounds, QMarginsF(0, top, 0, bottom), footerHeight});
}

void ClipboardTabView::boardChanged() {
    redraw();
    Q_EMIT footerChanged();
}

// Draws at once, so a change without animation shows too, and asks for frames only if something is
// still moving at that time.
void ClipboardTabView::redraw() {
    const double now = scheduler_.clock().mediaTime();
    draw(now);
    if (isAnimating(now)) {
        subscription_.wake();
    }
}

// The status pull is not part of the board and has to be asked separately.
bool ClipboardTabView::isAnimating(double now) const {
    return board_.isAnimating(now) || statusPull_.settling(now);
}

void ClipboardTabView::draw(double now) {
    scene_ = boardScene(board_, now);
    previous_.set(scene_.previous);
    current_.set(scene_.current);
    mac_.set(scene_.mac);
    finger_.set(scene_.finger);
    // The card views compare states themselves; the status offset is compared here, so a resting
    // status emits nothing.
    if (const double offset = statusPull_.offset(now); offset != statusOffset_) {
        statusOffset_ = offset;
        Q_EMIT statusMoved();
    }
}

QString ClipboardTabView::activityText() const {
    const auto activity = board_.activity();
    if (!activity) {
        return {};
    }
    switch (*activity) {
    case link::ClipboardActivity::Waiting:
        return QStringLiteral("Waiting for Mac");
    case link::ClipboardActivity::CopyingFromMac:
        return QStringLiteral("Copying from Mac");
    case link::ClipboardActivity::WritingToMac:
        return QStringLiteral("Updating Mac clipboard");
    }
    return {};
}

// Even a transfer the board could cancel is not offered for cancelling while the finger's card is
// in its waiting phase.
bool ClipboardTabView::canCancel() const {
    return board_.canCancelPendingTransfer() && !(board_.finger() && board_.finger()->phase == DragPhase::Waiting);
}

} // namespace tavrin::clipboardtab
