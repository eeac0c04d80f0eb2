#pragma once

#include "ShareLink.h"
#include "platform/runtime/Scheduler.h"

#include <vector>

namespace tavrin::share {

// A share's link with the desktop played by its owner: tests and the screenshots connect and drop the
// desktop by hand, and each file is confirmed `confirmDelay` seconds after it was handed over, when
// the desktop is still connected. Main thread only.
class ScriptedShareLink final : public ShareLink {
public:
    explicit ScriptedShareLink(Scheduler& scheduler) : scheduler_(scheduler) {}

    link::Role role() const override { return link::Role::Phone; }
    link::Status status() const override { return status_; }
    std::optional<QString> shareDestinationName() const override { return name_; }
    bool hasPairing() const override { return paired; }
    bool foundSharePeer() const override { return found; }
    bool hasIssue() const override { return issue; }
    void clearIssue() override { issue = false; }
    bool supportsBatches() const override { return batches; }
    void setActive(bool value) override;
    Task<std::optional<double>> sendFile(link::FileSend request, CancellationToken token) override;
    void abortOutgoingBatch() override { ++aborts; }
    void observe(std::function<void(link::Status, std::optional<QString>)> observer) override;

    void connectDesk(const QString& name);
    void dropDesk();

    struct Sent {
        QString name;
        bool final;
        bool allowEmpty;
    };
    std::vector<Sent> sent;
    bool paired = true;
    bool found = false;
    bool issue = false;
    bool batches = true;
    bool active = false;
    int activations = 0;
    int aborts = 0;
    // How much of each file goes out at once, and how long the desktop then takes to confirm it.
    double handedOverFraction = 1;
    double confirmDelay = 0.05;

private:
    void notify();

    Scheduler& scheduler_;
    link::Status status_ = link::Status::Disconnected;
    std::optional<QString> name_;
    std::function<void(link::Status, std::optional<QString>)> observer_;
};

} // namespace tavrin::share
