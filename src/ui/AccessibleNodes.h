#pragma once

// What the project's own accessible nodes share with the ones Qt Quick makes: where an item's node
// hangs in the tree and where it lies on the screen. Main thread only.

#include <QAccessible>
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
// Lets `factory` answer for `item` from now on. Taking part may already have made and kept Qt Quick's
// own node for it, before an attached object of ours was known; that node is dropped so the next look
// finds ours. Call it once the item takes part.
void useOwnNode(QQuickItem& item, QAccessible::InterfaceFactory factory);

} // namespace tavrin::ui
