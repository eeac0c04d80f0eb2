/*
 * Supplies the link with its connections, listeners and browsers, backed by one socket network and
 * one DNS-SD backend that the caller passes in.
 */
#pragma once

#include "link/connection/LinkNetwork.h"

namespace tavrin::dnssd {
class Backend;
}
namespace tavrin::net {
class Network;
}

namespace tavrin::link {

// The link's network over real sockets (net::Network) and DNS-SD (a dnssd::Backend).
class NetLinkNetwork final : public LinkNetwork {
public:
    NetLinkNetwork(net::Network& network, dnssd::Backend& discovery)
        : network_(network), discovery_(discovery) {}

    std::shared_ptr<LinkConnection> makeConnection(const net::Endpoint& to, const TlsSettings& tls) override;
    std::variant<std::unique_ptr<LinkListener>, net::Error> makeListener(const TlsSettings& tls,
                                                                         std::uint16_t port) override;
    std::unique_ptr<LinkBrowser> makeBrowser(const QString& type, bool includeTxt) override;

private:
    // Both are borrowed, not owned, so whoever builds this object must keep them alive for as long
    // as it is in use.
    net::Network& network_;
    dnssd::Backend& discovery_;
};

} // namespace tavrin::link
