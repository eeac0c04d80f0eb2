#pragma once

#include "Catalog.h"
#include "ChangeRequest.h"
#include "FetchResult.h"
#include "LibraryContent.h"

#include <functional>
#include <memory>
#include <variant>

namespace tavrin::photostore {

// The catalog side of a store: owns the newest content and makes every change. Runs only on the store's
// catalog worker.
class LibraryActor {
public:
    // A change checked and ready to commit: its media inspected, its records made.
    struct Prepared {
        CatalogEdit edit;
        std::vector<std::pair<QString, ResourceSource>> resources; // by storage key
        // The assets a deletion would move, for the user's confirmation.
        std::vector<AssetRef> deletedAssets;
    };

    struct Committed {
        std::shared_ptr<const LibraryContent> before;
        std::shared_ptr<const LibraryContent> after;
    };

    LibraryActor(Catalog& catalog, std::shared_ptr<const LibraryContent> content, Client client,
                 std::function<void()> beforeCommit);

    FetchResultRef fetch(const FetchQuery& query) const;

    // Runs the block and checks what it asks for against the content as it is now.
    std::variant<Prepared, PhotoError> prepare(const std::function<void(ChangeRequest&)>& block) const;

    // Makes the change in one transaction, checked again against the catalog as stored.
    std::variant<Committed, PhotoError> commit(Prepared change);

    // The content after another store's commit, or none when the catalog has not changed.
    std::optional<Committed> reload();

private:
    std::optional<PhotoError> prepareCreation(const AssetCreationRequest& creation, Prepared& change) const;

    Catalog& catalog_;
    std::shared_ptr<const LibraryContent> content_;
    Client client_;
    std::function<void()> beforeCommit_;
};

} // namespace tavrin::photostore
