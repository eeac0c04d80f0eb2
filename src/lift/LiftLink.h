/*
 * Separates the lift code from the concrete link: callers work on an abstract interface, and one
 * adapter passes the calls to a TavrinLink. The status and capability queries let a sender decide
 * whether a route can take photos before it queues them. The preview setters carry the id of the
 * drag they belong to, and the same id lets a caller check that the live preview is still its own
 * before reusing the pictures in it.
 */
#pragma once

#include "link/presence/TavrinFilePreview.h"
#include "link/protocol/LinkTypes.h"

#include <QByteArray>
#include <QUuid>
#include <optional>
#include <vector>

namespace tavrin::link {
// A declaration is enough because the adapter holds only a reference; the full type is needed just
// where the calls are forwarded.
class TavrinLink;
}

namespace tavrin::lift {

// What a lift needs of the link of one route: whether it can take photos, and the peer's live drag
// preview. Main thread only.
class LiftLink {
public:
    virtual ~LiftLink() = default;

    virtual link::Status status() const = 0;
    virtual bool hasPairing() const = 0;
    virtual bool isTransferring() const = 0;
    virtual bool canPreviewFiles() const = 0;
    // Matters only for more than one photo; LiftSender::canSend lets a single photo through
    // without it.
    virtual bool supportsBatches() const = 0;
    virtual bool supportsHighResolutionPreview() const = 0;
    virtual bool supportsPhotoTransfer() const = 0;
    virtual bool receivesTrustedFilesOnly() const = 0;
    virtual bool completingPairing() const = 0;
    // Asks the root to open pairing setup.
    virtual void requestSetup() = 0;

    virtual const std::optional<link::TavrinFilePreview>& localFilePreview() const = 0;
    virtual void trackFilePreview(const QUuid& id, const link::TavrinFilePreview::Pose& pose) = 0;
    virtual void setFilePreviewItems(const std::vector<link::TavrinFilePreview::Item>& items, const QUuid& id) = 0;
    virtual void setFilePreviewImage(const std::optional<QByteArray>& image, const QUuid& id) = 0;
    // Takes two ids: itemID names one card within the preview, id the drag the preview belongs to.
    virtual void setFilePreviewItemImage(const std::optional<QByteArray>& image, const QUuid& itemID,
                                         const QUuid& id) = 0;
    virtual void clearFilePreview(bool onlyWhileDragging) = 0;

    // The live preview is this drag's.
    bool previews(const QUuid& dragID) const {
        // The empty case is tested before the id is read, so without a live preview the answer is
        // false for every drag.
        const auto& preview = localFilePreview();
        return preview && preview->id == dragID;
    }
};

// A TavrinLink as a lift's route; the link must outlive it.
class TavrinLiftLink final : public LiftLink {
public:
    explicit TavrinLiftLink(link::TavrinLink& link) : link_(link) {}

    link::Status status() const override;
    bool hasPairing() const override;
    bool isTransferring() const override;
    bool canPreviewFiles() const override;
    bool supportsBatches() const override;
    bool supportsHighResolutionPreview() const override;
    bool supportsPhotoTransfer() const override;
    bool receivesTrustedFilesOnly() const override;
    bool completingPairing() const override;
    void requestSetup() override;

    const std::optional<link::TavrinFilePreview>& localFilePreview() const override;
    void trackFilePreview(const QUuid& id, const link::TavrinFilePreview::Pose& pose) override;
    void setFilePreviewItems(const std::vector<link::TavrinFilePreview::Item>& items, const QUuid& id) override;
    void setFilePreviewImage(const std::optional<QByteArray>& image, const QUuid& id) override;
    void setFilePreviewItemImage(const std::optional<QByteArray>& image, const QUuid& itemID, const QUuid& id) override;
    void clearFilePreview(bool onlyWhileDragging) override;

private:
    link::TavrinLink& link_;
};

} // namespace tavrin::lift
