#pragma once

#include "link/presence/TavrinFilePreview.h"

#include <QUuid>
#include <limits>
#include <optional>
#include <vector>

namespace tavrin::link {

// The peer's drag as last received, the stack it left empty, and the latency log's throttle.
class IncomingPreview {
public:
    // The peer's current drag; the link runs its observer on every assignment.
    std::optional<TavrinFilePreview> remote;
    // A remote drag whose items have all been saved: hidden while its item list is empty.
    std::optional<QUuid> emptyStack;

    // Whether a pose latency is worth a log line: 0.15 to 5 s, at most one line a second.
    bool takesLatencyLog(double latency, double now);

    // An item list a receiver takes: within the message limits, with distinct ids.
    static bool acceptsItems(const std::vector<TavrinFilePreview::Item>& items);

    void reset() { *this = IncomingPreview(); }

private:
    double lastLatencyLog_ = -std::numeric_limits<double>::infinity();
};

} // namespace tavrin::link
