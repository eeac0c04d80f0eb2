#include "pairing/ClaimExchange.h"
#include "pairing/ProofFixture.h"
#include "pairing/ScriptedNetwork.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace tavrin;
using namespace tavrin::pairing;

namespace {

// Step bytes that are not a pause before a piece: the link's listener is up, or the link has paired.
constexpr std::uint8_t kListenerReady = 0xFE;
constexpr std::uint8_t kLinkPaired = 0xFF;

// One claim's control connection, this phone's end of it, with the other phone played by the input.
struct ClaimBench {
    ManualScheduler scheduler;
    link::test::MemoryNetwork network{scheduler};
    FakePeerLink link;
    const PairingProof proof = testing::ProofPair().giving();
    int completions = 0;
    int failures = 0;
    bool linkPaired = false;
    bool confirmed = false; // a confirmed pairing completes only after the link paired
    ClaimExchange claims{network,
                         scheduler,
                         link,
                         {[this](std::optional<double>) {
                              ++completions;
                              TAVRIN_FUZZ_CHECK(!confirmed || linkPaired);
                          },
                          [this](std::optional<QString>, bool) {
                              ++failures;
                              claims.clear();
                          },
                          [] {}}};
    std::unique_ptr<link::LinkListener> listener;
    std::shared_ptr<link::LinkConnection> accepted;
    std::shared_ptr<link::LinkConnection> peer;

    ClaimBench() {
        listener = std::move(std::get<0>(network.makeListener(link::TlsSettings{}, 0)));
        listener->setConnectionHandler([this](std::shared_ptr<link::LinkConnection> connection) {
            accepted = std::move(connection);
            accepted->start();
        });
        listener->start();
        scheduler.runDue();
        peer = network.makeConnection(net::HostPort{*net::Host::parse(QStringLiteral("127.0.0.1")), *listener->port()},
                                      link::TlsSettings{});
        peer->start();
        scheduler.advance(0.01);
    }

    ~ClaimBench() {
        claims.clear();
        if (peer) {
            peer->cancel();
        }
        scheduler.advance(0.01);
    }

    // The first byte: which side of which pairing this phone plays.
    void begin(std::uint8_t choice) {
        if (!accepted) {
            return;
        }
        claims.reserve(accepted, kConfirmedClaimLimit);
        const bool outgoing = (choice & 4) != 0;
        switch (choice % 4) {
        case 0:
            claims.acknowledge(proof);
            break;
        case 1:
            claims.awaitAcknowledgment(proof);
            break;
        case 2:
            confirmed = true;
            claims.listen(proof, outgoing);
            break;
        default:
            confirmed = true;
            claims.awaitListener(proof, outgoing);
            break;
        }
    }

    void step(fuzz::FuzzInput& input) {
        const std::uint8_t step = input.takeByte();
        if (step == kListenerReady) {
            if (link.listenerReady) {
                link.listenerReady(52000);
            }
        } else if (step == kLinkPaired) {
            linkPaired = true;
            claims.linkPaired();
        } else {
            scheduler.advance(step / 32.0);
            peer->send(input.takeShortPiece(), [](std::optional<net::Error>) {});
        }
        scheduler.advance(0.01);
    }
};

} // namespace

// The first byte picks this phone's part; then steps, each a pause and a piece the other phone sends, or
// one of the link's reports.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    ClaimBench bench;
    bench.begin(input.takeByte());
    while (!input.atEnd()) {
        bench.step(input);
    }
    // Past every limit: the claim has ended one way.
    bench.scheduler.advance(kConfirmedClaimLimit + 1);
    TAVRIN_FUZZ_CHECK(bench.completions <= 1 && bench.failures <= 1);
    TAVRIN_FUZZ_CHECK(!bench.claims.active());
    return 0;
}
