#pragma once

#include "platform/photostore/PhotoStore.h"

namespace tavrin::photos {

// The photo library's resource data requests, as copying originals out of it uses them. Main thread
// only, with the contract of PhotoStore::requestData and cancelDataRequest.
class ResourceReader {
public:
    virtual ~ResourceReader() = default;
    virtual photostore::RequestId requestData(const photostore::AssetResource& resource,
                                              photostore::DataHandler onData, photostore::Completion completion,
                                              int piecesAhead) = 0;
    virtual void releaseDataPiece(photostore::RequestId id) = 0;
    virtual void cancelDataRequest(photostore::RequestId id) = 0;
};

// The requests of a store, which outlives it.
class StoreResourceReader final : public ResourceReader {
public:
    explicit StoreResourceReader(photostore::PhotoStore& store) : store_(store) {}

    photostore::RequestId requestData(const photostore::AssetResource& resource, photostore::DataHandler onData,
                                      photostore::Completion completion, int piecesAhead) override {
        return store_.requestData(resource, std::move(onData), std::move(completion), piecesAhead);
    }
    void releaseDataPiece(photostore::RequestId id) override { store_.releaseDataPiece(id); }
    void cancelDataRequest(photostore::RequestId id) override { store_.cancelDataRequest(id); }

private:
    photostore::PhotoStore& store_;
};

} // namespace tavrin::photos
