#pragma once

#include "link/connection/LinkNetwork.h"
#include "platform/runtime/Scheduler.h"

#include <map>
#include <memory>
#include <vector>

namespace tavrin::link::test {

// An in-memory network on virtual time: listeners, advertised services, browsers and TLS-PSK connections
// between them, all inside one process. Every event is delivered as zero-delay work on the scheduler, so
// a test drives the whole exchange with ManualScheduler::advance().
//
// The TLS step checks what a real handshake would: the same cipher suite, the same key, an identity the
// listener expects; the listener picks the first of its application protocols that the dialler offered.
class MemoryNetwork final : public LinkNetwork {
public:
    explicit MemoryNetwork(ManualScheduler& scheduler);
    ~MemoryNetwork() override;

    std::shared_ptr<LinkConnection> makeConnection(const net::Endpoint& to, const TlsSettings& tls) override;
    std::variant<std::unique_ptr<LinkListener>, net::Error> makeListener(const TlsSettings& tls,
                                                                         std::uint16_t port) override;
    std::unique_ptr<LinkBrowser> makeBrowser(const QString& type, bool includeTxt) override;

    // A connection that reaches the listener but never starts its TLS handshake, like a host that opens
    // a TCP connection and sends nothing; from 127.0.0.1 unless `from` says otherwise.
    std::shared_ptr<LinkConnection> makeSilentConnection(const net::Endpoint& to,
                                                         std::optional<net::Host> from = std::nullopt);

    // While held, browsers keep seeing the services as they were, like a discovery cache that still holds
    // the records of a service that went away; dials still find only what listens now.
    void holdRecords(bool held);

    // Connections dialled so far, for tests that watch what the link does.
    std::size_t connectionsMade() const { return connectionsMade_; }
    // Where they were dialled, in order.
    const std::vector<net::Endpoint>& dialled() const { return dialled_; }
    // Drops that record, for a long run (a fuzzer's) that would otherwise keep every endpoint it dialled.
    void forgetDialled() { dialled_.clear(); }
    // Listening ports now in use.
    std::vector<std::uint16_t> listeningPorts() const;

    struct State;

private:
    std::size_t connectionsMade_ = 0;
    std::vector<net::Endpoint> dialled_;
    std::shared_ptr<State> state_;
};

} // namespace tavrin::link::test
