#pragma once

// What the project's own accessible nodes share with the ones Qt Quick makes: where an item's node
// hangs in the tree and where it lies on the screen. Main thread only.

#include <QAccessibleInterface>
#include <QQuickItem>
#include <QRect>

namespace tavrin::ui {

// The node of the nearest item above `item` that takes part in the tree, else the window's.
QAccessibleInterface* accessibleParentOf(const QQuickItem& item);
// Whether `item` is not drawn: hidden itself or by an item above it, or in no shown window.
bool isOutOfSight(const QQuickItem& item);
// `item`'s bounds in screen coordinates; empty while it is in no window.
QRect screenRectOf(const QQuickItem& item);
// Taking part may already have made and kept Qt Quick's own node for `item`, before an attached object
// of ours was known; dropping it lets the next look find ours.
void dropEarlyNode(QQuickItem& item);

} // namespace tavrin::ui
