// Connections of the link: dialling, listening, browsing, and the checks a connection passes before the
// link uses it.

#include "link/connection/PhonePeerDiscovery.h"
#include "link/core/TavrinLink.h"
#include "link/cube/MacCubePairing.h"
#include "link/protocol/Constants.h"

#include <algorithm>

namespace tavrin::link {
namespace {

// Seconds to hold off after a listener could not be made, or after a listener or browser failed.
constexpr double kRetryAfterFailure = 2.0;
// After a dial that reached nobody: short, as nothing was set up, but no busy loop.
constexpr double kRetryAfterUnreachable = 0.25;
// Seconds the search for a share receiver may run before its service is dialled by name without
// having been found.
constexpr double kNamedShareServiceDelay = 2.0;
// Least number of seconds between two dials of the legacy share service; calls in between go on to
// the other ways of connecting.
constexpr double kLegacyShareInterval = 3.0;
// The discovery service's "policy denied" error: local network access is refused.
constexpr int kDnsPolicyDenied = -65570;

QString serviceType() {
    return constants::text(constants::kServiceType);
}

// False for endpoints that are not services, and the name must match in full, so callers can run
// it over a mixed list.
bool isService(const net::Endpoint& endpoint, const QString& name) {
    const auto* service = endpoint.service();
    return service != nullptr && service->service.name == name;
}

} // namespace

// Chooses the wording by role and checks no permission itself; callers use it once they have seen
// the refusal.
std::optional<QString> TavrinLink::localNetworkIssue() const {
    return role_ == Role::Phone
               ? QStringLiteral("Allow Tavrin to access the local network in iPhone settings.")
               : QStringLiteral("Allow Tavrin to access the local network in Mac settings.");
}

// An outgoing connection takes the link's slot at once, before its handshake, unlike an incoming
// one. The slot is overwritten without a look at what it held, so callers dial when it is free.
void TavrinLink::dial(const net::Endpoint& endpoint, const PairingKey& key, ConnectionPurpose purpose) {
    auto connection =
        environment_.network.makeConnection(endpoint, key.tlsSettings(purpose, environment_.bundle));
    attach(connection, key, purpose.sharing);
}

void TavrinLink::attach(const ConnectionPtr& connection, const PairingKey& key, bool sharing) {
    connection_ = connection;
    // Restarts the count of silence, so a new connection is not measured against the last bytes of
    // the one before it.
    lastReceived_ = now();
    // The connection keeps its handler, so a strong pointer captured in it would make the
    // connection hold itself alive.
    std::weak_ptr<LinkConnection> weak = connection;
    connection->setStateHandler(
        lifetime_.guard([this, weak, key, sharing](ConnectionState state, std::optional<net::Error> error) {
            auto strong = weak.lock();
            // A late event from a connection that has since left the slot must not disturb its
            // successor.
            if (!strong || strong != connection_) {
                return;
            }
            handleConnectionState(strong, key, sharing, state, error);
        }));
    connection->start();
}

// Parks an incoming connection among the pending ones until its handshake is done, so one that
// never authenticates does not block the slot. Several may wait together; the first to become
// ready takes the slot and later ones are retired.
void TavrinLink::acceptIncoming(const ConnectionPtr& connection, const PairingKey& key, bool sharing) {
    pendingIncoming_.admit(connection);
    std::weak_ptr<LinkConnection> weak = connection;
    connection->setStateHandler(
        lifetime_.guard([this, weak, key, sharing](ConnectionState state, std::optional<net::Error> error) {
            auto strong = weak.lock();
            if (!strong) {
                return;
            }
            // Once it has the slot, its later states take the same path as those of a dialled
            // connection.
            if (strong == connection_) {
                handleConnectionState(strong, key, sharing, state, error);
                return;
            }
            if (state == ConnectionState::Failed || state == ConnectionState::Cancelled) {
                pendingIncoming_.drop(strong.get());
                return;
            }
            // Being ready is not enough: a connection no longer among the pending ones is ignored.
            if (state != ConnectionState::Ready || !pendingIncoming_.release(strong.get())) {
                return;
            }
            // The connection used for the pairing handoff gives way to the newly authenticated
            // one. This has to come before the test below, which would otherwise retire the
            // newcomer.
            if (connection_ && pairingHandoff_.lock() == connection_) {
                disconnect();
            }
            if (connection_) {
                // An authenticated connection already holds the slot: it wins.
                retire(strong);
                return;
            }
            connection_ = strong;
            lastReceived_ = now();
            // Called directly, because the ready event that would lead there has just been used up
            // by this handler.
            connectionReady(strong, key, sharing);
        }));
    connection->start();
}

// Common state handling for the connection in the slot, dialled or accepted. Share connections
// differ in being logged and in being left to wait where others are dropped and dialled again.
void TavrinLink::handleConnectionState(const ConnectionPtr& connection, const PairingKey& key, bool sharing,
                                       ConnectionState state, std::optional<net::Error> error) {
    const QString code = error ? error->description() : QStringLiteral("Unknown");
    switch (state) {
    case ConnectionState::Preparing:
        return;
    case ConnectionState::Waiting:
        if (sharing) {
            // This platform reports no separate local-network refusal for a connection in progress.
            shareLog_.error("Share connection waiting: {}, local network denied: {}", code, false);
            return;
        }
        // A connection that could not reach the peer (refused at a port the peer left, or its record not
        // found yet) never recovers by itself: dial again, resolving anew, as soon as the peer's record
        // changes or the next tick comes, instead of holding it until the silence limit.
        disconnect();
        // Set after disconnect(), so that this short delay is the one that stands.
        retryAfter_ = now() + kRetryAfterUnreachable;
        return;
    case ConnectionState::Failed:
        if (sharing) {
            shareLog_.error("Share connection failed: {}", code);
        }
        disconnect();
        return;
    case ConnectionState::Cancelled:
        disconnect();
        return;
    case ConnectionState::Ready:
        connectionReady(connection, key, sharing);
        return;
    }
}

// Decides what a finished handshake may be used for. The cipher suite is checked first, against
// the kind of key; then a PIN connection goes to the key exchange, while others are sorted by the
// negotiated application protocol. Nothing is read or sent before these checks pass.
void TavrinLink::connectionReady(const ConnectionPtr& connection, const PairingKey& key, bool sharing) {
    const auto cipherFailure = [&] {
        if (sharing) {
            shareLog_.error("Share TLS cipher did not match");
        }
        disconnect();
    };
    const auto metadata = connection->tlsMetadata();
    if (!metadata) {
        cipherFailure();
        return;
    }
    // A PIN connection serves to agree a key and nothing else: it leaves here before the protocol
    // checks and without starting the message loop.
    if (key.isPIN()) {
        if (metadata->cipherSuite != kCipherEcdhePskChaCha20Poly1305) {
            cipherFailure();
            return;
        }
        exchangeKey(connection);
        return;
    }
    if (metadata->cipherSuite != kCipherPskAes128GcmSha256) {
        cipherFailure();
        return;
    }
    const auto& protocol = metadata->applicationProtocol;
    if (sharing) {
        // Both ends must mean the connection for sharing; the right key alone does not start a
        // share session.
        if (protocol != protocols::kShare) {
            shareLog_.error("Share TLS application protocol did not match");
            disconnect();
            return;
        }
        shareLog_.info("Share TLS authenticated, role: {}", roleWord(role_));
        startShareSession(connection, key);
        return;
    }
    // The reverse case: a peer that negotiated the share protocol is refused on an ordinary link.
    if (protocol == protocols::kShare) {
        disconnect();
        return;
    }
    // Between phones the protocol name determines the capabilities, and a name that maps to none
    // ends the connection. They are set before reading starts, so the first message is already
    // handled under them.
    if (phonePeer_) {
        const auto capabilities = phonePeerCapabilities(protocol);
        if (!capabilities) {
            disconnect();
            return;
        }
        setCapabilities(*capabilities);
        receiveMessage(connection, key);
        // No key is stored yet and the connection was made with the one held in pin_, so the
        // pairing in progress has got through to the peer.
        if (!pairedKey_ && pin_ && pin_->code() == key.code()) {
            pendingPairingReachedPeer_ = true;
        }
        sendSnapshot(connection);
        return;
    }
    setCapabilities(desktopLinkCapabilities(protocol, sharingOnly_));
    receiveMessage(connection, key);
    // On a link with a desktop the phone speaks first; the Mac side just starts reading here.
    if (role_ == Role::Phone) {
        sendSnapshot(connection);
    }
}

// Makes the listener, installs its handlers and starts it last, so that no event comes before
// there is a handler for it. A Mac share listener first tries the port it had before, which keeps
// a route remembered by the phone usable.
void TavrinLink::listen(const PairingKey& key, const QString& name, bool sharing) {
    std::uint16_t port = 0;
    if (sharing && role_ == Role::Mac && shouldReuseSharePort_) {
        const auto remembered = environment_.defaults.integer(QStringLiteral("TavrinShareListenerPort"));
        // The range is checked before the cast, which would otherwise wrap: 70000 would become
        // port 4464. Outside the range the port stays 0, meaning no fixed port.
        if (remembered >= 1 && remembered <= 65535) {
            port = static_cast<std::uint16_t>(remembered);
        }
    }
    const bool fixedPort = port != 0;
    auto made = environment_.network.makeListener(
        key.tlsSettings(ConnectionPurpose{sharing, false, phonePeer_}, environment_.bundle), port);
    if (std::holds_alternative<net::Error>(made)) {
        if (sharing) {
            shareLog_.error("Could not create Share listener");
        }
        // The remembered port may be taken, so the next attempt goes without it instead of failing
        // the same way again.
        if (fixedPort) {
            shouldReuseSharePort_ = false;
        }
        retryAfter_ = now() + kRetryAfterFailure;
        return;
    }
    listener_ = std::move(std::get<std::unique_ptr<LinkListener>>(made));
    // The raw pointer serves the handlers as an identity: they compare it with listener_ before
    // using it, so events of a replaced listener are dropped.
    LinkListener* listener = listener_.get();
    // Between phones the advert carries the port number, which is known once the listener is
    // ready, so it is published from the state handler instead.
    if (!phonePeer_) {
        listener->setService(ServiceAdvert{name, serviceType(), {}});
    }
    listener->setConnectionHandler(lifetime_.guard([this, listener, key, sharing](ConnectionPtr connection) {
        handleNewConnection(listener, key, sharing, connection);
    }));
    listener->setStateHandler(lifetime_.guard(
        [this, listener, key, sharing, fixedPort, name](ListenerState state,
                                                         std::optional<net::Error> error) {
            if (listener != listener_.get()) {
                return;
            }
            if (state == ListenerState::Ready && phonePeer_) {
                if (const auto boundPort = listener->port()) {
                    listener->setService(ServiceAdvert{
                        name, serviceType(), {{QStringLiteral("port"), QString::number(*boundPort)}}});
                    // The callback is taken out before it is called, so it runs once even if the
                    // listener becomes ready again.
                    if (auto ready = std::exchange(phonePairingListenerReady_, nullptr)) {
                        ready(*boundPort);
                    }
                }
            }
            handleListenerState(listener, sharing, fixedPort, state, error);
            // Compared again after the calls above, so that the cube pairing hears only of a
            // listener that is still in place.
            if (state == ListenerState::Ready && listener == listener_.get()) {
                macCube_->pairingListenerReady(listener->port(), key);
            }
        }));
    if (sharing) {
        listener->setServiceHandler(lifetime_.guard([this](bool registered) {
            shareLog_.info(registered ? "Mac Bonjour service registered" : "Mac Bonjour service removed");
        }));
    }
    listener->start();
}

// Called for the current listener only, as the state handler in listen() has already turned away
// events of others.
void TavrinLink::handleListenerState(LinkListener* listener, bool sharing, bool fixedPort,
                                     ListenerState state, std::optional<net::Error> error) {
    switch (state) {
    case ListenerState::Waiting:
        // Only a refusal of local network access is shown as an issue. The listener is kept and
        // can still become ready, which clears the issue again.
        if (error && error->domain == net::Error::Domain::Dns && error->code == kDnsPolicyDenied) {
            setIssue(localNetworkIssue());
        }
        return;
    case ListenerState::Failed:
        if (sharing) {
            shareLog_.error("Mac listener failed: {}",
                            error ? error->description() : QStringLiteral("Unknown"));
        }
        if (fixedPort) {
            shouldReuseSharePort_ = false;
        }
        // Moving the listener out leaves listener_ null, so further events of the failed one no
        // longer match, and a new one can be made after the delay.
        retire(std::shared_ptr<LinkListener>(std::move(listener_)));
        retryAfter_ = now() + kRetryAfterFailure;
        return;
    case ListenerState::Cancelled:
        return;
    case ListenerState::Ready:
        if (sharing) {
            shareLog_.info("Mac listener ready");
            if (role_ == Role::Mac) {
                // Stores the port actually bound, for listen() to ask for again later.
                if (const auto port = listener->port()) {
                    environment_.defaults.set(QStringLiteral("TavrinShareListenerPort"),
                                              static_cast<int>(*port));
                }
            }
        }
        setIssue(std::nullopt);
        if (const auto port = listener->port()) {
            sendHandoffPort(*port);
        }
        return;
    }
}

// First check of the slot, before the handshake. An occupied slot turns the newcomer away unless
// the pairing handoff holds it. acceptIncoming() looks again when the connection is ready, since
// the slot may have been filled meanwhile.
void TavrinLink::handleNewConnection(LinkListener* listener, const PairingKey& key, bool sharing,
                                     const ConnectionPtr& connection) {
    if (listener != listener_.get()) {
        retire(connection);
        return;
    }
    const bool handoffHoldsTheSlot = connection_ && pairingHandoff_.lock() == connection_;
    if (connection_ && !handoffHoldsTheSlot) {
        retire(connection);
        return;
    }
    if (sharing) {
        shareLog_.info("Received incoming connection on Mac");
    }
    acceptIncoming(connection, key, sharing);
}

// Starts a search whose results arrive later through the handlers, so endpoints_ is not filled on
// return. The handlers compare the browser with browser_ and ignore one that was replaced.
void TavrinLink::browse() {
    browser_ = environment_.network.makeBrowser(serviceType(), phonePeer_);
    LinkBrowser* browser = browser_.get();
    browser->setResultsHandler(
        lifetime_.guard([this, browser](const std::vector<dnssd::BrowseResult>& results) {
            handleBrowseResults(browser, results);
        }));
    browser->setStateHandler(
        lifetime_.guard([this, browser](BrowserState state, std::optional<net::Error> error) {
            handleBrowserState(browser, state, error);
        }));
    browser->start();
}

void TavrinLink::handleBrowseResults(LinkBrowser* browser, const std::vector<dnssd::BrowseResult>& results) {
    if (browser != browser_.get()) {
        return;
    }
    // Each report replaces the whole list, so services that have gone are no longer dialled.
    endpoints_.clear();
    for (const auto& result : results) {
        endpoints_.emplace_back(net::ServiceEndpoint{result.service, QString()});
    }
    if (phonePeer_) {
        phonePeerEndpoints_.clear();
        for (const auto& result : results) {
            // Results that share a service name are merged under it. The routes are ordered again
            // over the merged list, so a better route from a later result can still come first.
            auto& routes = phonePeerEndpoints_[result.service.name];
            auto combined = routes;
            for (auto& route : PhonePeerDiscovery::routedEndpoints(result)) {
                combined.push_back(std::move(route));
            }
            routes = PhonePeerDiscovery::orderedRoutes(combined);
        }
    }
    if (sharingOnly_) {
        const bool visible =
            pairedKey_ && std::any_of(endpoints_.begin(), endpoints_.end(), [&](const auto& e) {
                return isService(e, pairedKey_->shareServiceName());
            });
        shareLog_.info("Bonjour results changed, paired Mac visible: {}", visible);
    }
    // Lets a newly seen service be acted on now instead of at the next tick.
    maintainConnection();
}

void TavrinLink::handleBrowserState(LinkBrowser* browser, BrowserState state,
                                    std::optional<net::Error> error) {
    if (browser != browser_.get()) {
        return;
    }
    // Singles out the refusal of local network access, the one browser error shown to the user;
    // others are at most logged.
    const bool denied = error && error->domain == net::Error::Domain::Dns && error->code == kDnsPolicyDenied;
    const QString code = error ? error->description() : QStringLiteral("Unknown");
    switch (state) {
    case BrowserState::Ready:
        if (sharingOnly_) {
            shareLog_.info("iPhone Bonjour search ready");
        }
        setIssue(std::nullopt);
        return;
    case BrowserState::Waiting:
        if (sharingOnly_) {
            shareLog_.error("iPhone Bonjour search waiting: {}", code);
        }
        if (denied) {
            setIssue(localNetworkIssue());
        }
        return;
    case BrowserState::Failed:
        if (sharingOnly_) {
            shareLog_.error("iPhone Bonjour search failed: {}", code);
        }
        if (denied) {
            setIssue(localNetworkIssue());
        }
        // Leaves browser_ null, so that a later attempt starts a new search. The endpoints go with
        // it, as they came from this browser and would no longer be updated.
        retire(std::shared_ptr<LinkBrowser>(std::move(browser_)));
        endpoints_.clear();
        phonePeerEndpoints_.clear();
        retryAfter_ = now() + kRetryAfterFailure;
        return;
    }
}

// Tries the ways to reach the phone in order and dials at most one per call: a direct route, the
// legacy share service, the service of a known key, then the pairing services for a PIN. If none
// fits, it returns and leaves the next try to a later call.
void TavrinLink::connectToPhone() {
    const double time = now();
    // A direct route given for the attempt, with the key offered over the PIN channel or agreed in a cube
    // session.
    const std::optional<PairingKey> attemptKey = offeredKey_ ? offeredKey_ : macCube_->pairingKey();
    if (directPairingEndpoint_ && attemptKey) {
        // Taking the endpoint out makes the direct route a single try; if it fails, later calls
        // use what discovery has found.
        const auto endpoint = *std::exchange(directPairingEndpoint_, std::nullopt);
        dial(endpoint, *attemptKey, ConnectionPurpose{});
        return;
    }
    // After a dial at 10 s this branch is skipped until 13 s, so a legacy service that keeps
    // failing does not keep the ordinary service below from its turn. The time moves on only when
    // the service was found.
    if (time >= nextLegacyShareAttempt_ && pairedKey_) {
        const QString legacy = QStringLiteral("tavrin-share-") + pairedKey_->serviceDigits();
        const auto found = std::find_if(endpoints_.begin(), endpoints_.end(),
                                        [&](const auto& e) { return isService(e, legacy); });
        if (found != endpoints_.end()) {
            nextLegacyShareAttempt_ = time + kLegacyShareInterval;
            dial(*found, *pairedKey_, ConnectionPurpose{true, false, false});
            return;
        }
    }
    // A stored pairing goes before a key of the pairing attempt.
    const std::optional<PairingKey> key = pairedKey_ ? pairedKey_ : attemptKey;
    if (key) {
        const auto found = std::find_if(endpoints_.begin(), endpoints_.end(),
                                        [&](const auto& e) { return isService(e, key->serviceName()); });
        if (found != endpoints_.end()) {
            dial(*found, *key, ConnectionPurpose{});
            return;
        }
    }
    // A PIN does not tell which advertised service is the right one, so the candidates are tried
    // in turn, one per call.
    if (pin_ && pin_->isPIN()) {
        std::vector<net::Endpoint> candidates;
        for (const auto& endpoint : endpoints_) {
            if (endpoint.service() &&
                endpoint.service()->service.name.startsWith(QStringLiteral("tavrin-vask-pair-"))) {
                candidates.push_back(endpoint);
            }
        }
        if (candidates.empty()) {
            return;
        }
        // Discovery may report services in a different order each time; sorting by name keeps the
        // turn from skipping or repeating one.
        std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
            return a.service()->service.name < b.service()->service.name;
        });
        const auto last = lastPairingEndpoint_
                              ? std::find(candidates.begin(), candidates.end(), *lastPairingEndpoint_)
                              : candidates.end();
        // With candidates A, B, C and B tried last, the next index is (1 + 1) % 3 = 2, so C, and
        // after it 0, so A. If the last one is gone, or there was none, the turn starts at 0.
        const std::size_t next =
            last == candidates.end()
                ? 0
                : (static_cast<std::size_t>(last - candidates.begin()) + 1) % candidates.size();
        lastPairingEndpoint_ = candidates[next];
        dial(candidates[next], *pin_, ConnectionPurpose{});
    }
}

