/*
 * Tries one address at a time until a TCP connection succeeds. next() uses up the current
 * candidate's addresses before taking another; failed lookups and connects record lastError_ and
 * come back to it. finish() ends the run with the connected socket or that error. done_ doubles as
 * the running flag, so once it is null, late handlers stop without reporting.
 */
#include "platform/net/io/Dialer.h"

#include "platform/dnssd/DnsError.h"
#include "platform/net/io/Addresses.h"
#include "platform/net/io/Errors.h"

#include <asio/post.hpp>
#include <string>

namespace tavrin::net::io {

Dialer::Dialer(asio::io_context& io, bool noDelay)
    : io_(io), noDelay_(noDelay), socket_(io), resolver_(io),
      lastError_(dnssd::dnsError(dnssd::DnsError::NoSuchRecord)) {}

void Dialer::dial(std::vector<HostPort> candidates, Done done) {
    candidates_.assign(candidates.begin(), candidates.end());
    done_ = std::move(done);
    next();
}

void Dialer::cancel() {
    done_ = nullptr;
    std::error_code ignored;
    resolver_.cancel();
    socket_.close(ignored);
}

void Dialer::next() {
    while (done_) {
        if (!addresses_.empty()) {
            const asio::ip::tcp::endpoint address = addresses_.front();
            addresses_.pop_front();
            attempt(address);
            return;
        }
        // Reached only when no address is left either: a name with two addresses followed by a
        // literal means three failed attempts first.
        if (candidates_.empty()) {
            finish(lastError_);
            return;
        }
        const HostPort candidate = candidates_.front();
        candidates_.pop_front();
        if (const auto* v4 = candidate.host.ipv4()) {
            addresses_.push_back(tcpEndpointFrom(*v4, candidate.port));
        } else if (const auto* v6 = candidate.host.ipv6()) {
            addresses_.push_back(tcpEndpointFrom(*v6, candidate.port));
        } else {
            resolver_.async_resolve(
                candidate.host.name()->toStdString(), std::to_string(candidate.port),
                asio::ip::resolver_base::numeric_service,
                [self = shared_from_this()](std::error_code error,
                                            asio::ip::tcp::resolver::results_type results) {
                    // A failed lookup brings empty results, so next() goes straight on to the
                    // following candidate.
                    if (error) {
                        self->lastError_ = errorFrom(error);
                    }
                    for (const auto& result : results) {
                        self->addresses_.push_back(result.endpoint());
                    }
                    self->next();
                });
            return;
        }
    }
}

void Dialer::attempt(const asio::ip::tcp::endpoint& address) {
    std::error_code error;
    // One socket serves all attempts, and open() fails on a socket that is still open.
    socket_.close(error);
    socket_.open(address.protocol(), error);
    if (!error && noDelay_) {
        socket_.set_option(asio::ip::tcp::no_delay(true), error);
    }
    if (error) {
        lastError_ = errorFrom(error);
        // Posted, not called, so addresses that fail at once do not nest next() and attempt() ever
        // deeper.
        asio::post(io_, [self = shared_from_this()] { self->next(); });
        return;
    }
    socket_.async_connect(address, [self = shared_from_this()](std::error_code connectError) {
        if (!self->done_) {
            return;
        }
        if (connectError) {
            self->lastError_ = errorFrom(connectError);
            self->next();
            return;
        }
        self->finish(std::move(self->socket_));
    });
}

void Dialer::finish(std::variant<asio::ip::tcp::socket, Error> result) {
    // Emptied before the call, so a cancel() from inside the callback cannot destroy the function
    // that is running.
    Done done = std::move(done_);
    done_ = nullptr;
    done(std::move(result));
}

} // namespace tavrin::net::io
