/*
 * Places the project's nodes in the accessibility tree and on the screen, and swaps them in for
 * the ones Qt Quick made. An item without a window has no window node to fall back on, counts as
 * out of sight and has an empty rectangle.
 */
#include "AccessibleNodes.h"

#include <QAccessible>
#include <QQuickWindow>

namespace tavrin::ui {

QAccessibleInterface* accessibleParentOf(const QQuickItem& item) {
    QQuickWindow* shownIn = item.window();
    for (QQuickItem* above = item.parentItem(); above != nullptr; above = above->parentItem()) {
        // The walk ends at the window's content item, so the window's own node becomes the parent.
        if (shownIn != nullptr && above == shownIn->contentItem()) {
            break;
        }
        if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(above)) {
            return node;
        }
    }
    return shownIn != nullptr ? QAccessible::queryAccessibleInterface(shownIn) : nullptr;
}

bool isOutOfSight(const QQuickItem& item) {
    const QQuickWindow* shownIn = item.window();
    return !item.isVisible() || shownIn == nullptr || !shownIn->isVisible();
}

QRect screenRectOf(const QQuickItem& item) {
    const QQuickWindow* shownIn = item.window();
    if (shownIn == nullptr) {
        return {};
    }
    const QRectF inScene = item.mapRectToScene(item.boundingRect());
    return {shownIn->mapToGlobal(inScene.topLeft().toPoint()), inScene.size().toSize()};
}

void useOwnNode(QQuickItem& item, QAccessible::InterfaceFactory factory) {
    // Qt skips a factory that is already installed, so this may run for each item.
    QAccessible::installFactory(factory);
    // The query itself may create a node. Deleting it by id also removes it from Qt's cache, which
    // would otherwise keep returning it.
    if (QAccessibleInterface* early = QAccessible::queryAccessibleInterface(&item)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(early));
    }
}

} // namespace tavrin::ui
