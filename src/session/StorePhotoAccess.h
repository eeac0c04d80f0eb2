#pragma once

#include "link/core/PhotoAccess.h"

#include <functional>

namespace tavrin::photostore {
class PhotoStore;
}

namespace tavrin::session {

// Photos access as the session's photo library grants it, the one permission the links, the root
// and the share tool all read: interactive while the library grants read-write access (authorized or
// limited), not while it still opens, nor without one.
class StorePhotoAccess final : public link::PhotoAccess {
public:
    explicit StorePhotoAccess(std::function<const photostore::PhotoStore*()> store) : store_(std::move(store)) {}
    bool hasInteractiveAccess() const override;

private:
    std::function<const photostore::PhotoStore*()> store_;
};

} // namespace tavrin::session
