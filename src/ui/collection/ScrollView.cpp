/*
 * Turns pointer drags, wheel steps and programmatic requests into a content offset. Changes of
 * offset go through moveContentOffset(), which asks for layout and tells the delegate; drags reach
 * it from panChanged() and running motions from onFrame(). One motion at most is held at a time:
 * startMotion() sets it, stopMotion() clears it and reports its end, and endDrag() chooses between
 * a spring, a glide and rest. Delegate callbacks can re-enter these methods, which is why
 * onFrame() works on a copy and stopMotion() clears its state first.
 */
#include "ScrollView.h"

#include <algorithm>
#include <cmath>

namespace tavrin::ui::collection {

namespace {
// How long the scroll indicator stays after scrolling stops, and after a flash.
constexpr double kIndicatorLinger = 0.5;
constexpr double kIndicatorFlash = 0.9;
// A layout pass whose delegate keeps asking for another gives up after this many.
constexpr int kMaximumLayoutDepth = 8;
// Beyond an edge the content follows the finger less and less: this share of a viewport at most.
constexpr double kRubberBandShare = 0.55;

double clamped(double value, double minimum, double maximum) {
    return std::min(std::max(value, minimum), maximum);
}
} // namespace

ScrollView::ScrollView(Scheduler& scheduler, animation::FrameClock& frames, QObject* parent)
    : QObject(parent), scheduler_(scheduler), pan_(gestures_.add<gestures::PanRecognizer>(kPanHysteresis)) {
    pan_.shouldReceive = [this](QPointF) { return panEnabled_; };
    pan_.shouldBegin = [this](const gestures::GestureRecognizer&) { return panEnabled_ && canScrollVertically(); };
    pan_.onAction = [this](const gestures::GestureRecognizer& pan) { panChanged(pan); };
    frames_ = frames.subscribe(0, [this](double now) { return onFrame(now); });
}

ScrollView::~ScrollView() = default;

void ScrollView::setHost(CollectionHost* host) {
    host_ = host;
    layoutTurn_.cancel();
    // setNeedsLayout() returns early while the flag is set, so it is cleared here to pass a
    // waiting request on to the new host, or to the scheduler when there is none.
    if (needsLayout_) {
        needsLayout_ = false;
        setNeedsLayout();
    }
}

void ScrollView::setViewportSize(QSizeF size) {
    if (size == viewportSize_) {
        return;
    }
    boundsWillChange(QRectF(contentOffset_, size));
    viewportSize_ = size;
    setNeedsLayout();
}

void ScrollView::setContentOffset(QPointF offset, bool animated) {
    stopMotion();
    if (!animated) {
        moveContentOffset(offset);
        return;
    }
    // The horizontal part jumps at once; only the vertical part is animated.
    moveContentOffset({offset.x(), contentOffset_.y()});
    if (offset.y() != contentOffset_.y()) {
        const double now = scheduler_.clock().mediaTime();
        startMotion(MotionKind::Animation, ScrollMotion::animate(now, contentOffset_.y(), offset.y()));
    }
}

void ScrollView::moveContentOffset(QPointF offset) {
    if (offset == contentOffset_) {
        return;
    }
    // The hook gets the new bounds while contentOffset_ still holds the old offset, so both are at
    // hand during the call.
    boundsWillChange(QRectF(offset, viewportSize_));
    contentOffset_ = offset;
    setNeedsLayout();
    if (scrollDelegate_) {
        scrollDelegate_->scrollViewDidScroll(*this);
    }
}

void ScrollView::setContentInset(EdgeInsets insets) {
    if (insets == contentInset_) {
        return;
    }
    contentInset_ = insets;
    keepGlideInRange();
    setNeedsLayout();
}

void ScrollView::setVerticalScrollIndicatorInsets(EdgeInsets insets) {
    if (insets == indicatorInsets_) {
        return;
    }
    indicatorInsets_ = insets;
    if (host_) {
        host_->setNeedsDisplay();
    }
}

void ScrollView::setContentSize(QSizeF size) {
    contentSize_ = size;
    keepGlideInRange();
}

// Replans a deceleration whose target fell outside the range when the insets or content size
// changed. If the maximum drops from 1000 to 600, a glide toward 1000 that is now at 500 starts
// again from there at its current speed, while one at 700 springs to 600. The motion is replaced
// directly, so the delegate hears neither an end nor a new beginning.
void ScrollView::keepGlideInRange() {
    if (!isDecelerating()) {
        return;
    }
    const double minimum = minimumOffsetY();
    const double maximum = maximumOffsetY();
    const double target = motion_->target();
    if (target >= minimum && target <= maximum) {
        return;
    }
    const double now = scheduler_.clock().mediaTime();
    const double y = contentOffset_.y();
    const double velocity = motion_->velocity(now);
    // The replacement is no wheel step, so the next scrollBy() counts from the offset, not from
    // this motion's target.
    stepping_ = false;
    motion_ = y < minimum || y > maximum ? ScrollMotion::springBack(now, y, velocity, clamped(y, minimum, maximum))
                                         : ScrollMotion::glide(now, y, velocity, minimum, maximum, bounces_);
}

double ScrollView::minimumOffsetY() const {
    return -contentInset_.top;
}

double ScrollView::maximumOffsetY() const {
    // Content of 1000 in a viewport of 600 with a bottom inset of 30 gives 430. Content too short
    // to scroll gives the minimum, so the range never turns inside out.
    return std::max(minimumOffsetY(), contentSize_.height() - viewportSize_.height() + contentInset_.bottom);
}

bool ScrollView::isInWindow() const {
    return host_ && host_->windowOrigin();
}

std::optional<QPointF> ScrollView::convertFromWindow(QPointF windowPoint) const {
    const auto origin = host_ ? host_->windowOrigin() : std::nullopt;
    if (!origin) {
        return std::nullopt;
    }
    // With the window origin at y 100 and an offset of 400, window y 150 is content y 450;
    // convertToWindow() is the inverse.
    return windowPoint - *origin + contentOffset_;
}

std::optional<QRectF> ScrollView::convertToWindow(const QRectF& contentRect) const {
    const auto origin = host_ ? host_->windowOrigin() : std::nullopt;
    if (!origin) {
        return std::nullopt;
    }
    return contentRect.translated(*origin - contentOffset_);
}

double ScrollView::displayScale() const {
    return host_ ? host_->displayScale() : 1.0;
}

void ScrollView::setPanEnabled(bool enabled) {
    panEnabled_ = enabled;
    if (!enabled && dragging_) {
        // The recognizer may still be following the finger, so panChanged() drops its reports
        // until that pan ends or is cancelled.
        panIgnored_ = true;
        endDrag(0, false);
    }
}

bool ScrollView::scrollToTop() {
    if (!scrollsToTop_ || (scrollDelegate_ && !scrollDelegate_->scrollViewShouldScrollToTop(*this))) {
        return false;
    }
    setContentOffset({contentOffset_.x(), minimumOffsetY()}, true);
    // The flag is set after setContentOffset() because the stopMotion() inside would clear it.
    // Already at the top, no animation starts and the delegate is told here instead of in
    // onFrame().
    if (isScrollAnimating()) {
        scrollingToTop_ = true;
    } else if (scrollDelegate_) {
        scrollDelegate_->scrollViewDidScrollToTop(*this);
    }
    return true;
}

void ScrollView::flashScrollIndicators() {
    ++flashes_;
    indicatorShownUntil_ = std::max(indicatorShownUntil_, scheduler_.clock().mediaTime() + kIndicatorFlash);
    frames_.wake();
    if (host_) {
        host_->setNeedsDisplay();
    }
}

bool ScrollView::scrollIndicatorShown(double now) const {
    return showsIndicator_ && (dragging_ || motion_ || now < indicatorShownUntil_);
}

void ScrollView::setNeedsLayout() {
    if (needsLayout_) {
        return;
    }
    needsLayout_ = true;
    if (host_) {
        host_->setNeedsLayout();
    } else {
        layoutTurn_ = scheduler_.after(0, [this] { layoutIfNeeded(); });
    }
}

void ScrollView::layoutIfNeeded() {
    // A delegate may ask for a pass from inside one; that nests, but only so deep.
    if (layoutDepth_ >= kMaximumLayoutDepth) {
        return;
    }
    ++layoutDepth_;
    for (int pass = 0; needsLayout_ && pass < kMaximumLayoutDepth; ++pass) {
        // Cleared before the pass, so a request made during layoutSubviews() sets it again and the
        // loop runs once more.
        needsLayout_ = false;
        layoutTurn_.cancel();
        layoutSubviews();
    }
    --layoutDepth_;
}

void ScrollView::scrollBy(double delta) {
    if (!(panEnabled_ || wheelWhilePanOff_) || dragging_ || !canScrollVertically() || delta == 0) {
        return;
    }
    const double from = contentOffset_.y();
    // Wheel steps in quick succession add up on the target: on the way from 100 to 150 and now at
    // 120, another 50 leads to 200, not 170.
    const double base = stepping_ && isDecelerating() ? motion_->target() : from;
    const double target = clamped(base + delta, minimumOffsetY(), maximumOffsetY());
    if (target == base) {
        return;
    }
    stopMotion();
    if (scrollDelegate_) {
        scrollDelegate_->scrollViewWillBeginDecelerating(*this);
    }
    startMotion(MotionKind::Deceleration, ScrollMotion::step(scheduler_.clock().mediaTime(), from, target));
    stepping_ = true;
}

void ScrollView::handlePointer(const gestures::PointerEvent& event) {
    using gestures::PointerPhase;
    if (event.phase == PointerPhase::Pressed) {
        const bool first = touchesDown_.empty();
        touchesDown_.insert(event.pointId);
        if (first) {
            catching_ = motion_.has_value();
            stopMotion(); // a touch catches a glide or an animated scroll where it is
        }
    }
    gestures_.handle(event);
    if (event.phase == PointerPhase::Released || event.phase == PointerPhase::Cancelled) {
        touchesDown_.erase(event.pointId);
        if (touchesDown_.empty()) {
            catching_ = false;
            if (!dragging_ && !motion_) {
                endDrag(0, false); // a caught glide left beyond an edge springs back
            }
        }
    }
    gestureDeadline_.arm(gestures_, scheduler_);
}

void ScrollView::cancelTouches() {
    gestures_.cancelAll();
    touchesDown_.clear();
    catching_ = false;
    gestureDeadline_.cancel();
    panIgnored_ = false;
    if (!dragging_ && !motion_) {
        endDrag(0, false);
    }
}

bool ScrollView::canScrollVertically() const {
    return alwaysBounceVertical_ || maximumOffsetY() > minimumOffsetY();
}

void ScrollView::panChanged(const gestures::GestureRecognizer& pan) {
    using gestures::GestureState;
    const GestureState state = pan.state();
    const bool finished = state == GestureState::Ended || state == GestureState::Cancelled;
    if (panIgnored_) {
        panIgnored_ = !finished;
        return;
    }
    const double y = pan.location().y();
    switch (state) {
    case GestureState::Began: {
        // The content follows the finger from where it passed the hysteresis, so it does not jump.
        const QPointF travel = pan.location() - pan.startLocation();
        const double distance = std::hypot(travel.x(), travel.y());
        beginDrag();
        // With a hysteresis of 10, say, a pan from y 300 first reported at 285 counts from 290, so
        // the content moves 5 and not 15.
        lastPanY_ = pan.startLocation().y() + (distance > 0 ? travel.y() * std::min(kPanHysteresis / distance, 1.0) : 0);
        dragBy(lastPanY_ - y);
        lastPanY_ = y;
        break;
    }
    case GestureState::Changed:
        // A finger moving up lowers y and raises the offset, hence the reversed difference here
        // and the negated velocity at the end.
        dragBy(lastPanY_ - y);
        lastPanY_ = y;
        break;
    case GestureState::Ended:
        dragBy(lastPanY_ - y);
        endDrag(-pan.velocity().y(), true);
        break;
    case GestureState::Cancelled:
        endDrag(0, false);
        break;
    case GestureState::Possible:
    case GestureState::Failed:
        break;
    }
}

void ScrollView::beginDrag() {
    stopMotion();
    dragging_ = true;
    // rawDragOffset_ is where the content would be without resistance; draggedTo_ is the offset
    // last derived from it.
    rawDragOffset_ = contentOffset_.y();
    draggedTo_ = rawDragOffset_;
    if (scrollDelegate_) {
        scrollDelegate_->scrollViewWillBeginDragging(*this);
    }
}

// Beyond an edge the content first moves 0.55 points per point of drag, then less and less,
// approaching one viewport height without reaching it. In a viewport of 600, a raw offset 100
// beyond the edge shows about 50 beyond. Without bounces the offset stops at the edge, as it does
// without a height, which would mean dividing by zero.
double ScrollView::rubberBand(double raw) const {
    const double minimum = minimumOffsetY();
    const double maximum = maximumOffsetY();
    const double height = viewportSize_.height();
    if (!bounces_ || height <= 0) {
        return clamped(raw, minimum, maximum);
    }
    const auto band = [&](double beyond) { return (1 - 1 / (beyond * kRubberBandShare / height + 1)) * height; };
    if (raw < minimum) {
        return minimum - band(minimum - raw);
    }
    if (raw > maximum) {
        return maximum + band(raw - maximum);
    }
    return raw;
}

void ScrollView::dragBy(double delta) {
    if (delta == 0) {
        return;
    }
    if (contentOffset_.y() != draggedTo_) {
        rawDragOffset_ = contentOffset_.y(); // something else moved the content: go on from there
    }
    // The raw offset keeps growing beyond an edge, so a finger that turns back retraces the same
    // curve.
    rawDragOffset_ += delta;
    draggedTo_ = rubberBand(rawDragOffset_);
    moveContentOffset({contentOffset_.x(), draggedTo_});
}

// Ends a drag or, when dragging_ is false, only settles content left beyond an edge. The motion is
// chosen first, then the delegate hears that the drag ended and whether a motion follows, and the
// motion starts last.
void ScrollView::endDrag(double velocity, bool glides) {
    const double now = scheduler_.clock().mediaTime();
    const double y = contentOffset_.y();
    const double minimum = minimumOffsetY();
    const double maximum = maximumOffsetY();
    const double edge = clamped(y, minimum, maximum);
    const bool beyondEdge = y != edge;
    if (!glides || std::abs(velocity) < kMinimumGlideSpeed) {
        velocity = 0;
    }
    std::optional<ScrollMotion> motion;
    if (dragging_) {
        // The delegate is offered the resting place: from 900 at 1001 points per second that is
        // 1400, clamped to a maximum of 1000. If it answers 950 instead, the glide starts at 50 ×
        // 2.002, about 100 points per second, whatever the release speed was.
        const QPointF proposed(contentOffset_.x(), beyondEdge ? edge : clamped(ScrollMotion::restingPoint(y, velocity), minimum, maximum));
        QPointF target = proposed;
        if (scrollDelegate_) {
            scrollDelegate_->scrollViewWillEndDragging(*this, {0, velocity}, target);
        }
        if (target.y() != proposed.y()) {
            // Pulled past an edge, the content springs to the delegate's place as it would to the edge.
            motion = beyondEdge ? ScrollMotion::springBack(now, y, velocity, target.y())
                                : ScrollMotion::glideTo(now, y, target.y());
        }
    }
    if (!motion && beyondEdge) {
        motion = ScrollMotion::springBack(now, y, velocity, edge);
    } else if (!motion && velocity != 0) {
        motion = ScrollMotion::glide(now, y, velocity, minimum, maximum, bounces_);
    }
    if (dragging_) {
        dragging_ = false;
        indicatorShownUntil_ = std::max(indicatorShownUntil_, now + kIndicatorLinger);
        frames_.wake();
        if (scrollDelegate_) {
            scrollDelegate_->scrollViewDidEndDragging(*this, motion.has_value());
        }
    }
    if (motion) {
        if (scrollDelegate_) {
            scrollDelegate_->scrollViewWillBeginDecelerating(*this);
        }
        startMotion(MotionKind::Deceleration, *motion);
    }
}

// Replaces a motion without telling the delegate; setContentOffset() and scrollBy() call
// stopMotion() first so that the old one's end is reported.
void ScrollView::startMotion(MotionKind kind, ScrollMotion motion) {
    motion_ = motion;
    motionKind_ = kind;
    frames_.wake();
}

void ScrollView::stopMotion() {
    if (!motion_) {
        return;
    }
    const MotionKind kind = motionKind_;
    // The motion and its flags are cleared before the delegate is called, so a new motion started
    // from the callback survives.
    motion_.reset();
    scrollingToTop_ = false;
    stepping_ = false;
    indicatorShownUntil_ = std::max(indicatorShownUntil_, scheduler_.clock().mediaTime() + kIndicatorLinger);
    if (!scrollDelegate_) {
        return;
    }
    if (kind == MotionKind::Deceleration) {
        scrollDelegate_->scrollViewDidEndDecelerating(*this);
    } else {
        scrollDelegate_->scrollViewDidEndScrollingAnimation(*this);
    }
}

bool ScrollView::onFrame(double now) {
    if (motion_) {
        // The copy lets the check below tell by the end time whether motion_ is still the one this
        // frame moved.
        const ScrollMotion motion = *motion_;
        moveContentOffset({contentOffset_.x(), motion.position(now)});
        // The delegate may have stopped or replaced the motion while it heard of the scroll.
        if (motion_ && motion_->endsAt() == motion.endsAt() && motion.isFinished(now)) {
            const bool reachedTop = scrollingToTop_;
            stopMotion();
            if (reachedTop && scrollDelegate_) {
                scrollDelegate_->scrollViewDidScrollToTop(*this);
            }
        }
    }
    if (host_) {
        host_->setNeedsDisplay();
    }
    // This stays true until the indicator's time has passed, so the last frame asks for a redraw
    // without it.
    return motion_.has_value() || now < indicatorShownUntil_;
}

} // namespace tavrin::ui::collection
