#pragma once

#include <QObject>
#include <QPointer>

namespace tavrin::surface {

// Points an item's property `held` at `next`: the old object's connections to `receiver` go, and
// `connectTo(*next)` makes the new one's. Answers false, having done nothing, when it already pointed
// there.
template <class T, class Connect>
bool followObject(const QObject& receiver, QPointer<T>& held, T* next, Connect connectTo) {
    if (next == held.data()) {
        return false;
    }
    if (held) {
        QObject::disconnect(held.data(), nullptr, &receiver, nullptr);
    }
    held = next;
    if (held) {
        connectTo(*held);
    }
    return true;
}

} // namespace tavrin::surface