// Looks for the paired Mac in three steps, from quickest to last resort: the route stored from an
// earlier session, the services found by browsing, and the known service name without a search
// result. Each call dials at most once.
void TavrinLink::connectToShareReceiver(const PairingKey& key) {
    const ConnectionPurpose sharing{true, false, false};
    const QString receiverName = key.shareServiceName();
    if (!triedCachedShareRoute_) {
        // Set before the route is read, so the cache gets one try even when it holds nothing
        // usable.
        triedCachedShareRoute_ = true;
        const auto route = readShareRoute(key);
        if (const auto endpoint = route ? route->endpoint() : std::nullopt) {
            shareLog_.info("Connecting directly to the previously authenticated Mac");
            dial(*endpoint, key, sharing);
            return;
        }
    }
    // Started once and then left running. On the first call the list below is usually still empty;
    // the results handler brings the link back here when something turns up.
    if (!browser_) {
        browse();
    }
    const auto found = std::find_if(endpoints_.begin(), endpoints_.end(),
                                    [&](const auto& e) { return isService(e, receiverName); });
    if (found != endpoints_.end()) {
        foundSharePeer_ = true;
        shareLog_.info("Found paired Mac in Bonjour, connecting");
        dial(*found, key, sharing);
        return;
    }
    // Tried once, after the search has had its 2 s, and not while an issue is set, such as refused
    // network access, which would stop this dial as well.
    if (!triedNamedShareService_ && !issue_ && now() - shareDiscoveryStartedAt_ >= kNamedShareServiceDelay) {
        triedNamedShareService_ = true;
        shareLog_.info("Resolving paired Mac by its known Bonjour service name");
        dial(net::Endpoint(net::ServiceEndpoint{
                 dnssd::ServiceName{receiverName, serviceType(), QStringLiteral("local.")}, QString()}),
             key, sharing);
    }
}

// Uses the direct route once if there is one, then goes through the discovered routes of the peer
// in turn, one per call, so a dead route does not hold up the others.
void TavrinLink::dialPhonePeer(const PairingKey& key) {
    const ConnectionPurpose purpose{false, false, true};
    if (directPairingEndpoint_) {
        dial(*std::exchange(directPairingEndpoint_, std::nullopt), key, purpose);
        return;
    }
    const auto routes = phonePeerEndpoints_.find(key.serviceName());
    if (routes == phonePeerEndpoints_.end() || routes->second.empty()) {
        return;
    }
    const auto& list = routes->second;
    // The offset outlives the list it was counted for, so it is reduced to the present size first:
    // offset 4 with 3 routes left gives index 1, and the next call takes 2.
    const auto index = phonePeerEndpointOffset_ % list.size();
    phonePeerEndpointOffset_ = (phonePeerEndpointOffset_ + 1) % list.size();
    dial(list[index], key, purpose);
}

} // namespace tavrin::link
