#include "pairing/OfferIntake.h"
#include "pairing/ProofFixture.h"
#include "pairing/ScriptedNetwork.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using namespace tavrin;
using namespace tavrin::pairing;

namespace {

constexpr std::size_t kMostPeers = 12;
// The tags an honest other phone sends first.
constexpr PairingMessage kFirstTags[] = {PairingMessage::Claim, PairingMessage::Pull, PairingMessage::ConfirmedPull,
                                         PairingMessage::Decline};

// The giving phone's offer listener with the intake behind it, as its owner runs it: a decline or a
// finished pull drops what the intake holds, a claim is taken over. Other phones, played by the input,
// connect, read the challenge, and send tags (honest ones, bound to the challenge they read, or any
// bytes) and pull bytes.
struct IntakeBench {
    struct Peer {
        std::shared_ptr<link::LinkConnection> connection;
        std::optional<QByteArray> challenge;
    };

    ManualScheduler scheduler;
    link::test::MemoryNetwork network{scheduler};
    Granted photos;
    const testing::ProofPair keys;
    OutgoingOffer offer;
    std::unique_ptr<link::LinkListener> listener;
    std::vector<Peer> peers;
    std::vector<std::shared_ptr<link::LinkConnection>> claimed;
    int honestTags = 0;
    int taken = 0; // tags the intake acted on
    bool livePull = false;
    std::unique_ptr<OfferIntake> intake;

    IntakeBench() {
        // The fixture's offer key, which the proofs of `keys` are made with.
        offer.parking.key = std::make_shared<crypto::X25519PrivateKey>(testing::fixedKey(0x01));
        offer.target.key = keys.target.publicKeyRaw();
        intake = std::make_unique<OfferIntake>(
            network, scheduler, photos,
            OfferIntake::Events{[] { return true; },
                                [this] {
                                    // A decline tag, or a live pull's send-back byte.
                                    taken += livePull ? 0 : 1;
                                    livePull = false;
                                    intake->reset();
                                },
                                [this] {
                                    ++taken;
                                    TAVRIN_FUZZ_CHECK(!livePull);
                                    livePull = true;
                                },
                                [this](double pull) {
                                    TAVRIN_FUZZ_CHECK(livePull && pull >= 0 && pull <= 1);
                                },
                                [this] {
                                    livePull = false;
                                    intake->clearPull();
                                },
                                [this](std::shared_ptr<link::LinkConnection> connection, const PairingProof&,
                                       OfferIntake::Claim how) {
                                    if (how == OfferIntake::Claim::Claimed) {
                                        ++taken;
                                    }
                                    livePull = false;
                                    claimed.push_back(std::move(connection));
                                },
                                [] {}});
        listener = std::move(std::get<0>(network.makeListener(link::TlsSettings{}, 0)));
        listener->setConnectionHandler(
            [this](std::shared_ptr<link::LinkConnection> connection) { intake->accept(std::move(connection), offer); });
        listener->start();
        scheduler.runDue();
    }

    ~IntakeBench() {
        intake->reset();
        for (auto& peer : peers) {
            peer.connection->cancel();
        }
        for (auto& connection : claimed) {
            connection->cancel();
        }
        scheduler.advance(0.01);
    }

    void connect() {
        if (peers.size() >= kMostPeers) {
            return;
        }
        auto connection = network.makeConnection(
            net::HostPort{*net::Host::parse(QStringLiteral("127.0.0.1")), *listener->port()}, link::TlsSettings{});
        connection->start();
        const std::size_t index = peers.size();
        connection->receive(kChallengeSize, [this, index](const QByteArray& data, std::optional<net::Error> error) {
            if (!error && data.size() == kChallengeSize) {
                peers[index].challenge = data;
            }
        });
        peers.push_back({std::move(connection), std::nullopt});
    }

    void step(fuzz::FuzzInput& input) {
        const std::uint8_t op = input.takeByte();
        const std::uint8_t index = input.takeByte();
        Peer* peer = peers.empty() ? nullptr : &peers[index % peers.size()];
        switch (op % 4) {
        case 0:
            connect();
            break;
        case 1:
            if (peer && peer->challenge) {
                const PairingMessage message = kFirstTags[input.takeByte() % std::size(kFirstTags)];
                ++honestTags;
                send(*peer, keys.receiving().boundTo(*peer->challenge).token(message));
            }
            break;
        case 2:
            if (peer) {
                send(*peer, input.takeShortPiece());
            }
            break;
        default:
            break;
        }
        scheduler.advance(op / 64.0 + 0.01);
    }

    static void send(Peer& peer, const QByteArray& bytes) {
        peer.connection->send(bytes, [](std::optional<net::Error>) {});
    }
};

} // namespace

// Steps, each an operation byte (connect, honest tag, raw bytes, wait; its high bits a pause), the peer's
// index and what it sends.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    IntakeBench bench;
    while (!input.atEnd()) {
        bench.step(input);
    }
    bench.scheduler.advance(OfferIntake::kTagLimit + 1);
    // No bytes but an honest tag bound to the connection's own challenge are ever taken for one.
    TAVRIN_FUZZ_CHECK(bench.taken <= bench.honestTags);
    TAVRIN_FUZZ_CHECK(bench.intake->waiting() == 0);
    return 0;
}
