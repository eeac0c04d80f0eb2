#pragma once

#include "Geometry.h"
#include "ScrollMotion.h"
#include "platform/animation/FrameClock.h"
#include "platform/gestures/GestureSet.h"
#include "platform/gestures/Recognizers.h"
#include "platform/runtime/Scheduler.h"
#include "ui/PointerInput.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <optional>
#include <set>

namespace tavrin::ui::collection {

class ScrollView;

// What a scroll view tells about its scrolling. Velocities are points per second of content offset.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;

    // After every change of the content offset: a drag, a glide, an animation frame or a programmatic set.
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    // The finger lifts; `target` is where the glide will rest, and the delegate may move it.
    virtual void scrollViewWillEndDragging(ScrollView&, QPointF /*velocity*/, QPointF& /*target*/) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    // An animated setContentOffset ended: reached its target, or was stopped by a touch or another set.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    virtual bool scrollViewShouldScrollToTop(ScrollView&) { return true; }
    virtual void scrollViewDidScrollToTop(ScrollView&) {}
};

// Where a scroll view sits on screen, and when it lays out. The Qt Quick item is one host; tests use
// HeadlessCollectionHost. Without a host the view is in no window and lays out on the next turn.
class CollectionHost {
public:
    virtual ~CollectionHost() = default;

    // A layout pass is due; the host runs layoutIfNeeded() before it next draws.
    virtual void setNeedsLayout() = 0;
    // What is drawn moved without a layout pass (an update animation's frame, the scroll indicator).
    virtual void setNeedsDisplay() = 0;
    // The view's top-left corner in window coordinates; none while it is in no window.
    virtual std::optional<QPointF> windowOrigin() const = 0;
    virtual double displayScale() const = 0;
};

// A vertically scrolling viewport over content, with the states and callbacks that scrolling code
// depends on. The content offset is the content point shown at the viewport's top-left; the bounds are
// the offset and the viewport size. The user scrolls with the view's own pan recognizer, which lives in
// the view's gesture set beside any recognizers its owner adds; touches arrive in window coordinates.
//  - tracking: a touch is down on the view;
//  - dragging: the pan is scrolling the content;
//  - decelerating: the glide after the finger lifted, or the spring back from beyond an edge.
// A programmatic setContentOffset stops a glide or an animated scroll at once, and each of them reports
// its end exactly once, whatever ended it. Frames come from the window's frame clock; every other
// callback runs on the main thread inside the call or the event that caused it.
class ScrollView : public QObject {
    Q_OBJECT

public:
    // A drag must move this far before it scrolls; a long press allows 11 points.
    static constexpr double kPanHysteresis = 10;
    // A release slower than this does not glide.
    static constexpr double kMinimumGlideSpeed = 20;

    ScrollView(Scheduler& scheduler, animation::FrameClock& frames, QObject* parent = nullptr);
    ~ScrollView() override;

    Scheduler& scheduler() const { return scheduler_; }
    void setScrollDelegate(ScrollViewDelegate* delegate) { scrollDelegate_ = delegate; }

    // The host, or none; it must outlive the view or detach first.
    void setHost(CollectionHost* host);
    CollectionHost* host() const { return host_; }

