#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

namespace tavrin::app {

// Adds a screen model's reaction to a model's one change callback, keeping whoever listened before.
// The reaction ends with `listener`, so a window closed before the root leaves nothing that calls
// into it; those who listened before keep hearing.
inline void followChanges(std::function<void()>& onChanged, QObject* listener, std::function<void()> react) {
    onChanged = [previous = std::move(onChanged), alive = QPointer<QObject>(listener), react = std::move(react)] {
        if (previous) {
            previous();
        }
        if (alive) {
            react();
        }
    };
}

} // namespace tavrin::app
