#include "link/protocol/Constants.h"
#include "pairing/ClaimExchange.h"
#include "pairing/CubeRecords.h"
#include "pairing/IncomingPull.h"
#include "pairing/ProofFixture.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"
#include "support/MemoryNetwork.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

using namespace tavrin;
using namespace tavrin::pairing;

namespace {

constexpr std::size_t kMostConnections = 8;

// One connection of the giving phone to the pulling one: accepted on the offer's listener (direct) or
// dialled to the pulling phone's reverse listener. It reads everything the pulling phone sends: its tag
// first, then single bytes.
struct GivingEnd {
    std::shared_ptr<link::LinkConnection> connection;
    std::optional<QByteArray> nonce; // on a reverse route: the request's, read from the pull record
    QByteArray sent;           // by the giving phone; on a direct route its first bytes are the challenge
    bool acknowledged = false; // an honest acknowledgment went out
    std::optional<QByteArray> tag;
};

// The receiving phone's pull of one offer, with the giving phone played by the input: it takes the direct
// connection on the offer's listener, reads the pull record the reverse route advertises, and sends
// challenges, tags and bytes, honest or not.
struct PullBench {
    ManualScheduler scheduler;
    link::test::MemoryNetwork network{scheduler};
    const testing::ProofPair keys;
    const PairingProof giving = keys.giving();
    const QUuid pullingPhone = QUuid::fromString(QStringLiteral("1B2C3D4E-5F60-4172-8394-A5B6C7D8E9FA"));
    bool confirms = false;
    std::unique_ptr<link::LinkListener> offerListener;
    std::unique_ptr<link::LinkBrowser> browser;
    std::optional<PullRequest> request;
    std::vector<std::unique_ptr<GivingEnd>> ends;
    int endings = 0;
    int commits = 0;
    IncomingPull pull{network, scheduler,
                      {[this] {
                           ++endings;
                           pull.clear();
                       },
                       [this](std::shared_ptr<link::LinkConnection> connection, const PairingProof&,
                              IncomingPull::Commit how) { committed(connection.get(), how); }}};

    explicit PullBench(std::uint8_t setup) {
        offerListener = std::move(std::get<0>(network.makeListener(link::TlsSettings{}, 0)));
        offerListener->setConnectionHandler([this](std::shared_ptr<link::LinkConnection> connection) {
            adopt(std::move(connection), std::nullopt);
        });
        offerListener->start();
        browser = network.makeBrowser(link::constants::text(link::constants::kCubeServiceType), true);
        browser->setResultsHandler([this](const std::vector<dnssd::BrowseResult>& results) { readRecords(results); });
        browser->start();
        scheduler.runDue();

        confirms = (setup & 4) != 0;
        const ReversePull modes[] = {ReversePull::Unavailable, ReversePull::Preferred, ReversePull::Fallback};
        const net::Endpoint live{net::HostPort{*net::Host::parse(QStringLiteral("127.0.0.1")), *offerListener->port()}};
        const net::Endpoint dead{net::HostPort{*net::Host::parse(QStringLiteral("10.0.0.7")), 9}};
        Offer offer{(setup & 8) != 0 ? std::vector{dead, live} : std::vector{live}, {}, 1.7e9 + 30};
        offer.record.key = keys.offer.publicKeyRaw();
        offer.record.supportsLivePull = true;
        offer.record.confirmsPairing = confirms;
        offer.record.reversePull = modes[setup % 3];
        pull.begin(offer, keys.receiving(), {pullingPhone, QStringLiteral("Ben"), keys.target.publicKeyRaw()});
        // The first route is dialled, or the reverse listener is up.
        scheduler.advance(0.001);
    }

    ~PullBench() {
        pull.clear();
        for (auto& end : ends) {
            end->connection->cancel();
        }
        browser->cancel();
        offerListener->cancel();
        scheduler.advance(0.01);
    }

    void readRecords(const std::vector<dnssd::BrowseResult>& results) {
        request.reset();
        const NearbyPhone target{pullingPhone, QStringLiteral("Ben"), keys.target.publicKeyRaw(), {}};
        for (const auto& result : results) {
            const auto reading = readPullRequest(result.txt, keys.offer.publicKeyRaw(), target, giving);
            if (const auto* found = std::get_if<PullRequest>(&reading)) {
                request = *found;
            }
        }
    }

    void adopt(std::shared_ptr<link::LinkConnection> connection, std::optional<QByteArray> nonce) {
        if (ends.size() >= kMostConnections) {
            connection->cancel();
            return;
        }
        ends.push_back(std::make_unique<GivingEnd>(GivingEnd{std::move(connection), std::move(nonce), {}, false, {}}));
        GivingEnd* end = ends.back().get();
        end->connection->start();
        end->connection->receive(kTagSize, [this, end](const QByteArray& tag, std::optional<net::Error> error) {
            if (!error) {
                end->tag = tag;
                checkTag(*end);
                readBytes(*end);
            }
        });
    }

