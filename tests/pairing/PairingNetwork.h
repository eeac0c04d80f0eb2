#pragma once

#include "link/LinkNetwork.h"

#include <memory>

namespace tavrin::pairing::testing {

// A network whose listeners can be made to refuse every connection they are offered, like a phone whose
// firewall lets nothing in; everything else is the wrapped network.
struct InboundFirewall final : link::LinkNetwork {
    link::LinkNetwork& inner;
    bool blocksInbound = false;

    explicit InboundFirewall(link::LinkNetwork& network) : inner(network) {}

    struct Listener final : link::LinkListener {
        std::unique_ptr<link::LinkListener> wrapped;
        InboundFirewall* firewall;
        Listener(std::unique_ptr<link::LinkListener> listener, InboundFirewall* owner)
            : wrapped(std::move(listener)), firewall(owner) {}
        void setStateHandler(StateHandler handler) override { wrapped->setStateHandler(std::move(handler)); }
        void setConnectionHandler(ConnectionHandler handler) override {
            wrapped->setConnectionHandler([this, handler = std::move(handler)](std::shared_ptr<link::LinkConnection> c) {
                if (firewall->blocksInbound) {
                    c->cancel();
                } else {
                    handler(std::move(c));
                }
            });
        }
        void setServiceHandler(ServiceHandler handler) override { wrapped->setServiceHandler(std::move(handler)); }
        void setService(std::optional<link::ServiceAdvert> advert) override { wrapped->setService(std::move(advert)); }
        void start() override { wrapped->start(); }
        void cancel() override { wrapped->cancel(); }
        std::optional<std::uint16_t> port() const override { return wrapped->port(); }
    };

    std::shared_ptr<link::LinkConnection> makeConnection(const net::Endpoint& to, const link::TlsSettings& tls) override {
        return inner.makeConnection(to, tls);
    }
    std::variant<std::unique_ptr<link::LinkListener>, net::Error> makeListener(const link::TlsSettings& tls,
                                                                               std::uint16_t port) override {
        auto made = inner.makeListener(tls, port);
        if (auto* listener = std::get_if<0>(&made)) {
            return std::unique_ptr<link::LinkListener>(std::make_unique<Listener>(std::move(*listener), this));
        }
        return made;
    }
    std::unique_ptr<link::LinkBrowser> makeBrowser(const QString& type, bool includeTxt) override {
        return inner.makeBrowser(type, includeTxt);
    }
};

} // namespace tavrin::pairing::testing
