/*
 * Puts a filter between a link and its real network so that incoming connections are dropped while
 * outgoing ones and browsing work as before. The network wrapper asks the inner network for a
 * listener and passes the result through around(), which puts the filtering listener on top. That
 * listener still starts, advertises its service and reports its port through the wrapped one; only
 * the connection handler is replaced.
 */
#pragma once

#include "link/connection/LinkNetwork.h"

#include <functional>
#include <memory>

namespace tavrin::peer {

// A listener that refuses every connection it is offered while `refuses` says so, as behind a firewall
// that lets nothing in; everything else is the wrapped listener.
class ClosedListener final : public link::LinkListener {
public:
    // Takes over the listener. The predicate is kept as a function, not a value, so its answer can
    // change while the listener runs.
    ClosedListener(std::unique_ptr<link::LinkListener> listener, std::function<bool()> refuses)
        : wrapped_(std::move(listener)), refuses_(std::move(refuses)) {}

    void setStateHandler(StateHandler handler) override { wrapped_->setStateHandler(std::move(handler)); }
    void setConnectionHandler(ConnectionHandler handler) override {
        // The predicate is asked anew for each connection as it arrives; those already handed on
        // are left alone. A refused connection is cancelled without the handler hearing of it. The
        // lambda carries its own copy of the predicate instead of this, so it does not depend on
        // the wrapper's lifetime.
        wrapped_->setConnectionHandler(
            [refuses = refuses_, handler = std::move(handler)](std::shared_ptr<link::LinkConnection> connection) {
                if (refuses()) {
                    connection->cancel();
                } else {
                    handler(std::move(connection));
                }
            });
    }
    void setServiceHandler(ServiceHandler handler) override { wrapped_->setServiceHandler(std::move(handler)); }
    void setService(std::optional<link::ServiceAdvert> advert) override { wrapped_->setService(std::move(advert)); }
    void start() override { wrapped_->start(); }
    void cancel() override { wrapped_->cancel(); }
    std::optional<std::uint16_t> port() const override { return wrapped_->port(); }

    // Wraps what `made` holds, if it is a listener.
    static std::variant<std::unique_ptr<link::LinkListener>, net::Error>
    around(std::variant<std::unique_ptr<link::LinkListener>, net::Error> made, std::function<bool()> refuses) {
        // Alternative 0 is the listener, which moves into the wrapper; the explicit base pointer
        // type is what the variant holds. An error goes back unchanged and the predicate is
        // dropped.
        if (auto* listener = std::get_if<0>(&made)) {
            return std::unique_ptr<link::LinkListener>(std::make_unique<ClosedListener>(std::move(*listener), std::move(refuses)));
        }
        return made;
    }

private:
    std::unique_ptr<link::LinkListener> wrapped_;
    std::function<bool()> refuses_;
};

// A network whose listeners refuse every connection; its dials go out as usual.
class ClosedListeners final : public link::LinkNetwork {
public:
    explicit ClosedListeners(link::LinkNetwork& network) : inner_(network) {}

    std::shared_ptr<link::LinkConnection> makeConnection(const net::Endpoint& to, const link::TlsSettings& tls) override {
        return inner_.makeConnection(to, tls);
    }
    std::variant<std::unique_ptr<link::LinkListener>, net::Error> makeListener(const link::TlsSettings& tls,
                                                                               std::uint16_t port) override {
        return ClosedListener::around(inner_.makeListener(tls, port), [] { return true; });
    }
    std::unique_ptr<link::LinkBrowser> makeBrowser(const QString& type, bool includeTxt) override {
        return inner_.makeBrowser(type, includeTxt);
    }

private:
    // Not owned: the wrapped network has to outlive this object.
    link::LinkNetwork& inner_;
};

} // namespace tavrin::peer
