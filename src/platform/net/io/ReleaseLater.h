#pragma once

#include "platform/runtime/MainThread.h"

#include <memory>

namespace tavrin::net::io {

// Destroys `object` on a later turn of the main loop, so that it can be let go from inside its own
// callback.
template <class T> void releaseLater(std::unique_ptr<T> object) {
    if (object) {
        postToMain([held = std::shared_ptr<T>(std::move(object))] {});
    }
}

} // namespace tavrin::net::io
