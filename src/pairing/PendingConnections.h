#pragma once

#include "link/connection/LinkNetwork.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/Scheduler.h"

#include <map>
#include <memory>

namespace tavrin::pairing {

// Connections a listener took that have not said who they are yet: each is closed and dropped when it
// stays silent for too long, and there is room for a fixed number at a time.
class PendingConnections {
public:
    PendingConnections(Scheduler& scheduler, std::size_t capacity, double limit)
        : scheduler_(scheduler), capacity_(capacity), limit_(limit) {}
    ~PendingConnections() { clear(); }
    PendingConnections(const PendingConnections&) = delete;
    PendingConnections& operator=(const PendingConnections&) = delete;

    std::size_t size() const { return waiting_.size(); }
    bool full() const { return waiting_.size() >= capacity_; }

    // Starts the connection's time limit.
    void add(std::shared_ptr<link::LinkConnection> connection) {
        const auto* key = connection.get();
        auto limit = scheduler_.after(limit_, lifetime_.guard([this, key] {
            if (auto dropped = take(key)) {
                dropped->cancel();
            }
        }));
        waiting_[key] = {std::move(connection), std::move(limit)};
    }
    // The connection once it spoke; nothing when it was dropped meanwhile.
    std::shared_ptr<link::LinkConnection> take(const link::LinkConnection* key) {
        const auto found = waiting_.find(key);
        if (found == waiting_.end()) {
            return nullptr;
        }
        auto connection = std::move(found->second.first);
        waiting_.erase(found);
        return connection;
    }
    // Closes every waiting connection.
    void clear() {
        auto closing = std::move(waiting_);
        waiting_.clear();
        for (auto& [key, waiting] : closing) {
            waiting.first->cancel();
        }
    }

private:
    Scheduler& scheduler_;
    std::size_t capacity_;
    double limit_;
    Lifetime lifetime_;
    std::map<const link::LinkConnection*, std::pair<std::shared_ptr<link::LinkConnection>, ScheduledWork>>
        waiting_;
};

} // namespace tavrin::pairing
