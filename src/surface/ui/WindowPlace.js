.pragma library

// Where an item lies in its window, as a rectangle of the given size at the given point of the item.
// Called from a binding, it reads the place of the item and of every item above it, so the binding
// is evaluated again when any of them moves or is reparented (as layouts move items after they are
// made), not only when the item itself moves.
function rect(item, x, y, width, height) {
    for (let above = item; above; above = above.parent) {
        above.x;
        above.y;
    }
    return item.mapToItem(null, x, y, width, height);
}
