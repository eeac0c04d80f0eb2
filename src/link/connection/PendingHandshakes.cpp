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

bool PendingHandshakes::admit(const ConnectionPtr& connection) {
    const QString source = sourceOf(*connection);
    if (countFrom(source) >= limits_.perSource) {
        if (!makeRoom(connection, source, true)) {
            return false;
        }
    } else if (waiting_.size() >= limits_.total && !makeRoom(connection, source, false)) {
        return false;
    }
    const LinkConnection* raw = connection.get();
    waiting_.push_back(
        Waiter{connection, source,
               scheduler_.after(limits_.handshakeLimit, lifetime_.guard([this, raw] { drop(raw); }))});
    return true;
}

bool PendingHandshakes::makeRoom(const ConnectionPtr& newcomer, const QString& source, bool sourceOnly) {
    std::vector<std::vector<Waiter>::iterator> waiters;
    std::vector<net::HandshakeProgress> candidates;
    for (auto waiter = waiting_.begin(); waiter != waiting_.end(); ++waiter) {
        if (!sourceOnly || waiter->source == source) {
            waiters.push_back(waiter);
            candidates.push_back(waiter->connection->handshakeProgress());
        }
    }
    candidates.push_back(newcomer->handshakeProgress());
    const std::size_t chosen = net::handshakeToDrop(candidates);
    if (chosen == waiters.size()) {
        discard_(newcomer);
        return false;
    }
    discardAt(waiters[chosen]);
    return true;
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

void PendingHandshakes::discardAt(std::vector<Waiter>::iterator waiter) {
    ConnectionPtr doomed = std::move(waiter->connection);
    waiting_.erase(waiter);
    discard_(std::move(doomed));
}

} // namespace tavrin::link
