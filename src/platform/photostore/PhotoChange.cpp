/*
 * Runs a result's own query again on the content after the change, under the same client's access,
 * and leaves comparing the two results to the free function changeDetails().
 */
#include "PhotoChange.h"

#include "LibraryContent.h"

namespace tavrin::photostore {

PhotoChange::PhotoChange(std::shared_ptr<const LibraryContent> after, Client client)
    : after_(std::move(after)), client_(client) {}

std::optional<FetchResultChangeDetails> PhotoChange::changeDetails(const FetchResultRef& result) const {
    auto now = std::make_shared<const FetchResult>(
        result->query(), rules::evaluate(*after_, client_, result->query()), after_->accessRevision);
    return photostore::changeDetails(result, now);
}

} // namespace tavrin::photostore
