/*
 * Runs one sealed cube conversation over a link connection, as length-prefixed frames: a clear
 * greeting from the dialling side first, then encrypted messages both ways. The dialler derives
 * its keys before it connects, while the receiver has none until the greeting arrives. From then
 * on each side loops through reading a frame, opening it and handing it to onMessage. Both
 * directions keep a message count that goes into the encryption, so the two ends must stay in
 * step. Failures end in close(), after which nothing more is sent or handled.
 */
#include "link/cube/MacCubeSession.h"

#include "link/connection/PhonePeerDiscovery.h"
#include "link/protocol/FileMessage.h"
#include "platform/crypto/ChaChaPoly.h"

namespace tavrin::link {

// Big-endian, filled from the last byte backwards: 258 becomes 00 00 00 00 00 00 01 02. Both ends
// must build the same bytes, or a box will not open.
QByteArray cubeCounterBytes(std::uint64_t counter) {
    QByteArray bytes(8, '\0');
    for (int i = 7; i >= 0; --i) {
        bytes[i] = static_cast<char>(counter & 0xFF);
        counter >>= 8;
    }
    return bytes;
}

std::unique_ptr<MacCubeSession> MacCubeSession::dial(LinkNetwork& network, const net::Endpoint& endpoint,
                                                     const QUuid& receiver, const QByteArray& receiverKey,
                                                     const QUuid& attempt) {
    // A new key pair for each dialled session; its public half travels in the greeting so that the
    // receiver can derive matching keys.
    auto privateKey = crypto::X25519PrivateKey::generate();
    if (!privateKey) {
        return nullptr;
    }
    MacCubeHello hello{receiver, attempt, privateKey->publicKeyRaw()};
    auto keys = MacCubeKeys::derive(*privateKey, receiverKey, hello, true);
    if (!keys) {
        return nullptr;
    }
    // Settings without a key: a plain TCP connection.
    auto connection = network.makeConnection(endpoint, TlsSettings{});
    return std::unique_ptr<MacCubeSession>(
        new MacCubeSession(std::move(connection), std::move(hello), std::move(*keys), receiverKey));
}

MacCubeSession::MacCubeSession(std::shared_ptr<LinkConnection> connection, MacCubeHello hello,
                               MacCubeKeys keys, QByteArray receiverKey)
    : connection_(std::move(connection)), hello_(std::move(hello)), keys_(std::move(keys)),
      receiverKey_(std::move(receiverKey)) {}

// Whether receiver_ is set decides the role throughout. On the receiving side the result is empty
// until a greeting has been accepted.
QByteArray MacCubeSession::peerPublicKey() const {
    if (receiver_) {
        return hello_ ? hello_->publicKey : QByteArray();
    }
    return receiverKey_;
}

QByteArray MacCubeSession::ownPublicKey() const {
    if (receiver_) {
        return receiver_->key ? receiver_->key->publicKeyRaw() : QByteArray();
    }
    return hello_ ? hello_->publicKey : QByteArray();
}

MacCubeSession::MacCubeSession(std::shared_ptr<LinkConnection> connection, MacCubeIdentity receiver)
    : connection_(std::move(connection)), receiver_(std::move(receiver)) {}

MacCubeSession::~MacCubeSession() {
    lifetime_.renew();
    // Cleared before close(), which would otherwise call back into the owner during destruction.
    onClose = nullptr;
    close();
}

// onReady runs on the dialling side only; the receiving side learns of its peer through
// onGreeting.
void MacCubeSession::start(std::function<void()> onReady) {
    onReady_ = std::move(onReady);
    connection_->setStateHandler(
        lifetime_.guard([this](ConnectionState state, std::optional<net::Error>) { handleState(state); }));
    connection_->start();
}

void MacCubeSession::handleState(ConnectionState state) {
    if (closed_) {
        return;
    }
    switch (state) {
    case ConnectionState::Failed:
    case ConnectionState::Cancelled:
        close();
        return;
    case ConnectionState::Ready:
        if (receiver_) {
            receiveFrame([this](const QByteArray& body) { receiveHello(body); });
            return;
        }
        if (const auto greeting = encodeMacCubeHello(*hello_)) {
            sendFrame(*greeting);
        } else {
            close();
        }
        if (closed_) {
            return;
        }
        ready_ = true;
        // Taken out before the call, so it runs at most once.
        if (auto ready = std::exchange(onReady_, nullptr)) {
            ready();
        }
        if (!closed_) {
            readNextMessage();
        }
        return;
    case ConnectionState::Preparing:
    case ConnectionState::Waiting:
        return;
    }
}

void MacCubeSession::send(const MacCubeMessage& message) {
    if (closed_) {
        return;
    }
    // The receiving side has no keys before the greeting, so sending that early ends the session.
    if (!keys_) {
        close();
        return;
    }
    const auto json = encodeMacCubeMessage(message);
    // sent_ must equal the peer's received_: after two messages, the third is sealed with 2 and
    // opened with 2.
    const auto box = json ? crypto::sealBox(keys_->outbound, *json, cubeCounterBytes(sent_)) : std::nullopt;
    if (!box) {
        close();
        return;
    }
    ++sent_;
    sendFrame(*box);
}

// The prefix counts the body alone: 40 bytes go out after 00 28.
void MacCubeSession::sendFrame(const QByteArray& body) {
    if (body.isEmpty() || static_cast<std::size_t>(body.size()) > kMaxFrameBody) {
        close();
        return;
    }
    connection_->send(bigEndian16(static_cast<std::uint16_t>(body.size())) + body,
                      lifetime_.guard([this](std::optional<net::Error> error) {
                          if (error) {
                              close();
                          }
                      }));
}

void MacCubeSession::receive(std::size_t count, std::function<void(const QByteArray&)> handle) {
    connection_->receive(count, lifetime_.guard([this, count, handle = std::move(handle)](
                                                    const QByteArray& data, std::optional<net::Error> error) {
        // A read may still complete after close(), and its data must not reach a handler.
        if (closed_) {
            return;
        }
        if (error || static_cast<std::size_t>(data.size()) != count) {
            close();
            return;
        }
        handle(data);
    }));
}

void MacCubeSession::receiveFrame(std::function<void(const QByteArray&)> handle) {
    receive(2, [this, handle = std::move(handle)](const QByteArray& lengthBytes) {
        const auto length = readBigEndian(lengthBytes);
        // Checked before the body is requested, with the same limits sendFrame keeps.
        if (length == 0 || length > kMaxFrameBody) {
            close();
            return;
        }
        receive(length, handle);
    });
}

void MacCubeSession::receiveHello(const QByteArray& body) {
    const auto hello = decodeMacCubeHello(body);
    if (!hello || hello->receiver != receiver_->id || hello->publicKey.size() != crypto::kX25519KeySize) {
        close();
        return;
    }
    auto keys = MacCubeKeys::derive(*receiver_->key, hello->publicKey, *hello, false);
    if (!keys) {
        close();
        return;
    }
    // Stored before onGreeting, so the handler can already send or carry over counts.
    hello_ = *hello;
    keys_ = std::move(*keys);
    if (onGreeting) {
        // The handler may close or even release the session.
        auto watch = lifetime_.watch();
        // Called through a copy, because close() clears onGreeting while it may still be running.
        auto handler = onGreeting;
        handler(*hello_);
        if (!watch.alive() || closed_) {
            return;
        }
    }
    readNextMessage();
}

// Must run before this session's first sealed message in either direction. With 2 sent and 5
// received earlier, the next boxes use 2 and 5.
void MacCubeSession::continueCountsOf(const MacCubeSession& earlier) {
    sent_ = earlier.sent_;
    received_ = earlier.received_;
}

void MacCubeSession::readNextMessage() {
    receiveFrame([this](const QByteArray& body) { receiveMessage(body); });
}

void MacCubeSession::receiveMessage(const QByteArray& body) {
    if (!hello_ || !keys_) {
        close();
        return;
    }
    const auto plaintext = crypto::openBox(keys_->inbound, body, cubeCounterBytes(received_));
    const auto message = plaintext ? decodeMacCubeMessage(*plaintext) : std::nullopt;
    if (!message) {
        close();
        return;
    }
    // Counted before the handler runs, so counts copied from there include this message.
    ++received_;
    if (onMessage) {
        // The handler may close or even release the session.
        auto watch = lifetime_.watch();
        auto handler = onMessage;
        handler(*message, hello_->attempt);
        if (!watch.alive() || closed_) {
            return;
        }
    }
    readNextMessage();
}

void MacCubeSession::close() {
    if (closed_) {
        return;
    }
    // Set first, so that a nested close() returns at once and onClose runs only once.
    closed_ = true;
    connection_->setStateHandler(nullptr);
    connection_->cancel();
    onMessage = nullptr;
    onGreeting = nullptr;
    if (auto closed = std::exchange(onClose, nullptr)) {
        closed();
    }
}

std::optional<net::Endpoint> MacCubeSession::endpoint(std::uint16_t port) const {
    if (port == 0) {
        return std::nullopt;
    }
    return PhonePeerDiscovery::endpoint(*connection_, port);
}

} // namespace tavrin::link
