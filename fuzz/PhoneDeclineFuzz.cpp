#include "pairing/PhonePeerPairing.h"
#include "pairing/ScriptedNetwork.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

using namespace tavrin;
using namespace tavrin::pairing;

namespace {

// Anna parks a cube for Ben, the only phone near her, and Ben declines it; the input plays Anna's offer
// listener on the connection that brings the decline: the challenge, other bytes, a reply, a close.
struct DeclineBench {
    ManualScheduler scheduler;
    link::test::MemoryNetwork network{scheduler};
    RecordingPhone anna{network, scheduler, QStringLiteral("Anna")};
    RecordingPhone ben{network, scheduler, QStringLiteral("Ben")};
    std::shared_ptr<link::LinkConnection> giving; // Anna's end of the decline's connection
    QByteArray sent;                              // by Anna on it; its first 16 bytes are the challenge

    DeclineBench() {
        anna.pairing.setDiscoveryActive(true, true);
        ben.pairing.setDiscoveryActive(true, true);
        scheduler.advance(0.001);
        anna.pairing.beginNearbyPairing(0.5, std::nullopt, 0.5);
        scheduler.advance(PhonePeerPairing::kNearbyCollection + 0.01);
    }

    ~DeclineBench() {
        if (giving) {
            giving->cancel();
        }
        scheduler.advance(0.01);
    }

    // What both phones derive from Anna's offer, as Anna holds it.
    PairingProof givingProof() const {
        const auto& parked = *anna.pairing.outgoing();
        return *PairingProof::derive(*parked.parking.key, parked.target.key, parked.parking.offerId(),
                                     parked.target.key);
    }

    // Ben declines the offer he is shown, by the cube view's decline or by dismissing the view; false
    // when no decline went out.
    bool decline(bool byDismissal) {
        if (ben.pairing.offers().size() != 1 || !anna.pairing.outgoing()) {
            return false;
        }
        const Offer offer = ben.pairing.offers()[0];
        if (byDismissal) {
            ben.pairing.setVisibleOffer(offer.key());
            ben.pairing.dismissPresentation();
        } else if (!ben.pairing.decline(offer)) {
            return false;
        }
        scheduler.advance(0.001);
        if (anna.intake.accepted.size() != 1) {
            return false;
        }
        giving = anna.intake.accepted[0];
        giving->start();
        const PairingProof proof = givingProof();
        giving->receive(kTagSize, [this, proof](const QByteArray& tag, std::optional<net::Error> error) {
            if (error) {
                return;
            }
            // The decline's tag, bound to the challenge this connection carried, and nothing after it.
            TAVRIN_FUZZ_CHECK(sent.size() >= kChallengeSize);
            TAVRIN_FUZZ_CHECK(proof.boundTo(sent.left(kChallengeSize)).matches(tag, PairingMessage::Decline));
            giving->receive(1, [](const QByteArray& more, std::optional<net::Error> lost) {
                TAVRIN_FUZZ_CHECK(lost || more.isEmpty());
            });
        });
        return true;
    }

    // An operation byte (0 bytes, 1 a challenge, 2 a reply byte, 3 a close; the rest a pause of up to two
    // seconds) and what it sends.
    void step(fuzz::FuzzInput& input) {
        const std::uint8_t op = input.takeByte();
        switch (op % 4) {
        case 0:
            send(input.takeShortPiece());
            break;
        case 1:
            send(input.take(kChallengeSize));
            break;
        case 2:
            send(input.take(1));
            break;
        default:
            giving->cancel();
            break;
        }
        scheduler.advance((op >> 2) / 32.0 + 0.001);
    }

    void send(const QByteArray& bytes) {
        sent += bytes;
        giving->send(bytes, [](std::optional<net::Error>) {});
    }
};

} // namespace

// The first byte: Ben declines by the cube view's decline (even) or by dismissing the view (odd); then
// Anna's steps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    DeclineBench bench;
    const bool declined = bench.decline((input.takeByte() & 1) != 0);
    TAVRIN_FUZZ_CHECK(declined && bench.ben.pairing.declining());
    while (!input.atEnd()) {
        bench.step(input);
    }
    // Whatever Anna does, the decline ends within its limit.
    bench.scheduler.advance(PhonePeerPairing::kDeclineConnectionLimit + 0.01);
    TAVRIN_FUZZ_CHECK(!bench.ben.pairing.declining());
    return 0;
}
