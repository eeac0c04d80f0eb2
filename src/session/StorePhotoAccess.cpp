/*
 * Asks the store for its read-write status at each call; a null store means no access.
 */
#include "StorePhotoAccess.h"

#include "platform/photostore/PhotoStore.h"

namespace tavrin::session {

bool StorePhotoAccess::hasInteractiveAccess() const {
    const photostore::PhotoStore* store = store_();
    return store && photostore::grantsAccess(store->authorizationStatus(photostore::AccessLevel::ReadWrite));
}

} // namespace tavrin::session
