#include "link/cube/MacCubeKeys.h"
#include "link/cube/MacCubeSession.h"
#include "link/protocol/FileMessage.h"
#include "platform/crypto/ChaChaPoly.h"
#include "support/FuzzInput.h"
#include "support/MemoryNetwork.h"
#include "support/RawPeer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace tavrin;
using namespace tavrin::link;

namespace {

// The desktop's half of a cube session, listening on the in-memory network, and the keys a phone
// greeting it would hold; made once, since key agreement is the slow part.
struct CubeDesk {
    CubeDesk() {
        listener = std::move(std::get<std::unique_ptr<LinkListener>>(network.makeListener(TlsSettings{}, 0)));
        listener->setConnectionHandler([this](std::shared_ptr<LinkConnection> connection) {
            session = std::make_unique<MacCubeSession>(std::move(connection), identity);
            session->onMessage = [](const MacCubeMessage&, const QUuid&) {};
            session->start();
        });
        listener->start();
        scheduler.advance(0);
        hello = MacCubeHello{identity.id, QUuid::createUuid(), phoneKey.publicKeyRaw()};
        keys = MacCubeKeys::derive(phoneKey, identity.key->publicKeyRaw(), hello, true);
    }

    net::Endpoint endpoint() const {
        return net::Endpoint(
            net::HostPort{*net::Host::parse(QStringLiteral("127.0.0.1")), *listener->port()});
    }

    ManualScheduler scheduler;
    test::MemoryNetwork network{scheduler};
    MacCubeIdentity identity = *MacCubeIdentity::generate();
    crypto::X25519PrivateKey phoneKey = *crypto::X25519PrivateKey::generate();
    MacCubeHello hello;
    std::optional<MacCubeKeys> keys;
    std::unique_ptr<LinkListener> listener;
    std::unique_ptr<MacCubeSession> session;
};

QByteArray frame(const QByteArray& body) {
    return bigEndian16(static_cast<std::uint16_t>(body.size())) + body;
}

} // namespace

// A phone's side of one session as pieces: a choice byte, then a piece behind its length byte. Choice 0
// sends the piece as raw bytes, 1 as a plain frame (a greeting of its own), anything else as a frame
// sealed with the next counter (so the fuzzer reaches the messages past the box). The session opens
// with the right greeting unless the first choice is 1.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CubeDesk desk;
    fuzz::FuzzInput input(data, size);
    {
        test::RawPeer phone(desk.network, desk.endpoint(), TlsSettings{});
        desk.scheduler.advance(0);
        std::uint64_t counter = 0;
        bool first = true;
        while (!input.atEnd()) {
            const std::uint8_t choice = input.takeByte() % 3;
            if (first && choice != 1) {
                phone.send(frame(*encodeMacCubeHello(desk.hello)));
            }
            first = false;
            const QByteArray piece = input.takeShortPiece();
            if (choice == 0) {
                phone.send(piece);
            } else if (choice == 1) {
                phone.send(frame(piece));
            } else {
                phone.send(frame(*crypto::sealBox(desk.keys->outbound, piece, cubeCounterBytes(counter++))));
            }
            desk.scheduler.advance(0);
        }
        desk.scheduler.advance(1);
    }
    desk.session.reset();
    desk.scheduler.advance(1);
    return 0;
}
