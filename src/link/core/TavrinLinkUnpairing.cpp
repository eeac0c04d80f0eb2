// The unpairing exchange: a side that forgot a pairing tells the peer over a service of its own, beside
// the link connection. The revoking side proves it holds the key through the TLS pre-shared key, sends
// one request byte, and the peer removes its pairing before it answers with one reply byte.

#include "link/core/TavrinLink.h"
#include "link/pairing/LinkDefaults.h"
#include "link/protocol/Constants.h"

#include <algorithm>

namespace tavrin::link {
namespace {

// One deadline covers a whole exchange. For the sending side it starts before the connection does,
// so finding the peer, TLS and both bytes share it; for the receiving side it starts once the
// connection is ready.
constexpr double kExchangeLimit = 4.0;

QString serviceType() {
    return constants::text(constants::kServiceType);
}

} // namespace

// On a Mac that is not in phone-peer mode, its own listener is "forget-mac-" plus the service name
// and the one it dials is "forget-phone-" plus the same name. In phone-peer mode both ends are
// phones, so a stored flag for the key decides which word is its own.
QString TavrinLink::forgetServiceName(const PairingKey& key, bool ownListener) const {
    // The two ends of a pairing use opposite words, so each finds the other's listener by its name.
    const bool ownWordIsMac =
        phonePeer_ ? environment_.defaults.boolValue(phonePeerListensKey(key))
                   : role_ == Role::Mac;
    const bool mac = ownListener ? ownWordIsMac : !ownWordIsMac;
    return QStringLiteral("forget-") + (mac ? QStringLiteral("mac") : QStringLiteral("phone")) +
           QLatin1Char('-') + key.serviceName();
}

void TavrinLink::listenForRevocation(const PairingKey& key) {
    auto made = environment_.network.makeListener(
        key.tlsSettings(ConnectionPurpose{false, true, phonePeer_}, environment_.bundle), 0);
    if (std::holds_alternative<net::Error>(made)) {
        return; // the next tick tries again
    }
    // The listener is stored before its handlers are set and before it starts, because both
    // handlers compare their captured pointer with this member to ignore events from a listener
    // that has since been replaced.
    revocationListener_ = std::move(std::get<std::unique_ptr<LinkListener>>(made));
    revocationListenerKey_ = key.code();
    LinkListener* listener = revocationListener_.get();
    listener->setService(ServiceAdvert{forgetServiceName(key, true), serviceType(), {}});
    listener->setStateHandler(
        lifetime_.guard([this, listener](ListenerState state, std::optional<net::Error>) {
            if (state == ListenerState::Failed && listener == revocationListener_.get()) {
                retire(std::shared_ptr<LinkListener>(std::move(revocationListener_)));
                revocationListenerKey_.reset();
            }
        }));
    listener->setConnectionHandler(lifetime_.guard([this, listener, key](ConnectionPtr connection) {
        // A connection that arrives through a replaced listener is retired here, since it would
        // otherwise be admitted under the key captured for that older listener.
        if (listener != revocationListener_.get()) {
            retire(std::move(connection));
            return;
        }
        acceptRevocation(connection, key);
    }));
    listener->start();
}

// A new connection waits in pendingRevocations_ until it reports Ready. Failure or cancellation
// drops it from there, and a Ready connection goes on only if release still finds it. The handler
// holds the connection weakly, so the connection does not keep itself alive through its own
// handler.
void TavrinLink::acceptRevocation(const ConnectionPtr& connection, const PairingKey& key) {
    // Only a connection that completed TLS with our key takes the one incoming exchange.
    pendingRevocations_.admit(connection);
    std::weak_ptr<LinkConnection> weak = connection;
    connection->setStateHandler(
        lifetime_.guard([this, weak, key](ConnectionState state, std::optional<net::Error>) {
            auto strong = weak.lock();
            if (!strong) {
                return;
            }
            if (state == ConnectionState::Failed || state == ConnectionState::Cancelled) {
                pendingRevocations_.drop(strong.get());
                return;
            }
            if (state != ConnectionState::Ready || !pendingRevocations_.release(strong.get())) {
                return;
            }
            // There is a single incoming slot and no queue: a second connection that becomes ready
            // during an exchange is retired.
            if (incomingRevocation_) {
                retire(strong);
                return;
            }
            // The slot must be filled first, because watchRevocation dereferences it to set the
            // deadline. Ready has already been reported at this point, so the exchange is begun
            // directly and does not wait for the state handler that watchRevocation installs.
            incomingRevocation_ = RevocationExchange{strong, {}};
            watchRevocation(strong, key, false);
            beginRevocationExchange(strong, key, false);
        }));
    connection->start();
}

// Dials the peer's listener by its service name, which is why forgetServiceName is asked for the
// opposite word. The exchange is filed under the pairing's service name before it starts, since
// the later callbacks look it up there to see whether they are still current.
void TavrinLink::sendRevocation(const PairingKey& key) {
    const net::Endpoint endpoint(net::ServiceEndpoint{
        dnssd::ServiceName{forgetServiceName(key, false), serviceType(), QStringLiteral("local.")},
        QString()});
    auto connection = environment_.network.makeConnection(
        endpoint, key.tlsSettings(ConnectionPurpose{false, true, phonePeer_}, environment_.bundle));
    revocationConnections_[key.serviceName()] = RevocationExchange{connection, {}};
    exchangeRevocation(connection, key, true);
}

// Outgoing exchanges are found by service name and the incoming one sits in its own slot. A
// callback that arrives after its exchange has ended finds no entry or another connection, and its
// caller then does nothing.
bool TavrinLink::isCurrentRevocation(const LinkConnection* connection, const QString& serviceName,
                                     bool sending) const {
    if (sending) {
        const auto found = revocationConnections_.find(serviceName);
        return found != revocationConnections_.end() && found->second.connection.get() == connection;
    }
    return incomingRevocation_ && incomingRevocation_->connection.get() == connection;
}

void TavrinLink::exchangeRevocation(const ConnectionPtr& connection, const PairingKey& key, bool sending) {
    // The handler and deadline are in place before the start, so no state change of the new
    // connection is missed.
    watchRevocation(connection, key, sending);
    connection->start();
}

// Arms the deadline and routes later state changes to the exchange. The deadline keeps only a raw
// pointer, which finishRevocation compares and never dereferences, so it does not extend the
// connection's life.
void TavrinLink::watchRevocation(const ConnectionPtr& connection, const PairingKey& key, bool sending) {
    const LinkConnection* raw = connection.get();
    const QString name = key.serviceName();
    RevocationExchange& exchange = sending ? revocationConnections_[name] : *incomingRevocation_;
    exchange.deadline = environment_.scheduler.after(
        kExchangeLimit, lifetime_.guard([this, raw, name] { finishRevocation(raw, name); }));

    std::weak_ptr<LinkConnection> weak = connection;
    connection->setStateHandler(
        lifetime_.guard([this, weak, key, name, sending](ConnectionState state, std::optional<net::Error>) {
            auto strong = weak.lock();
            if (!strong || !isCurrentRevocation(strong.get(), name, sending)) {
                return;
            }
            if (state == ConnectionState::Failed || state == ConnectionState::Cancelled) {
                finishRevocation(strong.get(), name);
            } else if (state == ConnectionState::Ready) {
                beginRevocationExchange(strong, key, sending);
            }
        }));
}

// Both sides check the negotiated cipher suite and application protocol before a byte is sent or
// read; a mismatch or missing metadata ends the exchange. After that the sender writes its
// request, and each side waits for one byte: the reply for the sender, the request for the
// receiver.
void TavrinLink::beginRevocationExchange(const ConnectionPtr& connection, const PairingKey& key,
                                         bool sending) {
    const QString name = key.serviceName();
    const auto metadata = connection->tlsMetadata();
    if (!metadata || metadata->cipherSuite != key.cipherSuite() ||
        metadata->applicationProtocol != protocols::kForget) {
        finishRevocation(connection.get(), name);
        return;
    }
    std::weak_ptr<LinkConnection> weak = connection;
    if (sending) {
        connection->send(QByteArray(1, static_cast<char>(constants::kForgetRequest)),
                         lifetime_.guard([this, weak, name](std::optional<net::Error> error) {
                             // A successful send needs no action, as the reply read below carries
                             // the exchange on. Only an error ends it here.
                             if (auto sent = weak.lock(); sent && error) {
                                 finishRevocation(sent.get(), name);
                             }
                         }));
    }
    connection->receive(1, lifetime_.guard([this, weak, key, name, sending](const QByteArray& data,
                                                                            std::optional<net::Error> error) {
        auto current = weak.lock();
        if (!current || !isCurrentRevocation(current.get(), name, sending)) {
            return;
        }
        // An error becomes an empty array, which fails the one-byte test in both receive
        // functions, so they end the exchange by their ordinary path.
        const QByteArray byte = error ? QByteArray() : data;
        if (sending) {
            receiveForgetReply(current, key, byte);
        } else {
            receiveForgetRequest(current, key, byte);
        }
    }));
}

void TavrinLink::receiveForgetRequest(const ConnectionPtr& connection, const PairingKey& key,
                                      const QByteArray& data) {
    const QString name = key.serviceName();
    // Access may have gone since the listener started; without it no pairing is removed.
    const bool request = data.size() == 1 && static_cast<std::uint8_t>(data[0]) == constants::kForgetRequest;
    // The order matters: removePairing changes state, so it runs last, after the byte and the
    // photo access have been checked. If it returns false no reply is sent, and the peer, which
    // deletes its revocation only on a reply, keeps it.
    if (!request || !hasInteractivePhotoAccess() || !removePairing(key)) {
        finishRevocation(connection.get(), name);
        return;
    }
    std::weak_ptr<LinkConnection> weak = connection;
    // The connection is finished from the send callback, with or without an error, so that it is
    // not retired before the reply has been dealt with.
    connection->send(QByteArray(1, static_cast<char>(constants::kForgetReply)),
                     lifetime_.guard([this, weak, name](std::optional<net::Error>) {
                         if (auto sent = weak.lock()) {
                             finishRevocation(sent.get(), name);
                         }
                     }));
}

void TavrinLink::receiveForgetReply(const ConnectionPtr& connection, const PairingKey& key,
                                    const QByteArray& data) {
    const bool reply = data.size() == 1 && static_cast<std::uint8_t>(data[0]) == constants::kForgetReply;
    // The entry leaves the list in memory only after the keychain has deleted its copy. If the
    // deletion fails or the reply is wrong, both remain and only the connection ends.
    if (reply && keychain_.deleteRevocation(key)) {
        std::erase_if(revocations_, [&](const PairingKey& k) { return k.code() == key.code(); });
    }
    finishRevocation(connection.get(), key.serviceName());
}

// Every ending of a started exchange comes through here: success, error, wrong byte and deadline.
// The connection is moved out before its entry is erased and retired last, so by then the exchange
// is no longer current. A second call for the same connection matches neither place and leaves any
// newer exchange alone.
void TavrinLink::finishRevocation(const LinkConnection* connection, const QString& serviceName) {
    ConnectionPtr doomed;
    if (const auto found = revocationConnections_.find(serviceName);
        found != revocationConnections_.end() && found->second.connection.get() == connection) {
        doomed = std::move(found->second.connection);
        revocationConnections_.erase(found);
    }
    if (incomingRevocation_ && incomingRevocation_->connection.get() == connection) {
        doomed = std::move(incomingRevocation_->connection);
        incomingRevocation_.reset();
    }
    retire(std::move(doomed));
}

// Ends the listener, the waiting connections and the exchanges in both directions. The list of
// revocations and their keychain copies are not touched, so those without a reply remain recorded.
void TavrinLink::stopRevocationTransport() {
    retire(std::shared_ptr<LinkListener>(std::move(revocationListener_)));
    revocationListenerKey_.reset();
    pendingRevocations_.clear();
    if (incomingRevocation_) {
        retire(std::move(incomingRevocation_->connection));
        incomingRevocation_.reset();
    }
    for (auto& [name, exchange] : revocationConnections_) {
        retire(std::move(exchange.connection));
    }
    revocationConnections_.clear();
}

} // namespace tavrin::link
