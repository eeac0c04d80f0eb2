#include "platform/net/io/HandshakeQuota.h"

namespace tavrin::net::io {

namespace {
// One host is one address whichever family the dual-stack socket reports it in.
asio::ip::address unmapped(const asio::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    }
    return address;
}
} // namespace

HandshakeQuota::Ticket::~Ticket() {
    quota_->release(source_);
}

std::unique_ptr<HandshakeQuota::Ticket> HandshakeQuota::admit(const asio::ip::address& source) {
    const asio::ip::address key = unmapped(source);
    const std::lock_guard lock(mutex_);
    std::size_t& count = counts_[key];
    if (count >= perSource_ || held_ >= total_) {
        if (count == 0) {
            counts_.erase(key);
        }
        return nullptr;
    }
    ++count;
    ++held_;
    return std::unique_ptr<Ticket>(new Ticket(shared_from_this(), key));
}

void HandshakeQuota::release(const asio::ip::address& source) {
    const std::lock_guard lock(mutex_);
    if (const auto found = counts_.find(source); found != counts_.end() && --found->second == 0) {
        counts_.erase(found);
    }
    --held_;
}

} // namespace tavrin::net::io
