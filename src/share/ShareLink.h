#pragma once

#include "link/core/TavrinLink.h"
#include "platform/runtime/Async.h"

#include <QObject>
#include <functional>
#include <optional>

namespace tavrin::share {

// What a share needs of its sharing-only link to the paired desktop. Main thread only.
class ShareLink {
public:
    virtual ~ShareLink() = default;

    virtual link::Role role() const = 0;
    virtual link::Status status() const = 0;
    virtual std::optional<QString> shareDestinationName() const = 0;
    virtual bool hasPairing() const = 0;
    // The desktop's share service was seen in this activation, though no connection completed.
    virtual bool foundSharePeer() const = 0;
    virtual bool hasIssue() const = 0;
    virtual void clearIssue() = 0;
    virtual bool supportsBatches() const = 0;
    virtual void setActive(bool active) = 0;
    // As TavrinLink::sendFile and abortOutgoingBatch.
    virtual Task<std::optional<double>> sendFile(link::FileSend request, CancellationToken token) = 0;
    virtual void abortOutgoingBatch() = 0;

    // Called with the status and the destination name whenever either changes, also from inside
    // setActive(). One observer; nullptr removes it.
    virtual void observe(std::function<void(link::Status, std::optional<QString>)> observer) = 0;
};

// A TavrinLink as a share's link; the link must outlive it.
class TavrinShareLink final : public ShareLink {
public:
    explicit TavrinShareLink(link::TavrinLink& link);
    ~TavrinShareLink() override;

    link::Role role() const override { return link_.role(); }
    link::Status status() const override { return link_.status(); }
    std::optional<QString> shareDestinationName() const override { return link_.shareDestinationName(); }
    bool hasPairing() const override { return link_.pairedKey().has_value(); }
    bool foundSharePeer() const override { return link_.foundSharePeer(); }
    bool hasIssue() const override { return link_.issue().has_value(); }
    void clearIssue() override { link_.clearIssue(); }
    bool supportsBatches() const override { return link_.supportsBatches(); }
    void setActive(bool active) override { link_.setActive(active); }
    Task<std::optional<double>> sendFile(link::FileSend request, CancellationToken token) override {
        return link_.sendFile(std::move(request), std::move(token));
    }
    void abortOutgoingBatch() override { link_.abortOutgoingBatch(); }
    void observe(std::function<void(link::Status, std::optional<QString>)> observer) override;

private:
    void notify();

    link::TavrinLink& link_;
    std::function<void(link::Status, std::optional<QString>)> observer_;
    QObject context_;
};

} // namespace tavrin::share
