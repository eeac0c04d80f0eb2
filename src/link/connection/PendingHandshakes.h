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
// or stalled connections, however many, however fast they come back and from whichever address, cannot
// keep out a handshake that moves.
//
// Making room weighs what each handshake has done (net::handshakeToDrop): among the newcomer and the
// waiters of its own address when that address is at its bound, else (when the set is full) among the
// newcomer and every waiter, the newest of those that have sent nothing or stalled gives way, and one
// that moves only ever to another that moves. Dropped connections go to `discard`, which also takes
// those that time out.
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

    // Adds a connection that has just arrived, making room first; false when it was the one to give way
    // (it has gone to `discard`).
    bool admit(const ConnectionPtr& connection);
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
    // Makes room for `newcomer` from `source` among `sourceOnly` that address's waiters or all of
    // them; false when the newcomer itself gives way.
    bool makeRoom(const ConnectionPtr& newcomer, const QString& source, bool sourceOnly);
    void discardAt(std::vector<Waiter>::iterator waiter);

    Scheduler& scheduler_;
    Limits limits_;
    Discard discard_;
    std::vector<Waiter> waiting_;
    Lifetime lifetime_;
};

} // namespace tavrin::link
