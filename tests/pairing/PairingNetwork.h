#pragma once

#include "link/connection/LinkNetwork.h"
#include "tavrin-peer/ClosedListeners.h"

#include <QByteArray>
#include <memory>
#include <vector>

namespace tavrin::pairing::testing {

// A network whose listeners can be made to refuse every connection they are offered, like a phone whose
// firewall lets nothing in, and that keeps what this phone sends on the connections it dials, as a host
// that watches the network would see it; everything else is the wrapped network.
struct InboundFirewall final : link::LinkNetwork {
    link::LinkNetwork& inner;
    bool blocksInbound = false;
    // The bytes of each dialled connection, in the order they were dialled.
    std::vector<std::shared_ptr<QByteArray>> sent;

    struct Connection final : link::LinkConnection {
        std::shared_ptr<link::LinkConnection> wrapped;
        std::shared_ptr<QByteArray> record;
        Connection(std::shared_ptr<link::LinkConnection> connection, std::shared_ptr<QByteArray> into)
            : wrapped(std::move(connection)), record(std::move(into)) {}
        void setStateHandler(StateHandler handler) override { wrapped->setStateHandler(std::move(handler)); }
        void start() override { wrapped->start(); }
        void send(const QByteArray& bytes, SendCompletion completion) override {
            record->append(bytes);
            wrapped->send(bytes, std::move(completion));
        }
        void receive(std::size_t exactly, ReceiveCompletion completion) override {
            wrapped->receive(exactly, std::move(completion));
        }
        void cancel() override { wrapped->cancel(); }
        std::optional<link::TlsMetadata> tlsMetadata() const override { return wrapped->tlsMetadata(); }
        net::Endpoint endpoint() const override { return wrapped->endpoint(); }
        std::optional<net::HostPort> remoteAddress() const override { return wrapped->remoteAddress(); }
    };

    explicit InboundFirewall(link::LinkNetwork& network) : inner(network) {}

    std::shared_ptr<link::LinkConnection> makeConnection(const net::Endpoint& to,
                                                         const link::TlsSettings& tls) override {
        sent.push_back(std::make_shared<QByteArray>());
        return std::make_shared<Connection>(inner.makeConnection(to, tls), sent.back());
    }
    std::variant<std::unique_ptr<link::LinkListener>, net::Error> makeListener(const link::TlsSettings& tls,
                                                                               std::uint16_t port) override {
        return peer::ClosedListener::around(inner.makeListener(tls, port), [this] { return blocksInbound; });
    }
    std::unique_ptr<link::LinkBrowser> makeBrowser(const QString& type, bool includeTxt) override {
        return inner.makeBrowser(type, includeTxt);
    }
};

} // namespace tavrin::pairing::testing
