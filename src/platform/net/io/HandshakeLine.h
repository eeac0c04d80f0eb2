#pragma once

#include "platform/net/io/HandshakeQuota.h"

#include <algorithm>
#include <asio/ip/address.hpp>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tavrin::net::io {

struct HandshakeLineLimits {
    std::size_t perSource = 32;
    std::size_t inAll = 128;
    double patience = 5.0;
};

// Newcomers that have sent the start of a handshake but found no place in their listener's
// HandshakeQuota, waiting for one before anything is spent on them. A connection that is closed comes
// straight back at the end of the line, so a flood that reopens its connections at once cannot push in
// front of a peer that came before them; places go first to the addresses that hold the fewest, so one
// from elsewhere goes ahead of a flood's many. Each address may have `perSource` waiting and all together
// `inAll`, each for at most `patience` seconds.
//
// `Payload` is what a waiter is (its socket and what it sent): moved in, and moved out to be placed or
// to be closed. Single-threaded (the listener's I/O thread).
template <class Payload> class HandshakeLine {
public:
    using Limits = HandshakeLineLimits;

    explicit HandshakeLine(Limits limits) : limits_(limits) {}

    // Adds a newcomer from `address` at `now` (seconds). Returns what has to leave for it, if anything:
    // the newcomer itself when its address already has its share of the line, else, when the line is
    // full, the newest waiter of the addresses with the most in it (the newcomer itself, unless its own
    // address would then still have fewer).
    std::optional<Payload> join(const asio::ip::address& address, Payload payload, double now) {
        const asio::ip::address source = hostAddress(address);
        std::map<asio::ip::address, std::size_t> waiting;
        for (const Waiter& waiter : waiters_) {
            ++waiting[waiter.source];
        }
        if (waiting[source] >= limits_.perSource) {
            return payload;
        }
        std::optional<Payload> leaving;
        if (waiters_.size() >= limits_.inAll) {
            std::size_t most = 0;
            for (const auto& [waitingSource, count] : waiting) {
                most = std::max(most, count);
            }
            if (most <= waiting[source] + 1) {
                return payload;
            }
            const auto newest = std::find_if(waiters_.rbegin(), waiters_.rend(),
                                             [&](const Waiter& waiter) { return waiting[waiter.source] == most; });
            leaving = std::move(newest->payload);
            waiters_.erase(std::next(newest).base());
        }
        waiters_.push_back(Waiter{source, std::move(payload), now});
        return leaving;
    }

    // Offers places to the waiters, in their order: the fewest places held (`placesOf(source)`) first,
    // then the longest waiting. `place(source, payload)` either takes the payload and returns true, or
    // returns false and the waiter goes on waiting (so does every later one of its address). Waiters past
    // their patience leave first, through `expire(payload)`.
    template <class PlacesOf, class Place, class Expire>
    void offer(double now, PlacesOf&& placesOf, Place&& place, Expire&& expire) {
        for (auto waiter = waiters_.begin(); waiter != waiters_.end();) {
            if (now - waiter->since >= limits_.patience) {
                Payload payload = std::move(waiter->payload);
                waiter = waiters_.erase(waiter);
                expire(std::move(payload));
            } else {
                ++waiter;
            }
        }
        std::map<asio::ip::address, std::size_t> held;
        for (const Waiter& waiter : waiters_) {
            held.try_emplace(waiter.source, placesOf(waiter.source));
        }
        std::vector<std::size_t> order(waiters_.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return held[waiters_[a].source] < held[waiters_[b].source];
        });
        std::set<asio::ip::address> stopped;
        std::vector<bool> placed(waiters_.size(), false);
        for (const std::size_t i : order) {
            Waiter& waiter = waiters_[i];
            if (stopped.contains(waiter.source)) {
                continue;
            }
            if (place(waiter.source, waiter.payload)) {
                placed[i] = true;
            } else {
                stopped.insert(waiter.source);
            }
        }
        std::vector<Waiter> still;
        for (std::size_t i = 0; i < waiters_.size(); ++i) {
            if (!placed[i]) {
                still.push_back(std::move(waiters_[i]));
            }
        }
        waiters_ = std::move(still);
    }

    bool empty() const { return waiters_.empty(); }
    std::size_t size() const { return waiters_.size(); }
    void clear() { waiters_.clear(); }

private:
    struct Waiter {
        asio::ip::address source;
        Payload payload;
        double since = 0;
    };

    const Limits limits_;
    std::vector<Waiter> waiters_; // in the order they came
};

} // namespace tavrin::net::io
