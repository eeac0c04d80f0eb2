/*
 * Gathers the title, the held flag, the text size and the item's place in the window into one
 * request for the surface's view. The setters, the environment follower and the geometry and
 * ancestor hooks lead to report(), which sizes the item and sends the whole request anew. Nothing
 * is sent before the component is complete. A view that is left behind, by a swap or by
 * destruction, is sent an empty request.
 */
#include "surface/ui/TavrinBottomPrompt.h"

#include "surface/ui/PromptRaster.h"

#include <QQuickWindow>

namespace tavrin::surface {

TavrinBottomPrompt::TavrinBottomPrompt(QQuickItem* parent)
    : QQuickItem(parent), environment_([this] { report(); }) {
    // A disabled item takes no mouse or touch input in Qt Quick.
    setEnabled(false);
}

TavrinBottomPrompt::~TavrinBottomPrompt() {
    if (view_) {
        view_->setBottomPrompt(std::nullopt);
    }
}

void TavrinBottomPrompt::setView(SurfaceView* view) {
    if (view == view_) {
        return;
    }
    // The old view must be cleared before the pointer moves on, or it would keep the last request
    // of an item that no longer reports to it.
    if (view_) {
        view_->setBottomPrompt(std::nullopt);
    }
    view_ = view;
    Q_EMIT changed();
    report();
}

void TavrinBottomPrompt::setTitle(const QString& title) {
    if (title == title_) {
        return;
    }
    title_ = title;
    Q_EMIT changed();
    report();
}

void TavrinBottomPrompt::setHeld(bool held) {
    if (held == held_) {
        return;
    }
    held_ = held;
    Q_EMIT changed();
    report();
}

void TavrinBottomPrompt::setEnvironment(ui::Environment* environment) {
    if (environment_.follow(environment)) {
        Q_EMIT changed();
    }
}

void TavrinBottomPrompt::componentComplete() {
    QQuickItem::componentComplete();
    followAncestors();
    report();
}

void TavrinBottomPrompt::followAncestors() {
    // Without dropping the old connections first, items still above would report twice per move
    // and former ancestors would go on reporting.
    for (const QMetaObject::Connection& connection : ancestors_) {
        disconnect(connection);
    }
    ancestors_.clear();
    for (QQuickItem* item = parentItem(); item; item = item->parentItem()) {
        ancestors_.push_back(connect(item, &QQuickItem::xChanged, this, &TavrinBottomPrompt::report));
        ancestors_.push_back(connect(item, &QQuickItem::yChanged, this, &TavrinBottomPrompt::report));
        // A reparent anywhere above replaces the chain beyond that point, so the whole chain is
        // connected again.
        ancestors_.push_back(connect(item, &QQuickItem::parentChanged, this, [this] {
            followAncestors();
            report();
        }));
    }
}

void TavrinBottomPrompt::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    report();
}

void TavrinBottomPrompt::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // Before completion this is left to componentComplete(), which makes the first connections.
    if (change == ItemParentHasChanged && isComponentComplete()) {
        followAncestors();
    }
    if (change == ItemParentHasChanged || change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged || change == ItemVisibleHasChanged) {
        report();
    }
}

int TavrinBottomPrompt::textStep() const {
    using TextSize = ui::Environment::TextSize;
    const ui::Environment* environment = environment_.get();
    // Counted from Large by enum value: Large gives 0 and a value one higher gives 1. No
    // environment counts as Large.
    return environment ? static_cast<int>(environment->textSize()) - static_cast<int>(TextSize::Large) : 0;
}

void TavrinBottomPrompt::report() {
    if (!isComponentComplete()) {
        return;
    }
    const int step = textStep();
    const QSizeF box = promptBox(title_, step);
    // This may resize the item and re-enter report() through geometryChange(). The nested call
    // sets the same size again, which changes nothing, so it goes no deeper.
    setImplicitSize(box.width(), box.height());
    if (!view_) {
        return;
    }
    const double scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // A prompt that is not shown asks for nothing: the light fades it out.
    view_->setBottomPrompt(BottomPromptRequest{title_, held_ && isVisible(), mapRectToScene(boundingRect()), step, scale});
}

} // namespace tavrin::surface
