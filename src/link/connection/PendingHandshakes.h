#pragma once

#include "link/connection/LinkNetwork.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/Scheduler.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace tavrin::link {

// Accepted connections that have not completed TLS yet. Until then they hold no slot of the link; each
// waits at most `handshakeLimit`, and the set is bounded per source address and in total so that idle
// connections, however many and however fast they come back, cannot keep out another host's handshake.
//
// Making room drops the oldest waiter of the newcomer's own address when that address is at its bound,
// else (when the set is full) the oldest waiter of the address that holds the most, the newcomer
// counted. Dropped connections go to `discard`, which also takes those that time out.
class PendingHandshakes {
public:
    using ConnectionPtr = std::shared_ptr<LinkConnection>;
    using Discard = std::function<void(ConnectionPtr)>;

    struct Limits {
        std::size_t total = 8;
        std::size_t perSource = 2;
        double handshakeLimit = 5.0;
    };

    PendingHandshakes(Scheduler& scheduler, Limits limits, Discard discard);
    PendingHandshakes(const PendingHandshakes&) = delete;
    PendingHandshakes& operator=(const PendingHandshakes&) = delete;

    // Adds a connection that has just arrived, making room first.
    void admit(const ConnectionPtr& connection);
    // Takes a connection out of the set without discarding it (its handshake is done); false when it
    // was not waiting (dropped, timed out, or never admitted).
    bool release(const LinkConnection* connection);
    // Takes a connection out and discards it.
    void drop(const LinkConnection* connection);
    // Discards every waiter.
    void clear();

    bool contains(const LinkConnection* connection) const;
    std::size_t size() const { return waiting_.size(); }

private:
    struct Waiter {
        ConnectionPtr connection;
        QString source;
        ScheduledWork deadline;
    };

    std::size_t countFrom(const QString& source) const;
    // The oldest waiter from `source`; waiters are kept oldest first.
    std::vector<Waiter>::iterator oldestFrom(const QString& source);
    std::vector<Waiter>::iterator oldestOfTheBusiestSource(const QString& newcomer);
    void discardAt(std::vector<Waiter>::iterator waiter);

    Scheduler& scheduler_;
    Limits limits_;
    Discard discard_;
    std::vector<Waiter> waiting_;
    Lifetime lifetime_;
};

} // namespace tavrin::link
