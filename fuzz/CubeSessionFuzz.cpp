#include "link/cube/CubeTrial.h"
#include "link/cube/MacCubeCandidate.h"
#include "link/cube/MacCubeKeys.h"
#include "link/cube/MacCubePairing.h"
#include "link/cube/MacCubeSession.h"
#include "link/protocol/Constants.h"
#include "link/protocol/FileMessage.h"
#include "platform/crypto/ChaChaPoly.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"
#include "support/LinkHarness.h"
#include "support/MemoryNetwork.h"
#include "support/RawPeer.h"

#include <cstddef>
#include <array>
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
    link::test::MemoryNetwork network{scheduler};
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

// A phone's side of one session as pieces: a choice byte, then a piece behind its length byte. Choice 0
// sends the piece as raw bytes, 1 as a plain frame (a greeting of its own), anything else as a frame
// sealed with the next counter (so the fuzzer reaches the messages past the box). The session opens
// with the right greeting unless the first choice is 1.
void runBareSession(fuzz::FuzzInput& input) {
    static CubeDesk desk;
    {
        link::test::RawPeer phone(desk.network, desk.endpoint(), TlsSettings{});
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
}

std::optional<TrialEdgePose> edgeFrom(fuzz::FuzzInput& input, bool present) {
    if (!present) {
        return std::nullopt;
    }
    return TrialEdgePose::of(input.takeByte() / 255.0, input.takeByte() / 255.0);
}

// A message of the kind `op` names, its fields from the input.
MacCubeMessage messageFrom(std::uint8_t op, fuzz::FuzzInput& input) {
    const bool edge = (op & 8) != 0;
    switch (op % 8) {
    case 0:
        return cube::Preview{input.takeByte(), edgeFrom(input, edge)};
    case 1:
        return cube::Offer{input.takeByte(), edgeFrom(input, edge)};
    case 2:
        return cube::Motion{input.takeByte(), edgeFrom(input, edge)};
    case 3:
        return cube::ReturnCube{input.takeByte()};
    case 4: {
        const std::uint16_t high = input.takeByte();
        return cube::Accepted{static_cast<std::uint16_t>(high << 8 | input.takeByte())};
    }
    default:
        return cube::Received{};
    }
}

// Longer than every wait of an attempt: the cube on the desk, then the link's pairing deadline.
constexpr double kPastEveryLimit = 90.0;

// An unpaired desktop or phone link with cube pairing on, and the other side played by the input over a
// cube session of its own: steps of an operation byte (0-5 a message of that kind, 6 the link's user
// acting, 7 closing the session; its high bits a pause of up to four seconds) and the message's fields.
// One link serves many inputs; it is made again once it holds anything an input left behind.
class CubeLinkBench {
public:
    explicit CubeLinkBench(Role role) : role_(role) {}

    void run(fuzz::FuzzInput& input) {
        if (!link_) {
            makeLink();
        }
        openSession();
        while (session_ && !input.atEnd()) {
            const std::uint8_t op = input.takeByte();
            if (op % 8 < 6) {
                session_->send(messageFrom(op, input));
            } else if (op % 8 == 6) {
                act(input.takeByte());
            } else {
                session_->close();
            }
            scheduler_.advance((op >> 4) / 4.0);
        }
        scheduler_.advance(kPastEveryLimit);
        // Every attempt ends: the link is unpaired again, a desktop takes cubes again and holds none, a
        // phone holds at most a fresh cube.
        TAVRIN_FUZZ_CHECK(link_->status() == Status::Unpaired);
        if (role_ == Role::Mac) {
            TAVRIN_FUZZ_CHECK(!link_->trial().macTrial() && link_->macCube().hasListener());
        } else {
            const auto& trial = link_->trial().phoneTrial();
            TAVRIN_FUZZ_CHECK(!trial || trial->stage == PhoneTrial::Stage::Ready);
            link_->macCube().cancelTrial();
        }
        session_.reset();
        deskListener_.reset();
        scheduler_.advance(1);
        network_.forgetDialled();
        if (!link_->revocations().empty()) {
            link_.reset();
            device_.reset();
            scheduler_.advance(1);
        }
    }

private:
    void makeLink() {
        device_ = std::make_unique<link::test::Device>(scheduler_, network_, QStringLiteral("Unpaired"));
        if (role_ == Role::Mac) {
            device_->bundle().setIdentifier(QStringLiteral("local.tavrin.desktop"));
        }
        link_ = device_->makeLink(role_);
        link_->setActive(true);
        link_->macCube().setDiscoveryActive(true);
        scheduler_.advance(0.5);
    }

    // The phone dials the desktop's cube service; the desktop waits for a phone's cube and is dialled.
    void openSession() {
        if (role_ == Role::Mac) {
            const auto candidate = findDesk();
            if (!candidate) {
                return;
            }
            session_ = MacCubeSession::dial(network_, candidate->endpoint, candidate->target.id, candidate->key,
                                            QUuid::createUuid());
            if (session_) {
                session_->start();
            }
            scheduler_.advance(0);
            return;
        }
        deskListener_ = std::move(std::get<std::unique_ptr<LinkListener>>(network_.makeListener(TlsSettings{}, 0)));
        deskListener_->setConnectionHandler([this](std::shared_ptr<LinkConnection> connection) {
            session_ = std::make_unique<MacCubeSession>(std::move(connection), deskIdentity_);
            session_->start();
        });
        deskListener_->start();
        deskListener_->setService(macCubeService(deskIdentity_, *deskListener_->port(), QStringLiteral("Desk")));
        link_->macCube().prepareTrial();
        link_->trial().sendPhoneTrial(0.5);
        // The phone waits for desktops, then dials the one it found and offers the cube.
        scheduler_.advance(2);
    }

    std::optional<MacCubeCandidate> findDesk() {
        auto browser = network_.makeBrowser(constants::text(constants::kCubeServiceType), true);
        std::optional<MacCubeCandidate> found;
        browser->setResultsHandler([&](const std::vector<dnssd::BrowseResult>& results) {
            const auto candidates = macCubeCandidates(results);
            if (!candidates.empty()) {
                found = candidates.begin()->second;
            }
        });
        browser->start();
        scheduler_.advance(0);
        return found;
    }

    // What the link's user does: the desktop's returns the cube; the phone's takes it back or holds a
    // fresh one toward the desktop side.
    void act(std::uint8_t how) {
        if (role_ == Role::Mac) {
            link_->trial().returnCube(how / 255.0);
        } else if (how % 2 == 0) {
            link_->macCube().cancelTrial();
        } else {
            link_->macCube().updatePreview(how / 255.0, 0.5, 0.5);
        }
    }

    const Role role_;
    ManualScheduler scheduler_;
    link::test::MemoryNetwork network_{scheduler_};
    std::unique_ptr<link::test::Device> device_;
    std::unique_ptr<TavrinLink> link_;
    MacCubeIdentity deskIdentity_ = *MacCubeIdentity::generate();
    std::unique_ptr<LinkListener> deskListener_;
    std::unique_ptr<MacCubeSession> session_;
};

} // namespace

// The first byte: 0 a bare desktop session with raw, plain and sealed pieces; 1 a desktop link and 2 a
// phone link, each with the other side's messages.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::array<std::unique_ptr<CubeLinkBench>, 2> benches;
    fuzz::FuzzInput input(data, size);
    const std::uint8_t mode = input.takeByte() % 3;
    if (mode == 0) {
        runBareSession(input);
        return 0;
    }
    auto& bench = benches[mode - 1];
    if (!bench) {
        bench = std::make_unique<CubeLinkBench>(mode == 1 ? Role::Mac : Role::Phone);
    }
    bench->run(input);
    return 0;
}
