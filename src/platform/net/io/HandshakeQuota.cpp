/*
 * Counts the handshakes in progress per source address and in all, and settles who gives way at a
 * bound. admit() records a place and returns a ticket whose destruction frees it; hold() on the
 * ticket links the place to its connection, and only then can the place be taken over. Tickets and
 * places are matched by id, under mutex_.
 */
#include "platform/net/io/HandshakeQuota.h"

#include <algorithm>

namespace tavrin::net::io {

asio::ip::address hostAddress(const asio::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    }
    return address;
}

HandshakeQuota::Ticket::~Ticket() {
    quota_->release(place_);
}

void HandshakeQuota::Ticket::hold(std::weak_ptr<HandshakeHolder> holder) {
    quota_->hold(place_, std::move(holder));
}

HandshakeQuota::Admission HandshakeQuota::admit(const asio::ip::address& address, const HandshakeProgress& newcomer) {
    const asio::ip::address source = hostAddress(address);
    const std::lock_guard lock(mutex_);
    const std::size_t fromSource = countFrom(source);
    if (fromSource < perSource_ && places_.size() < total_) {
        // Both bounds have room, so nobody is displaced.
        return {take(source), nullptr};
    }
    // The candidates: the address's own handshakes when it is at its bound, else all of them.
    const bool sourceFull = fromSource >= perSource_;
    // The three vectors run in parallel: position n in each describes the same held place. With
    // bounds of 8 and 64, a ninth handshake from one address competes with that address's eight,
    // while a new address arriving at 64 competes with all that are attached.
    std::vector<std::size_t> indices;
    std::vector<HandshakeProgress> candidates;
    std::vector<std::shared_ptr<HandshakeHolder>> holders;
    for (std::size_t i = 0; i < places_.size(); ++i) {
        if (sourceFull && places_[i].source != source) {
            continue;
        }
        auto holder = places_[i].holder.lock();
        if (!holder) {
            // Not attached yet, or already going: it stays, but it cannot give way.
            continue;
        }
        indices.push_back(i);
        candidates.push_back(holder->handshakeProgress());
        holders.push_back(std::move(holder));
    }
    const std::size_t chosen = handshakeToDrop(candidates, newcomer);
    // An index equal to the number of candidates means that none gives way.
    if (chosen == indices.size()) {
        return {nullptr, nullptr};
    }
    // The displaced connection still has its ticket. When that goes, release() finds no place with
    // the old id, so the newcomer's place, under a new id, stays counted.
    places_.erase(places_.begin() + static_cast<std::ptrdiff_t>(indices[chosen]));
    return {take(source), std::move(holders[chosen])};
}

std::size_t HandshakeQuota::placesOf(const asio::ip::address& source) {
    const std::lock_guard lock(mutex_);
    return countFrom(hostAddress(source));
}

// Callers hold mutex_ and pass an address already normalised by hostAddress(), the form in which
// places store it.
std::size_t HandshakeQuota::countFrom(const asio::ip::address& source) const {
    return static_cast<std::size_t>(
        std::count_if(places_.begin(), places_.end(), [&](const Place& place) { return place.source == source; }));
}

std::unique_ptr<HandshakeQuota::Ticket> HandshakeQuota::take(const asio::ip::address& source) {
    const std::uint64_t id = nextPlace_++;
    places_.push_back(Place{id, source, {}});
    return std::unique_ptr<Ticket>(new Ticket(shared_from_this(), id));
}

void HandshakeQuota::hold(std::uint64_t place, std::weak_ptr<HandshakeHolder> holder) {
    const std::lock_guard lock(mutex_);
    const auto found = std::find_if(places_.begin(), places_.end(), [&](const Place& p) { return p.id == place; });
    if (found != places_.end()) {
        found->holder = std::move(holder);
    }
}

void HandshakeQuota::release(std::uint64_t place) {
    const std::lock_guard lock(mutex_);
    std::erase_if(places_, [&](const Place& p) { return p.id == place; });
}

} // namespace tavrin::net::io