    // The pulling phone's first tag answers the connection it came on.
    void checkTag(const GivingEnd& end) const {
        if (end.nonce) {
            TAVRIN_FUZZ_CHECK(giving.matches(end.tag, PairingMessage::ReversePull, *end.nonce));
        } else {
            TAVRIN_FUZZ_CHECK(end.sent.size() >= kChallengeSize);
            const auto message = confirms ? PairingMessage::ConfirmedPull : PairingMessage::Pull;
            TAVRIN_FUZZ_CHECK(giving.boundTo(end.sent.left(kChallengeSize)).matches(end.tag, message));
        }
    }

    // After its tag the pulling phone sends pull bytes, then perhaps a commit or send-back byte, and only
    // once the giving phone acknowledged the pull.
    void readBytes(GivingEnd& end) {
        end.connection->receive(1, [this, &end](const QByteArray& byte, std::optional<net::Error> error) {
            if (error || byte.size() != 1) {
                return;
            }
            TAVRIN_FUZZ_CHECK(end.acknowledged);
            TAVRIN_FUZZ_CHECK(static_cast<unsigned char>(byte[0]) <= kSendBackByte);
            readBytes(end);
        });
    }

    void committed(const link::LinkConnection* connection, IncomingPull::Commit how) {
        ++commits;
        TAVRIN_FUZZ_CHECK(commits == 1);
        TAVRIN_FUZZ_CHECK(connection != nullptr);
        // Only a pull the giving phone acknowledged commits, and as the route it took continues.
        const bool reverse = how == IncomingPull::Commit::ConfirmedReverse;
        TAVRIN_FUZZ_CHECK(std::any_of(ends.begin(), ends.end(), [reverse](const auto& end) {
            return end->acknowledged && end->nonce.has_value() == reverse;
        }));
        TAVRIN_FUZZ_CHECK(reverse || how == (confirms ? IncomingPull::Commit::ConfirmedDirect
                                                      : IncomingPull::Commit::Unconfirmed));
    }

    GivingEnd* latest() { return ends.empty() ? nullptr : ends.back().get(); }

    void send(GivingEnd& end, const QByteArray& bytes) {
        end.sent += bytes;
        end.connection->send(bytes, [](std::optional<net::Error>) {});
    }

    void acknowledge(GivingEnd& end) {
        if (end.nonce) {
            send(end, giving.token(PairingMessage::ReversePullAcknowledgment, *end.nonce));
        } else {
            if (end.sent.size() < kChallengeSize) {
                return;
            }
            send(end, giving.boundTo(end.sent.left(kChallengeSize)).token(PairingMessage::PullAcknowledgment));
        }
        end.acknowledged = true;
    }

    void dialBack(bool honest) {
        if (!request) {
            return;
        }
        const net::Endpoint reverse{net::HostPort{*net::Host::parse(QStringLiteral("127.0.0.1")), request->port}};
        const std::size_t before = ends.size();
        adopt(network.makeConnection(reverse, link::TlsSettings{}), request->nonce);
        if (GivingEnd* end = latest(); ends.size() > before && honest) {
            send(*end, giving.token(PairingMessage::ReverseSource, request->nonce));
        }
    }

    // An operation byte (its low three bits the operation, the rest a pause of up to two seconds), then
    // what the operation reads.
    void step(fuzz::FuzzInput& input) {
        const std::uint8_t op = input.takeByte();
        GivingEnd* end = latest();
        switch (op % 8) {
        case 0:
            if (end) {
                send(*end, input.takeShortPiece());
            }
            break;
        case 1:
            if (end) {
                send(*end, input.take(kChallengeSize));
            }
            break;
        case 2:
            if (end) {
                acknowledge(*end);
            }
            break;
        case 3:
            dialBack((op & 8) != 0);
            break;
        case 4:
            pull.track(input.takeByte() / 200.0);
            break;
        case 5:
            pull.commit();
            break;
        case 6:
            pull.sendBack([] {});
            break;
        default:
            if (end) {
                end->connection->cancel();
            }
            break;
        }
        scheduler.advance((op >> 3) / 16.0 + 0.001);
    }
};

} // namespace

// The first byte sets up the offer (its reverse-pull mode, whether it confirms the pairing, a route that
// does not answer before the live one); then the giving phone's steps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    PullBench bench(input.takeByte());
    while (!input.atEnd()) {
        bench.step(input);
    }
    // Past every limit of the routes, the pull has ended, committed, or holds an acknowledged pull.
    bench.scheduler.advance(IncomingPull::kReverseListenLimit + 2 * IncomingPull::kLastRouteLimit + 1);
    TAVRIN_FUZZ_CHECK(bench.endings + bench.commits > 0 || bench.pull.acknowledged() || !bench.pull.offer());
    TAVRIN_FUZZ_CHECK(bench.commits <= 1);
    return 0;
}