    // Geometry. The viewport size is the host's.
    QSizeF viewportSize() const { return viewportSize_; }
    void setViewportSize(QSizeF size);
    QRectF bounds() const { return {contentOffset_, viewportSize_}; }
    QPointF contentOffset() const { return contentOffset_; }
    void setContentOffset(QPointF offset, bool animated = false);
    QSizeF contentSize() const { return contentSize_; }
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets insets);
    // The inset scrolling honours: the content inset, since nothing here adds safe areas to it.
    EdgeInsets adjustedContentInset() const { return contentInset_; }
    EdgeInsets verticalScrollIndicatorInsets() const { return indicatorInsets_; }
    void setVerticalScrollIndicatorInsets(EdgeInsets insets);
    // The offsets scrolling rests between: −top inset, and the offset that shows the content's end
    // above the bottom inset (never above the first).
    double minimumOffsetY() const;
    double maximumOffsetY() const;

    // Window coordinates; none while the view is in no window.
    bool isInWindow() const;
    std::optional<QPointF> convertFromWindow(QPointF windowPoint) const;
    std::optional<QRectF> convertToWindow(const QRectF& contentRect) const;
    double displayScale() const;

    // States.
    bool isTracking() const { return !touchesDown_.empty(); }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return motion_ && motionKind_ == MotionKind::Deceleration; }
    bool isScrollAnimating() const { return motion_ && motionKind_ == MotionKind::Animation; }
    // From a press that stopped a glide or an animated scroll until its touches are up: such a touch
    // only stops the scrolling, as on a moving list, so taps that stand in for buttons refuse it.
    bool isTouchCatchingMotion() const { return catching_; }

    // Behaviour.
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    // Drags scroll (and bounce) even when the content fits.
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool always) { alwaysBounceVertical_ = always; }
    // The view's own pan; turning it off during a drag ends the drag without a glide.
    bool isPanEnabled() const { return panEnabled_; }
    void setPanEnabled(bool enabled);
    // The wheel scrolls while the pan is off: a grid turns it on while a lifted stack is held, where on
    // the phone another finger scrolls the grid under the stack, and a mouse has only its wheel free.
    void setWheelWhilePanOff(bool scrolls) { wheelWhilePanOff_ = scrolls; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool scrolls) { scrollsToTop_ = scrolls; }
    // A tap on the status bar's stand-in: when allowed and the delegate agrees, an animated scroll to
    // the top, reported by scrollViewDidScrollToTop once there. Answers whether it scrolls.
    bool scrollToTop();
    bool showsVerticalScrollIndicator() const { return showsIndicator_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsIndicator_ = shows; }
    // Shows the indicator for a moment; the host draws it while scrollIndicatorShown(now).
    void flashScrollIndicators();
    int scrollIndicatorFlashes() const { return flashes_; }
    bool scrollIndicatorShown(double now) const;

    // A wheel or touchpad turn of `delta` points of offset: the content glides there quickly, counted as
    // decelerating like the glide after a fling, and a turn during one adds to where it was going. Held
    // to the scrolling range; nothing while the pan is off (unless the wheel is let scroll then), a drag
    // runs or the content cannot scroll.
    void scrollBy(double delta);

    // Layout passes: a change that needs one marks the view; the pass runs before the host next draws
    // (without a host, on the scheduler's next turn), or at once through layoutIfNeeded().
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();

    // Touches.
    gestures::GestureSet& gestureSet() { return gestures_; }
    gestures::PanRecognizer& panGesture() { return pan_; }
    void handlePointer(const gestures::PointerEvent& event);
    // The view lost its touches (another item took them): gestures cancel, tracking ends.
    void cancelTouches();

protected:
    // The bounds are about to change to `newBounds` (a scroll or a resize).
    virtual void boundsWillChange(const QRectF& newBounds) { (void)newBounds; }
    // One layout pass.
    virtual void layoutSubviews() {}
    void setContentSize(QSizeF size);
    // Moves the offset without stopping a motion, reporting the scroll.
    void moveContentOffset(QPointF offset);

private:
    enum class MotionKind { Deceleration, Animation };

    bool canScrollVertically() const;
    void panChanged(const gestures::GestureRecognizer& pan);
    void beginDrag();
    void dragBy(double delta);
    void endDrag(double velocity, bool glides);
    void startMotion(MotionKind kind, ScrollMotion motion);
    void stopMotion();
    // The range changed under a glide: one headed beyond it heads for its new edge instead.
    void keepGlideInRange();
    bool onFrame(double now);
    double rubberBand(double raw) const;

    Scheduler& scheduler_;
    ScrollViewDelegate* scrollDelegate_ = nullptr;
    CollectionHost* host_ = nullptr;
    QSizeF viewportSize_;
    QPointF contentOffset_;
    QSizeF contentSize_;
    EdgeInsets contentInset_;
    EdgeInsets indicatorInsets_;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool panEnabled_ = true;
    bool wheelWhilePanOff_ = false;
    bool scrollsToTop_ = true;
    bool showsIndicator_ = true;
    int flashes_ = 0;
    bool needsLayout_ = false;
    int layoutDepth_ = 0;
    ScheduledWork layoutTurn_;
    double indicatorShownUntil_ = -1;

    gestures::GestureSet gestures_;
    gestures::PanRecognizer& pan_;
    std::set<int> touchesDown_;
    GestureDeadline gestureDeadline_;
    bool dragging_ = false;
    bool catching_ = false;
    // A pan whose drag ended early (the pan was turned off) scrolls no more.
    bool panIgnored_ = false;
    double lastPanY_ = 0;
    // The offset the finger asks for; beyond an edge the view shows it rubber-banded.
    double rawDragOffset_ = 0;
    // The offset the drag last showed; another one means something else moved the content.
    double draggedTo_ = 0;

    std::optional<ScrollMotion> motion_;
    MotionKind motionKind_ = MotionKind::Deceleration;
    bool scrollingToTop_ = false;
    // The running deceleration is a wheel's steps.
    bool stepping_ = false;
    animation::FrameClock::Subscription frames_;
};

} // namespace tavrin::ui::collection
