/*
 * Throttles the latency log and screens received item lists, adding a distinct-id check to the
 * shared message limits.
 */
#include "link/presence/IncomingPreview.h"

#include "link/presence/PreviewMessage.h"

#include <set>

namespace tavrin::link {
namespace {

using Item = TavrinFilePreview::Item;

// Shorter latencies are normal; longer ones are a clock that is not aligned yet.
constexpr double kShortestLoggedLatency = 0.15;
constexpr double kLongestLoggedLatency = 5.0;
constexpr double kLatencyLogInterval = 1.0;

} // namespace

bool IncomingPreview::takesLatencyLog(double latency, double now) {
    // The negated range test also turns away NaN. The last log time starts at minus infinity, so
    // the first latency in range passes.
    if (!(latency >= kShortestLoggedLatency && latency <= kLongestLoggedLatency) ||
        now - lastLatencyLog_ < kLatencyLogInterval) {
        return false;
    }
    // Stamped on acceptance alone, so refused samples do not prolong the wait.
    lastLatencyLog_ = now;
    return true;
}

bool IncomingPreview::acceptsItems(const std::vector<Item>& items) {
    std::set<QUuid> ids;
    for (const Item& item : items) {
        if (!ids.insert(item.id).second) {
            return false;
        }
    }
    return acceptsPreviewItems(items);
}

} // namespace tavrin::link
