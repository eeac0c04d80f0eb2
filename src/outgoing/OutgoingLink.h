#pragma once

#include "link/presence/TavrinFilePreview.h"
#include "link/protocol/LinkTypes.h"

#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::link {
class TavrinLink;
}

namespace tavrin::outgoing {

// What the outgoing queue needs of the link a send goes through: whether it can send now, and the peer's
// view of the departing card stack. Main thread only.
class OutgoingLink {
public:
    // Keeps an observer registered; dropping it ends the observation.
    using Observation = std::shared_ptr<void>;

    virtual ~OutgoingLink() = default;

    virtual link::Status status() const = 0;
    virtual bool isTransferring() const = 0;
    // The service name of the pairing the link holds; ties a queued send to the peer it was made for.
    virtual std::optional<QString> pairedServiceName() const = 0;
    // Calls `changed` after each change of the status, the transfer activity or the pairing.
    [[nodiscard]] virtual Observation observe(std::function<void()> changed) = 0;

    virtual bool canPreviewFiles() const = 0;
    virtual std::optional<QUuid> localFilePreviewID() const = 0;
    virtual void trackFilePreview(const QUuid& id, const link::TavrinFilePreview::Pose& pose) = 0;
    virtual void setFilePreviewImage(const std::optional<QByteArray>& image, const QUuid& id) = 0;
    virtual void setFilePreviewItems(const std::vector<link::TavrinFilePreview::Item>& items, const QUuid& id,
                                     std::optional<bool> photosOnly) = 0;
    virtual void setFilePreviewItemImage(const std::optional<QByteArray>& image, const QUuid& itemID,
                                         const QUuid& id, bool forLanding) = 0;
    virtual void clearFilePreview(bool onlyWhileDragging) = 0;
};

// A TavrinLink as the link sends are queued for; the link must outlive it.
class TavrinOutgoingLink final : public OutgoingLink {
public:
    explicit TavrinOutgoingLink(link::TavrinLink& link) : link_(link) {}

    link::Status status() const override;
    bool isTransferring() const override;
    std::optional<QString> pairedServiceName() const override;
    Observation observe(std::function<void()> changed) override;

    bool canPreviewFiles() const override;
    std::optional<QUuid> localFilePreviewID() const override;
    void trackFilePreview(const QUuid& id, const link::TavrinFilePreview::Pose& pose) override;
    void setFilePreviewImage(const std::optional<QByteArray>& image, const QUuid& id) override;
    void setFilePreviewItems(const std::vector<link::TavrinFilePreview::Item>& items, const QUuid& id,
                             std::optional<bool> photosOnly) override;
    void setFilePreviewItemImage(const std::optional<QByteArray>& image, const QUuid& itemID, const QUuid& id,
                                 bool forLanding) override;
    void clearFilePreview(bool onlyWhileDragging) override;

private:
    link::TavrinLink& link_;
};

} // namespace tavrin::outgoing
