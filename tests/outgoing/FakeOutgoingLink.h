/*
 * Stands in for a real link in tests of outgoing files. Setting the status, the transfer flag or
 * the service name calls the observers at once, on the caller's stack, as a link's own state
 * change would reach them. Calls about the preview send nothing: they are logged as short strings
 * in call order, and tracking or clearing also updates the local preview ID that is reported back.
 */
#pragma once

#include "outgoing/OutgoingLink.h"

#include <map>
#include <string>
#include <vector>

namespace tavrin::outgoing {

// A link whose state a test sets; it logs what the queue asks of its preview.
class FakeOutgoingLink final : public OutgoingLink {
public:
    explicit FakeOutgoingLink(QString serviceName) : serviceName_(std::move(serviceName)) {}

    void setStatus(link::Status status) {
        status_ = status;
        notify();
    }
    void setTransferring(bool transferring) {
        transferring_ = transferring;
        notify();
    }
    void setServiceName(std::optional<QString> name) {
        serviceName_ = std::move(name);
        notify();
    }
    // Calls no observer, unlike the other setters, so a change is seen only when the caller next
    // asks.
    void setCanPreviewFiles(bool can) { canPreview_ = can; }

    link::Status status() const override { return status_; }
    bool isTransferring() const override { return transferring_; }
    std::optional<QString> pairedServiceName() const override { return serviceName_; }
    Observation observe(std::function<void()> changed) override {
        // Keys only grow, so a removed observer's key is not used again and the map calls
        // observers in the order they registered.
        const int key = nextObserver_++;
        observers_[key] = std::move(changed);
        // The pointer does not own the link; its deleter removes the observer once the last copy
        // is gone. The link must therefore outlive its observations.
        return std::shared_ptr<void>(this, [this, key](void*) { observers_.erase(key); });
    }
    std::size_t observerCount() const { return observers_.size(); }

    bool canPreviewFiles() const override { return canPreview_; }
    std::optional<QUuid> localFilePreviewID() const override { return localID_; }
    void trackFilePreview(const QUuid& id, const link::TavrinFilePreview::Pose&) override {
        localID_ = id;
        calls.push_back("track");
    }
    void setFilePreviewImage(const std::optional<QByteArray>& image, const QUuid&) override {
        calls.push_back("image " + (image ? image->toStdString() : std::string("none")));
    }
    void setFilePreviewItems(const std::vector<link::TavrinFilePreview::Item>& items, const QUuid&,
                             std::optional<bool> photosOnly) override {
        calls.push_back("items " + std::to_string(items.size()) + (photosOnly ? " photosOnly" : ""));
    }
    void setFilePreviewItemImage(const std::optional<QByteArray>& image, const QUuid&, const QUuid&,
                                 bool forLanding) override {
        // The image bytes are logged as text, so a test can pass a readable word; no image for a
        // landing card gives "item image none landing".
        calls.push_back("item image " + (image ? image->toStdString() : std::string("none")) +
                        (forLanding ? " landing" : ""));
    }
    void clearFilePreview(bool onlyWhileDragging) override {
        localID_.reset();
        calls.push_back(onlyWhileDragging ? "clear while dragging" : "clear");
    }

    std::vector<std::string> calls;

private:
    void notify() {
        // Works on a copy, since a callback may add or drop an observation and so change the map
        // during the loop. An observer dropped before its turn is still called in this round.
        const auto observers = observers_;
        for (const auto& [key, changed] : observers) {
            changed();
        }
    }

    link::Status status_ = link::Status::Connected;
    bool transferring_ = false;
    std::optional<QString> serviceName_;
    bool canPreview_ = true;
    std::optional<QUuid> localID_;
    std::map<int, std::function<void()>> observers_;
    int nextObserver_ = 0;
};

// A card stack of `items` cards at height `y`.
inline link::TavrinFilePreview stackOf(int items, double y = 0.5) {
    link::TavrinFilePreview stack;
    // Fresh IDs keep stacks of equal size apart; with zero items the stack has an ID but no cards.
    stack.id = QUuid::createUuid();
    stack.pose.y = y;
    for (int i = 0; i < items; ++i) {
        stack.items.push_back({QUuid::createUuid(), {}, true, std::nullopt});
    }
    return stack;
}

} // namespace tavrin::outgoing
