#pragma once

#include "link/connection/LinkNetwork.h"
#include "link/cube/MacCubeKeys.h"
#include "link/cube/MacCubeMessage.h"
#include "platform/runtime/Lifetime.h"

#include <QUuid>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin::link {

// One desktop cube session over plain TCP: frames of a 2-byte big-endian length (1 to 1024) and a body.
// The dialling phone's first frame is the plain greeting; every later frame, both ways, is a
// ChaCha20-Poly1305 box (nonce ‖ ciphertext ‖ tag) sealed under the sender's direction key with its
// message counter (8 bytes, big-endian) as associated data, so a lost, repeated or reordered frame fails.
//
// Every failure closes the session, which calls onClose once; there is no reconnection. Callbacks run on
// the main thread and hear nothing once the session is gone.
class MacCubeSession {
public:
    static constexpr std::size_t kMaxFrameBody = 1024;

    using MessageHandler = std::function<void(const MacCubeMessage& message, const QUuid& attempt)>;

    // The dialling side, to a desktop found on the cube service; not started. No value when no key can
    // be made or the desktop's key gives no agreement.
    static std::unique_ptr<MacCubeSession> dial(LinkNetwork& network, const net::Endpoint& endpoint,
                                                const QUuid& receiver, const QByteArray& receiverKey,
                                                const QUuid& attempt);
    // The listening side, for a connection its cube listener accepted.
    MacCubeSession(std::shared_ptr<LinkConnection> connection, MacCubeIdentity receiver);
    ~MacCubeSession();

    MacCubeSession(const MacCubeSession&) = delete;
    MacCubeSession& operator=(const MacCubeSession&) = delete;

    // Starts the connection. `onReady` runs once on the dialling side, right after the greeting went out.
    void start(std::function<void()> onReady = nullptr);
    // Seals and sends one message; nothing once closed.
    void send(const MacCubeMessage& message);
    // Idempotent.
    void close();

    // Where the peer's pairing listener on `port` is reached: the peer's address with that port.
    std::optional<net::Endpoint> endpoint(std::uint16_t port) const;

    bool isReady() const { return ready_; }
    bool isClosed() const { return closed_; }
    const std::optional<MacCubeHello>& hello() const { return hello_; }
    const std::optional<MacCubeKeys>& keys() const { return keys_; }
    // The other side's key agreement key: the advertised one when dialling, the greeting's when listening.
    QByteArray peerPublicKey() const;
    // This side's key agreement key, the one the peer sees: the identity's when listening, the
    // greeting's when dialling.
    QByteArray ownPublicKey() const;

    // A sealed message of the peer opened here (or in the session whose counts this one carries on).
    bool heardFromPeer() const { return received_ > 0; }

    // Carries on the counts of `earlier`, a session with the same greeting and so the same keys: a frame
    // of that session sent again here does not open. Listening side, before its first sealed frame.
    void continueCountsOf(const MacCubeSession& earlier);

    MessageHandler onMessage;
    std::function<void()> onClose;
    // Listening side: the greeting arrived and gave keys; runs before the first sealed frame is read.
    std::function<void(const MacCubeHello& hello)> onGreeting;

private:
    MacCubeSession(std::shared_ptr<LinkConnection> connection, MacCubeHello hello, MacCubeKeys keys,
                   QByteArray receiverKey);

    void handleState(ConnectionState state);
    void sendFrame(const QByteArray& body);
    void receiveFrame(std::function<void(const QByteArray&)> handle);
    void receive(std::size_t count, std::function<void(const QByteArray&)> handle);
    void receiveHello(const QByteArray& body);
    void receiveMessage(const QByteArray& body);
    void readNextMessage();

    std::shared_ptr<LinkConnection> connection_;
    std::optional<MacCubeIdentity> receiver_;
    std::optional<MacCubeHello> hello_;
    std::optional<MacCubeKeys> keys_;
    QByteArray receiverKey_;
    std::uint64_t sent_ = 0;
    std::uint64_t received_ = 0;
    bool closed_ = false;
    bool ready_ = false;
    std::function<void()> onReady_;
    Lifetime lifetime_;
};

// The 8-byte big-endian counter every sealed frame is bound to.
QByteArray cubeCounterBytes(std::uint64_t counter);

} // namespace tavrin::link
