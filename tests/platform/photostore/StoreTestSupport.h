/*
 * Turns the photo store's callback interface into plain calls for the tests. waitFor runs the
 * event loop until an answer arrives; change and fetch are built on it, and create adds the
 * asset's identifier to the result of one change. The photo, undatedPhoto and fileAsset helpers
 * only return a function, which runs later inside the change block. InMemory and InFolder offer
 * the same open call, so one test body can run against either kind of library.
 */
#pragma once

#include "platform/photostore/PhotoStore.h"
#include "support/TestFolder.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <mutex>

namespace tavrin::photostore::test {

using tavrin::test::runEventLoopUntil;

// Runs `start(done)` and the event loop until `done` is called; its value.
template <class T, class Start> T waitFor(Start start) {
    std::optional<T> result;
    // When T is itself an optional, an empty value still fills the outer one, so "no error" counts
    // as an answer.
    start([&result](T value) { result = std::move(value); });
    EXPECT_TRUE(runEventLoopUntil([&] { return result.has_value(); })) << "no answer";
    // Without an answer the caller gets a default value, which for an optional error looks like
    // success; the failed EXPECT above is what marks the test.
    return result ? std::move(*result) : T{};
}

inline std::optional<PhotoError> change(PhotoStore& store, ChangeBlock block) {
    return waitFor<std::optional<PhotoError>>(
        [&](auto done) { store.performChanges(std::move(block), std::move(done)); });
}

// Takes options by reference, which is sound because the call does not return before the wait is
// over.
inline FetchResultRef fetch(PhotoStore& store, const FetchOptions& options = {}) {
    return waitFor<FetchResultRef>([&](auto done) { store.fetchAssets(options, std::move(done)); });
}

inline QStringList identifiers(const FetchResultRef& result) {
    QStringList list;
    for (const auto& asset : result->assets()) {
        list.append(asset->localIdentifier);
    }
    return list;
}

inline QStringList identifiers(const std::vector<AssetRef>& assets) {
    QStringList list;
    for (const auto& asset : assets) {
        list.append(asset->localIdentifier);
    }
    return list;
}

// Hands the placeholder identifier from the change block (a worker) to the test, under a lock as a
// caller of the store would.
class IdentifierBox {
public:
    void set(const QString& identifier) {
        std::lock_guard lock(mutex_);
        identifiers_.append(identifier);
    }
    QStringList get() const {
        std::lock_guard lock(mutex_);
        return identifiers_;
    }

private:
    mutable std::mutex mutex_;
    QStringList identifiers_;
};

using MakeAsset = std::function<AssetCreationRequest&(ChangeRequest&)>;

struct Created {
    QString identifier;
    std::optional<PhotoError> error;
};

// Makes one asset in one change.
inline Created create(PhotoStore& store, MakeAsset make) {
    IdentifierBox box;
    // The box is captured by reference and outlives the block, since change waits for the answer.
    // The maker is copied in.
    const auto error = change(store, [&box, make](ChangeRequest& request) {
        box.set(make(request).placeholder().localIdentifier);
    });
    // The identifier is set even when the change fails after its block ran, and is an empty string
    // if the block never ran, so check the error first.
    return {box.get().value(0), error};
}

inline MakeAsset photo(QByteArray data, std::optional<QDateTime> creationDate = std::nullopt,
                       ResourceCreationOptions options = {}) {
    return [data = std::move(data), creationDate, options](ChangeRequest& request) -> AssetCreationRequest& {
        auto& creation = request.createAssetFromData(ResourceType::Photo, data, options);
        // Without a date the setter is not called at all, which leaves the choice to the store;
        // undatedPhoto instead clears the date explicitly.
        if (creationDate) {
            creation.setCreationDate(creationDate);
        }
        return creation;
    };
}

inline MakeAsset undatedPhoto(QByteArray data) {
    return [data = std::move(data)](ChangeRequest& request) -> AssetCreationRequest& {
        auto& creation = request.createAssetFromData(ResourceType::Photo, data);
        creation.setCreationDate(std::nullopt);
        return creation;
    };
}

inline MakeAsset fileAsset(ResourceType type, QString path, ResourceCreationOptions options = {}) {
    return [type, path = std::move(path), options](ChangeRequest& request) -> AssetCreationRequest& {
        return request.createAssetFromFile(type, path, options);
    };
}

inline QDateTime date(int year, int month = 1, int day = 1) {
    // Noon UTC, so the calendar day stays the same in time zones less than twelve hours away.
    return QDateTime(QDate(year, month, day), QTime(12, 0), Qt::UTC);
}

// Keeps the changes in the order they are reported. It has no lock, so reports and reads belong on
// one thread.
class ChangeRecorder final : public ChangeObserver {
public:
    void photoLibraryDidChange(const PhotoChange& change) override { changes.push_back(change); }
    std::vector<PhotoChange> changes;
};

// The stores of the contract tests: a library in memory or in a folder.
struct InMemory {
    static constexpr bool onDisk = false;
    std::unique_ptr<PhotoStore> open(PhotoStore::Options options) {
        return PhotoStore::open(library, std::move(options));
    }
    // Belongs to the fixture object and not to a store, so a second open works on the same
    // library.
    MemoryLibrary library;
};

struct InFolder {
    static constexpr bool onDisk = true;
    QString folder() const { return root.file(QStringLiteral("PhotoLibrary")); }
    // Opened on the store's worker, as the application opens it.
    std::unique_ptr<PhotoStore> open(PhotoStore::Options options) {
        std::unique_ptr<PhotoStore> store;
        bool done = false;
        // The error is ignored here; a caller sees a failed opening as a null store.
        PhotoStore::open(folder(), std::move(options), [&](std::unique_ptr<PhotoStore> opened, auto) {
            store = std::move(opened);
            done = true;
        });
        EXPECT_TRUE(tavrin::test::runEventLoopUntil([&] { return done; }));
        return store;
    }
    tavrin::test::TestFolder root;
};

} // namespace tavrin::photostore::test
