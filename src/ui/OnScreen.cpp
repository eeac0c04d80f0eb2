/*
 * Works out whether the item behind an attached object can be seen. refresh() judges the whole
 * condition from current state and signals only a change, so any event may trigger it. Covers are
 * looked up through the ancestors, while setCovered() walks the other way to make what lies inside
 * look again.
 */
#include "OnScreen.h"

#include <QQuickWindow>
#include <QtQml/qqml.h>

namespace tavrin::ui {
namespace {

// The item an object belongs to: itself, or the nearest item among its parents (an animation's is the
// item it is declared in).
QQuickItem* itemOf(QObject* object) {
    for (; object != nullptr; object = object->parent()) {
        if (auto* item = qobject_cast<QQuickItem*>(object)) {
            return item;
        }
    }
    return nullptr;
}

bool windowShown(const QQuickItem& item) {
    const QQuickWindow* window = item.window();
    return window != nullptr && window->isVisible() && window->visibility() != QWindow::Minimized;
}

} // namespace

OnScreen::OnScreen(QObject* owner) : QObject(owner), item_(itemOf(owner)) {
    if (item_) {
        connect(item_, &QQuickItem::visibleChanged, this, &OnScreen::refresh);
        // The new parent may be under a cover when the old one was not.
        connect(item_, &QQuickItem::parentChanged, this, &OnScreen::refresh);
        connect(item_, &QQuickItem::windowChanged, this, &OnScreen::followWindow);
    }
    followWindow();
}

OnScreen* OnScreen::qmlAttachedProperties(QObject* owner) {
    return new OnScreen(owner);
}

OnScreen* OnScreen::of(const QObject* object) {
    return qobject_cast<OnScreen*>(qmlAttachedPropertiesObject<OnScreen>(object, false));
}

void OnScreen::setCovered(bool covered) {
    if (covered == covered_) {
        return;
    }
    covered_ = covered;
    Q_EMIT coveredChanged();
    if (!item_) {
        return;
    }
    // Everything inside the item answers anew: the items, and the animations declared in them.
    const auto refreshInside = [](const auto& self, QQuickItem& item) -> void {
        // Animations and other non-items are found among the QObject children; items are left to
        // the childItems() walk below, which follows the visual tree.
        for (QObject* child : item.children()) {
            if (OnScreen* attached = of(child); attached && !qobject_cast<QQuickItem*>(child)) {
                attached->refresh();
            }
        }
        if (OnScreen* attached = of(&item)) {
            attached->refresh();
        }
        for (QQuickItem* child : item.childItems()) {
            self(self, *child);
        }
    };
    refreshInside(refreshInside, *item_);
}

void OnScreen::followWindow() {
    // Without this, a window the item has left would go on triggering refreshes.
    disconnect(windowVisibility_);
    if (item_ && item_->window()) {
        windowVisibility_ = connect(item_->window(), &QWindow::visibilityChanged, this, &OnScreen::refresh);
    }
    refresh();
}

bool OnScreen::underCover() const {
    // The walk starts at the item itself, so its own cover counts too.
    for (const QQuickItem* item = item_; item != nullptr; item = item->parentItem()) {
        if (const OnScreen* attached = of(item); attached && attached->covered()) {
            return true;
        }
    }
    return false;
}

void OnScreen::refresh() {
    // The null test comes first because the later terms dereference the item; an owner with no
    // item is therefore not shown.
    const bool shown = item_ && item_->isVisible() && windowShown(*item_) && !underCover();
    if (shown != shown_) {
        shown_ = shown;
        Q_EMIT shownChanged();
    }
}

} // namespace tavrin::ui
