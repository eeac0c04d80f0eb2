#pragma once

#include "link/connection/LinkNetwork.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/Scheduler.h"

#include <functional>
#include <memory>
#include <vector>

namespace tavrin::link {

// Accepted connections that have not completed TLS yet. Until then they hold no slot of the link, and each
// waits at most `handshakeLimit`; one that times out goes to `discard`. How many may be in their
// handshake at once, and which give way to which, the network's listener decides before it hands a
// connection over (its handshake quota), for every listener alike.
class PendingHandshakes {
public:
    using ConnectionPtr = std::shared_ptr<LinkConnection>;
    using Discard = std::function<void(ConnectionPtr)>;

    PendingHandshakes(Scheduler& scheduler, double handshakeLimit, Discard discard);
    PendingHandshakes(const PendingHandshakes&) = delete;
    PendingHandshakes& operator=(const PendingHandshakes&) = delete;

    // Adds a connection that has just arrived.
    void admit(const ConnectionPtr& connection);
    // Takes a connection out of the set without discarding it (its handshake is done); false when it
    // was not waiting (timed out, dropped, or never admitted).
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
        ScheduledWork deadline;
    };

    void discardAt(std::vector<Waiter>::iterator waiter);

    Scheduler& scheduler_;
    double handshakeLimit_;
    Discard discard_;
    std::vector<Waiter> waiting_;
    Lifetime lifetime_;
};

} // namespace tavrin::link
