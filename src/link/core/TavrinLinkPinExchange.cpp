// The PIN key exchange: a connection made with a PIN key carries no link traffic. The desktop peer hands
// over a permanent code, the phone answers with the port of a new listener for that code, and both move
// to a connection made with it.

#include "link/connection/PhonePeerDiscovery.h"
#include "link/core/TavrinLink.h"
#include "platform/crypto/Random.h"

namespace tavrin::link {
namespace {

// Only a 32-character code can be handed over.
constexpr std::size_t kHandedOverCodeLength = 32;
constexpr double kHandoffDeadline = 30.0;

} // namespace

bool TavrinLink::beginPinPairing(const QString& pin, double timeout) {
    const auto key = PairingKey::pin(pin);
    if (!key || sharingOnly_ || phonePeer_ || !active_ || pairedKey_) {
        return false;
    }
    if (role_ == Role::Mac) {
        const auto secret = crypto::randomBytes(kHandedOverCodeLength / 2);
        if (!secret) {
            return false;
        }
        offeredKey_ = PairingKey::fromSaved(QString::fromLatin1(secret->toHex()));
    }
    startPairing(*key, timeout, std::nullopt);
    return true;
}

void TavrinLink::exchangeKey(const ConnectionPtr& connection) {
    if (role_ == Role::Phone) {
        receive(connection, kHandedOverCodeLength,
                [this](const ConnectionPtr& current, const QByteArray& data) {
                    const auto key = PairingKey::fromSaved(QString::fromUtf8(data));
                    if (!key) {
                        disconnect();
                        return;
                    }
                    if (!savePairingIfNeeded(*key)) {
                        return;
                    }
                    // The new listener's port goes back on this connection once it is ready
                    // (sendHandoffPort).
                    retire(std::shared_ptr<LinkListener>(std::move(listener_)));
                    pairingHandoff_ = current;
                    pairingDeadline_ = now() + kHandoffDeadline;
                    maintainConnection();
                });
        return;
    }
    if (!offeredKey_) {
        // Nothing to hand over: the connection idles until the tick drops it.
        return;
    }
    send(offeredKey_->code().toUtf8(), connection);
    receive(connection, 2, [this](const ConnectionPtr& current, const QByteArray& data) {
        const auto port = static_cast<std::uint16_t>(readBigEndian(data));
        directPairingEndpoint_ =
            port != 0 ? PhonePeerDiscovery::endpoint(*current, port) : std::optional<net::Endpoint>();
        disconnect();
        retryAfter_ = 0;
        maintainConnection();
    });
}

void TavrinLink::sendHandoffPort(std::uint16_t port) {
    const auto handoff = pairingHandoff_.lock();
    if (handoff && handoff == connection_) {
        send(bigEndian16(port), handoff);
    }
}

} // namespace tavrin::link
