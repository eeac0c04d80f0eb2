#pragma once

#include "ChangeDetails.h"
#include "PhotoTypes.h"

#include <memory>
#include <optional>

namespace tavrin::photostore {

struct LibraryContent;

// A change notice: the library as it is after a commit (the store's own or another's).
class PhotoChange {
public:
    PhotoChange(std::shared_ptr<const LibraryContent> after, Client client);

    // How `result` changed: its query run again on the library after the change, compared with it;
    // none when the result is unaffected.
    std::optional<FetchResultChangeDetails> changeDetails(const FetchResultRef& result) const;

private:
    std::shared_ptr<const LibraryContent> after_;
    Client client_;
};

} // namespace tavrin::photostore
