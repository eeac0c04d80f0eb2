#include "link/connection/PendingHandshakes.h"

#include <algorithm>

namespace tavrin::link {
namespace {

// The address an accepted connection came from (the port plays no part: one host, many ports).
QString sourceOf(const LinkConnection& connection) {
    const net::Endpoint endpoint = connection.endpoint();
    const auto* hostPort = endpoint.hostPort();
    return hostPort != nullptr ? hostPort->host.toString() : QString();
}

} // namespace

PendingHandshakes::PendingHandshakes(Scheduler& scheduler, Limits limits, Discard discard)
    : scheduler_(scheduler), limits_(limits), discard_(std::move(discard)) {}

void PendingHandshakes::admit(const ConnectionPtr& connection) {
    const QString source = sourceOf(*connection);
    if (countFrom(source) >= limits_.perSource) {
        discardAt(oldestFrom(source));
    } else if (waiting_.size() >= limits_.total) {
        discardAt(oldestOfTheBusiestSource(source));
    }
    const LinkConnection* raw = connection.get();
    waiting_.push_back(
        Waiter{connection, source,
               scheduler_.after(limits_.handshakeLimit, lifetime_.guard([this, raw] { drop(raw); }))});
}

bool PendingHandshakes::release(const LinkConnection* connection) {
    const auto found = std::find_if(waiting_.begin(), waiting_.end(),
                                    [&](const Waiter& w) { return w.connection.get() == connection; });
    if (found == waiting_.end()) {
        return false;
    }
    waiting_.erase(found);
    return true;
}

void PendingHandshakes::drop(const LinkConnection* connection) {
    const auto found = std::find_if(waiting_.begin(), waiting_.end(),
                                    [&](const Waiter& w) { return w.connection.get() == connection; });
    if (found != waiting_.end()) {
        discardAt(found);
    }
}

void PendingHandshakes::clear() {
    auto doomed = std::move(waiting_);
    waiting_.clear();
    for (auto& waiter : doomed) {
        discard_(std::move(waiter.connection));
    }
}

bool PendingHandshakes::contains(const LinkConnection* connection) const {
    return std::any_of(waiting_.begin(), waiting_.end(),
                       [&](const Waiter& w) { return w.connection.get() == connection; });
}

std::size_t PendingHandshakes::countFrom(const QString& source) const {
    return static_cast<std::size_t>(
        std::count_if(waiting_.begin(), waiting_.end(), [&](const Waiter& w) { return w.source == source; }));
}

std::vector<PendingHandshakes::Waiter>::iterator PendingHandshakes::oldestFrom(const QString& source) {
    return std::find_if(waiting_.begin(), waiting_.end(),
                        [&](const Waiter& w) { return w.source == source; });
}

std::vector<PendingHandshakes::Waiter>::iterator
PendingHandshakes::oldestOfTheBusiestSource(const QString& newcomer) {
    // The newcomer counts for its own address, which gives way on a tie; where no address holds more
    // than one, the oldest waiter of all does.
    auto chosen = oldestFrom(newcomer);
    std::size_t most = countFrom(newcomer) + 1;
    for (const Waiter& waiter : waiting_) {
        if (const std::size_t count = countFrom(waiter.source); count > most) {
            most = count;
            chosen = oldestFrom(waiter.source);
        }
    }
    return chosen != waiting_.end() ? chosen : waiting_.begin();
}

void PendingHandshakes::discardAt(std::vector<Waiter>::iterator waiter) {
    ConnectionPtr doomed = std::move(waiter->connection);
    waiting_.erase(waiter);
    discard_(std::move(doomed));
}

} // namespace tavrin::link
