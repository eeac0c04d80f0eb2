#pragma once

#include "PhotoTypes.h"

#include <atomic>
#include <memory>
#include <optional>
#include <unordered_map>

namespace tavrin::photostore {

// The handlers of a store's requests in flight, by request id. Main thread only; the flag handed out
// with each entry is what the worker reads to skip work that was cancelled.
template <class Handler> class RequestTable {
public:
    using Flag = std::shared_ptr<std::atomic<bool>>;

    Flag add(RequestId id, Handler handler) {
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        entries_.emplace(id, Entry{std::move(handler), cancelled});
        return cancelled;
    }

    // The handler while the request is live.
    Handler* find(RequestId id) {
        const auto found = entries_.find(id);
        return found == entries_.end() ? nullptr : &found->second.handler;
    }

    // Ends the request; its handler if it was live. `cancel` also tells the worker to stop.
    std::optional<Handler> take(RequestId id) { return remove(id, false); }
    std::optional<Handler> cancel(RequestId id) { return remove(id, true); }

    // Ends every request without calling a handler.
    void cancelAll() {
        for (auto& [id, entry] : entries_) {
            entry.cancelled->store(true);
        }
        entries_.clear();
    }

private:
    struct Entry {
        Handler handler;
        Flag cancelled;
    };

    std::optional<Handler> remove(RequestId id, bool cancelling) {
        const auto found = entries_.find(id);
        if (found == entries_.end()) {
            return std::nullopt;
        }
        if (cancelling) {
            found->second.cancelled->store(true);
        }
        std::optional<Handler> handler(std::move(found->second.handler));
        entries_.erase(found);
        return handler;
    }

    std::unordered_map<RequestId, Entry> entries_;
};

} // namespace tavrin::photostore
