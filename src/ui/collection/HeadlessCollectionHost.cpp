/*
 * Drives a scroll view without a screen, with layout requests becoming turns on the view's own
 * scheduler.
 */
#include "HeadlessCollectionHost.h"

namespace tavrin::ui::collection {

HeadlessCollectionHost::HeadlessCollectionHost(ScrollView& view, QSizeF viewport, std::optional<QPointF> windowOrigin,
                                               double displayScale)
    : view_(view), windowOrigin_(windowOrigin), displayScale_(displayScale) {
    view_.setHost(this);
    // The host is attached first, so the layout this size asks for comes to it.
    view_.setViewportSize(viewport);
}

HeadlessCollectionHost::~HeadlessCollectionHost() {
    view_.setHost(nullptr);
}

void HeadlessCollectionHost::setNeedsLayout() {
    layoutTurn_ = view_.scheduler().after(0, [this] { view_.layoutIfNeeded(); });
}

} // namespace tavrin::ui::collection
