/*
 * Keeps accepted connections in a list, each paired with a timer, until their handshake ends.
 * release takes one out quietly, while drop, clear and an expired timer hand it to the discard
 * callback.
 */
#include "link/connection/PendingHandshakes.h"

#include <algorithm>

namespace tavrin::link {

PendingHandshakes::PendingHandshakes(Scheduler& scheduler, double handshakeLimit, Discard discard)
    : scheduler_(scheduler), handshakeLimit_(handshakeLimit), discard_(std::move(discard)) {}

void PendingHandshakes::admit(const ConnectionPtr& connection) {
    // The raw pointer serves as an identity to look up later; the waiter holds the owning
    // reference, so the timer does not keep the connection alive.
    const LinkConnection* raw = connection.get();
    waiting_.push_back(
        Waiter{connection, scheduler_.after(handshakeLimit_, lifetime_.guard([this, raw] { drop(raw); }))});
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
    // The list is emptied before the first discard, so a callback that comes back into this object
    // cannot disturb the loop.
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

void PendingHandshakes::discardAt(std::vector<Waiter>::iterator waiter) {
    // Moved out first because erase destroys the waiter; the callback then sees a list without it.
    ConnectionPtr doomed = std::move(waiter->connection);
    waiting_.erase(waiter);
    discard_(std::move(doomed));
}

} // namespace tavrin::link
