#pragma once

#include "files/TavrinFileLibrary.h"
#include "photos/PhotosTestSupport.h"
#include "platform/photostore/PhotoStore.h"
#include "platform/settings/AppContainer.h"
#include "storage/LibraryIncomingFileStore.h"

#include <memory>
#include <optional>

namespace tavrin::storage::test {

// The phone's photo library, with access granted, and its file library in a data folder at `root`, and
// the store a phone link puts what it receives into.
struct PhoneLibraries {
    explicit PhoneLibraries(const QString& root) : container(AppContainer::open(root)) {
        for (const auto level : {photostore::AccessLevel::ReadWrite, photostore::AccessLevel::AddOnly}) {
            photos::test::waitFor<std::optional<photostore::PhotoError>>([&](auto done) {
                photoStore->setAuthorizationStatus(level, photostore::AuthorizationStatus::Authorized,
                                                   std::move(done));
            });
        }
    }

    std::optional<AppContainer> container;
    std::unique_ptr<photostore::PhotoStore> photoStore =
        photostore::PhotoStore::openNow(photostore::PhotoStore::libraryFolder(container->root()), {});
    files::TavrinFileLibrary fileLibrary{files::FileLibraryStore::Locations::of(*container),
                                         files::FileServices::standard(container->root())};
    LibraryIncomingFileStore incoming{*photoStore, fileLibrary};
};

} // namespace tavrin::storage::test
