#pragma once

#include "link/core/TavrinLink.h"
#include "platform/runtime/Async.h"

#include <optional>

namespace tavrin::photos {

// What sending photos needs of the link to the receiving device. Main thread only.
class PhotoSendLink {
public:
    virtual ~PhotoSendLink() = default;

    virtual link::Role role() const = 0;
    virtual link::Status status() const = 0;
    virtual bool sharingOnly() const = 0;
    virtual bool shareSession() const = 0;
    // The link to another phone rather than to the desktop.
    virtual bool phonePeer() const = 0;
    virtual bool supportsPhotoTransfer() const = 0;
    virtual bool supportsBatches() const = 0;
    // As TavrinLink::sendFile.
    virtual Task<std::optional<double>> sendFile(link::FileSend request, CancellationToken token) = 0;
};

// A TavrinLink as the link photos are sent through; the link must outlive it.
class TavrinPhotoSendLink final : public PhotoSendLink {
public:
    explicit TavrinPhotoSendLink(link::TavrinLink& link) : link_(link) {}

    link::Role role() const override { return link_.role(); }
    link::Status status() const override { return link_.status(); }
    bool sharingOnly() const override { return link_.sharingOnly(); }
    bool shareSession() const override { return link_.shareSession(); }
    bool phonePeer() const override { return link_.phonePeer(); }
    bool supportsPhotoTransfer() const override { return link_.capabilities().photoTransfer; }
    bool supportsBatches() const override { return link_.capabilities().batches; }
    Task<std::optional<double>> sendFile(link::FileSend request, CancellationToken token) override {
        return link_.sendFile(std::move(request), std::move(token));
    }

private:
    link::TavrinLink& link_;
};

} // namespace tavrin::photos
