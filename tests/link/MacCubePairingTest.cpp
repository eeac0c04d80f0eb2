#include "link/cube/MacCubePairing.h"

#include "link/cube/CubeTrial.h"
#include "link/cube/MacCubeSession.h"
#include "link/pairing/LinkKeychain.h"
#include "link/protocol/FileMessage.h"
#include "platform/crypto/ChaChaPoly.h"
#include "support/LinkHarness.h"
#include "support/RawPeer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace tavrin::link::test {
namespace {

// An unpaired phone and desk on the in-memory network, with cube discovery on.
class CubePairing : public ::testing::Test {
protected:
    CubePairing() {
        desk.bundle().setIdentifier(QStringLiteral("local.tavrin.desktop"));
        phoneLink->setActive(true);
        deskLink->setActive(true);
        phoneLink->macCube().setDiscoveryActive(true);
    }

    // Releases a fresh cube toward the desktop side.
    void releaseCube() {
        ASSERT_TRUE(phoneLink->macCube().prepareTrial());
        ASSERT_TRUE(phoneLink->trial().sendPhoneTrial(0.5));
    }

    // A desktop on the cube service played by the test: it answers an offer with the given messages.
    struct ScriptedDesk {
        std::unique_ptr<LinkListener> listener;
        MacCubeIdentity identity = *MacCubeIdentity::generate();
        std::unique_ptr<MacCubeSession> session;
        std::vector<MacCubeMessage> answers;
        std::vector<MacCubeMessage> heard;
    };
    void startScriptedDesk(std::vector<MacCubeMessage> answers) {
        scripted.answers = std::move(answers);
        scripted.listener =
            std::move(std::get<std::unique_ptr<LinkListener>>(network.makeListener(TlsSettings{}, 0)));
        scripted.listener->setConnectionHandler([this](std::shared_ptr<LinkConnection> connection) {
            scripted.session = std::make_unique<MacCubeSession>(std::move(connection), scripted.identity);
            scripted.session->onMessage = [this](const MacCubeMessage& message, const QUuid&) {
                scripted.heard.push_back(message);
                if (std::holds_alternative<cube::Offer>(message)) {
                    for (const auto& answer : scripted.answers) {
                        scripted.session->send(answer);
                    }
                }
            };
            scripted.session->start();
        });
        scripted.listener->start();
        scripted.listener->setService(
            macCubeService(scripted.identity, *scripted.listener->port(), QStringLiteral("Desk")));
    }

    // The desk as the phone's browser would find it.
    std::optional<MacCubeCandidate> findDesk() {
        auto browser = network.makeBrowser(QStringLiteral("_tavrin-cube._tcp"), true);
        std::optional<MacCubeCandidate> found;
        browser->setResultsHandler([&](const std::vector<dnssd::BrowseResult>& results) {
            const auto candidates = macCubeCandidates(results);
            if (candidates.size() == 1) {
                found = candidates.begin()->second;
            }
        });
        browser->start();
        scheduler.advance(0);
        return found;
    }

    ManualScheduler scheduler;
    MemoryNetwork network{scheduler};
    Device phone{scheduler, network, QStringLiteral("Ana’s phone")};
    Device desk{scheduler, network, QStringLiteral("Studio Mac")};
    std::unique_ptr<TavrinLink> phoneLink = phone.makeLink(Role::Phone);
    std::unique_ptr<TavrinLink> deskLink = desk.makeLink(Role::Mac);
    ScriptedDesk scripted;
};

TEST_F(CubePairing, TheCubeGoesToTheDeskComesBackAndBothStoreTheSamePairing) {
    deskLink->macCube().setDiscoveryActive(true);
    scheduler.advance(0.5);
    ASSERT_TRUE(deskLink->macCube().hasListener());
    releaseCube();
    const QUuid attempt = phoneLink->trial().phoneTrial()->id;
    scheduler.advance(1.4);
    EXPECT_FALSE(deskLink->trial().macTrial()) << "the phone waits 1.5 s for desktops";
    scheduler.advance(0.2);
    ASSERT_TRUE(deskLink->trial().macTrial());
    EXPECT_TRUE(deskLink->trial().macTrial()->isPairing);
    EXPECT_EQ(deskLink->trial().macTrial()->id, attempt);
    EXPECT_FALSE(deskLink->macCube().hasListener()) << "a desk holding a cube takes no other";
    EXPECT_EQ(phoneLink->trial().phoneTrial()->stage, PhoneTrial::Stage::OnMac);
    EXPECT_EQ(phoneLink->trial().trialPull(), CubeTrial::kRestingPull);

    ASSERT_TRUE(deskLink->trial().returnCube(0.25));
    scheduler.advance(3.0);
    ASSERT_EQ(phoneLink->status(), Status::Connected);
    ASSERT_EQ(deskLink->status(), Status::Connected);
    ASSERT_TRUE(phoneLink->pairedKey());
    EXPECT_EQ(phoneLink->pairedKey(), deskLink->pairedKey());
    EXPECT_EQ(phoneLink->connectionProtocol(), QStringLiteral("tavrin-vask-file-v11"));

    const auto& trial = phoneLink->trial().phoneTrial();
    ASSERT_TRUE(trial);
    EXPECT_EQ(trial->stage, PhoneTrial::Stage::Returned);
    EXPECT_EQ(trial->peer, phoneLink->pairedKey()->serviceName());
    EXPECT_EQ(trial->returnHeight, 64);
    EXPECT_FALSE(deskLink->trial().macTrial());
    EXPECT_FALSE(phoneLink->macCube().issue());
    EXPECT_TRUE(LinkKeychain(phone.keychain(), phone.bundle(), QStringLiteral("phone"), true)
                    .readRevocations()
                    .empty())
        << "the completed pairing needs no pending unpairing";
}

TEST_F(CubePairing, EachStageOfThePhonesAttemptExpires) {
    const struct {
        const char* name;
        std::vector<MacCubeMessage> answers;
        double quietUntil; // seconds after the offer
        double failedBy;
        QString issue;
    } cases[] = {
        {"offer unanswered", {}, 7.9, 8.1, QStringLiteral("Pairing timed out.")},
        {"cube kept on the desk", {cube::Received{}}, 59.9, 60.1, QStringLiteral("Pairing timed out.")},
        // The link's own pairing deadline (20 s, seen by its 1-second tick) ends it before the cube's 22 s.
        {"pairing never completes",
         {cube::Received{}, cube::ReturnCube{128}},
         19.9,
         21.1,
         QStringLiteral("Couldn’t connect. Try again.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startScriptedDesk(c.answers);
        releaseCube();
        const QUuid attempt = phoneLink->trial().phoneTrial()->id;
        scheduler.advance(1.5); // the wait for desktops, then the offer
        ASSERT_TRUE(scripted.session);
        scheduler.advance(c.quietUntil);
        EXPECT_FALSE(phoneLink->macCube().issue());
        scheduler.advance(c.failedBy - c.quietUntil);
        EXPECT_EQ(phoneLink->macCube().issue(), c.issue);
        ASSERT_TRUE(phoneLink->trial().phoneTrial());
        EXPECT_EQ(phoneLink->trial().phoneTrial()->stage, PhoneTrial::Stage::Ready)
            << "a fresh cube for another try";
        EXPECT_NE(phoneLink->trial().phoneTrial()->id, attempt);
        EXPECT_EQ(phoneLink->status(), Status::Unpaired);
        scripted = ScriptedDesk{};
        phoneLink->macCube().cancelTrial();
    }
    EXPECT_EQ(phoneLink->revocations().size(), 1u) << "the key announced to the desk is withdrawn from it";
}

TEST_F(CubePairing, TheDesksAttemptExpiresWhenThePhoneFallsSilent) {
    const struct {
        const char* name;
        bool offers;
        double expiry;
    } cases[] = {
        {"no greeting", false, 5.0},
        {"offer, then nothing", true, 60.0},
    };
    deskLink->macCube().setDiscoveryActive(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scheduler.advance(0.5);
        const auto ports = network.listeningPorts();
        ASSERT_EQ(ports.size(), 1u);
        const net::Endpoint desktop(net::HostPort{*net::Host::parse(QStringLiteral("127.0.0.1")), ports[0]});
        std::unique_ptr<RawPeer> silent;
        std::unique_ptr<MacCubeSession> offering;
        if (c.offers) {
            const auto candidate = findDesk();
            ASSERT_TRUE(candidate);
            offering = MacCubeSession::dial(network, candidate->endpoint, candidate->target.id,
                                            candidate->key, QUuid::createUuid());
            ASSERT_TRUE(offering);
            MacCubeSession* raw = offering.get();
            offering->start([raw] { raw->send(cube::Offer{128, std::nullopt}); });
        } else {
            silent = std::make_unique<RawPeer>(network, desktop, TlsSettings{});
        }
        scheduler.advance(c.expiry - 0.1);
        EXPECT_FALSE(deskLink->macCube().hasListener()) << "a desk in an attempt takes no other cube";
        EXPECT_EQ(deskLink->trial().macTrial().has_value(), c.offers);
        scheduler.advance(0.2);
        EXPECT_EQ(deskLink->macCube().issue(), QStringLiteral("Pairing timed out."));
        EXPECT_FALSE(deskLink->trial().macTrial());
        EXPECT_TRUE(deskLink->macCube().hasListener()) << "the desk takes cubes again";
    }
}

TEST_F(CubePairing, AHeldCubeStreamsItsPreviewAtMostThirtyTimesASecond) {
    startScriptedDesk({});
    scheduler.advance(0.1);
    for (int frame = 0; frame < 60; ++frame) {
        phoneLink->macCube().updatePreview(0.3 + frame / 200.0, 0.5, 0.1);
        scheduler.advance(1.0 / 60.0);
    }
    ASSERT_TRUE(scripted.session) << "one preview-capable desk nearby: a preview session opens";
    EXPECT_GE(scripted.heard.size(), 15u);
    EXPECT_LE(scripted.heard.size(), 31u);
    EXPECT_TRUE(std::holds_alternative<cube::Preview>(scripted.heard.back()));

    // Leaving the desktop side before release ends the preview without a text.
    phoneLink->macCube().updatePreview(std::nullopt, 0, 0);
    EXPECT_FALSE(phoneLink->trial().phoneTrial());
    EXPECT_FALSE(phoneLink->macCube().session());
    EXPECT_FALSE(phoneLink->macCube().issue());
}

// A cube held over the desktop side for a while streams its preview to the desk; released, it is offered
// on a connection of its own and taken, as one let go at once is: the preview's connection closing, before
// or after the offer's arrives, fails nothing. However long it is held, the desk stays to be found: the
// upkeep its link runs once a second does not take its cube service down under the preview.
class HeldCube : public CubePairing, public ::testing::WithParamInterface<double> {};

TEST_P(HeldCube, WithALivePreviewIsTakenWhenReleased) {
    deskLink->macCube().setDiscoveryActive(true);
    scheduler.advance(0.5);
    const int frames = int(GetParam() * 60);
    for (int frame = 0; frame < frames; ++frame) {
        phoneLink->macCube().updatePreview(std::min(1.0, 0.3 + frame / 100.0), 0.5, 0.1);
        scheduler.advance(1.0 / 60.0);
        ASSERT_TRUE(deskLink->macCube().hasListener())
            << "the desk withdrew its cube service " << (frame + 1) / 60.0 << " s into the hold";
    }
    ASSERT_TRUE(deskLink->trial().trialPull()) << "the desk shows the held cube's pull";
    releaseCube();
    scheduler.advance(2.0);
    EXPECT_FALSE(deskLink->macCube().issue());
    EXPECT_FALSE(phoneLink->macCube().issue());
    ASSERT_TRUE(deskLink->trial().macTrial()) << "the desk took the cube";
    ASSERT_TRUE(phoneLink->trial().phoneTrial());
    EXPECT_EQ(phoneLink->trial().phoneTrial()->stage, PhoneTrial::Stage::OnMac);
}

// Seconds the cube is held at the edge before it is let go: a moment, and past one and three upkeeps.
INSTANTIATE_TEST_SUITE_P(Seconds, HeldCube, ::testing::Values(0.3, 1.0, 3.5));

// A phone played by the test on raw connections to the desk's cube service: its own key agreement key,
// greeting and count of sealed frames, so that a test can send its frames again elsewhere, or carry its
// session on over a new connection.
class ScriptedPhone {
public:
    ScriptedPhone(const MacCubeCandidate& desk, QUuid attempt)
        : key_(*crypto::X25519PrivateKey::generate()), hello_{desk.target.id, attempt, key_.publicKeyRaw()},
          keys_(*MacCubeKeys::derive(key_, desk.key, hello_, true)) {}

    static QByteArray frame(const QByteArray& body) {
        return bigEndian16(static_cast<std::uint16_t>(body.size())) + body;
    }
    QByteArray greeting() const { return frame(*encodeMacCubeHello(hello_)); }
    // The next sealed frame: sealed under the session's key at the next count.
    QByteArray sealed(const MacCubeMessage& message) {
        return frame(*crypto::sealBox(keys_.outbound, *encodeMacCubeMessage(message), cubeCounterBytes(sent_++)));
    }

private:
    crypto::X25519PrivateKey key_;
    MacCubeHello hello_;
    MacCubeKeys keys_;
    std::uint64_t sent_ = 0;
};

// The desk with cube discovery on, and a phone played by the test that streams a held cube's preview to it.
class CubePreview : public CubePairing {
protected:
    CubePreview() { deskLink->macCube().setDiscoveryActive(true); }

    struct LivePreview {
        LivePreview(LinkNetwork& network, const MacCubeCandidate& desk)
            : service(desk), holder(desk, attempt), connection(network, desk.endpoint, TlsSettings{}) {}

        MacCubeCandidate service;
        QUuid attempt = QUuid::createUuid();
        ScriptedPhone holder;
        RawPeer connection;
        QByteArray firstFrames; // the greeting and the first preview
    };

    // A preview of a new attempt, which the desk shows; none when the desk is not found.
    std::unique_ptr<LivePreview> startPreview() {
        scheduler.advance(0.5);
        const auto service = findDesk();
        if (!service) {
            ADD_FAILURE() << "the desk's cube service is not found";
            return nullptr;
        }
        auto preview = std::make_unique<LivePreview>(network, *service);
        scheduler.advance(0.05);
        preview->firstFrames = preview->holder.greeting() + preview->holder.sealed(cube::Preview{100, std::nullopt});
        preview->connection.send(preview->firstFrames);
        scheduler.advance(0.1);
        EXPECT_TRUE(deskLink->trial().trialPull()) << "the desk shows the held cube";
        return preview;
    }
};

// While a held cube's preview runs, anyone on the network may open a connection to the desk's cube
// service. Its preview goes on unless the newcomer proves it is the same phone (the same greeting, its
// first sealed frame opening at the session's next count) or brings that phone's offer (its attempt).
TEST_F(CubePreview, ALivePreviewGivesWayOnlyToTheSamePhoneOrItsOffer) {
    enum class Outcome { PreviewGoesOn, SamePhoneGoesOn, OfferTaken };
    const struct {
        const char* name;
        // What the newcomer sends, given the phone that streams the preview and what it sent first.
        std::function<QByteArray(ScriptedPhone& holder, const QByteArray& firstFrames, const MacCubeCandidate& service,
                                 QUuid attempt)>
            sends;
        Outcome outcome;
    } cases[] = {
        {"a connection that sends nothing", [](auto&, auto&, auto&, QUuid) { return QByteArray(); },
         Outcome::PreviewGoesOn},
        {"a greeting of its own",
         [](auto&, auto&, const MacCubeCandidate& service, QUuid) {
             ScriptedPhone stranger(service, QUuid::createUuid());
             return stranger.greeting() + stranger.sealed(cube::Preview{200, std::nullopt});
         },
         Outcome::PreviewGoesOn},
        {"the preview's attempt, with another preview",
         [](auto&, auto&, const MacCubeCandidate& service, QUuid attempt) {
             ScriptedPhone stranger(service, attempt);
             return stranger.greeting() + stranger.sealed(cube::Preview{200, std::nullopt});
         },
         Outcome::PreviewGoesOn},
        {"the phone's own first frames, sent again", [](auto&, const QByteArray& first, auto&, QUuid) { return first; },
         Outcome::PreviewGoesOn},
        {"the same phone, carrying its session on",
         [](ScriptedPhone& holder, auto&, auto&, QUuid) {
             return holder.greeting() + holder.sealed(cube::Preview{200, std::nullopt});
         },
         Outcome::SamePhoneGoesOn},
        {"the phone's offer on a connection of its own",
         [](auto&, auto&, const MacCubeCandidate& service, QUuid attempt) {
             ScriptedPhone offering(service, attempt);
             return offering.greeting() + offering.sealed(cube::Offer{128, std::nullopt});
         },
         Outcome::OfferTaken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto live = startPreview();
        ASSERT_TRUE(live && deskLink->trial().trialPull());
        RawPeer& preview = live->connection;

        RawPeer newcomer(network, live->service.endpoint, TlsSettings{});
        scheduler.advance(0.05);
        newcomer.send(c.sends(live->holder, live->firstFrames, live->service, live->attempt));
        scheduler.advance(2.5); // longer than any newcomer is given to show what it is
        switch (c.outcome) {
        case Outcome::PreviewGoesOn:
            EXPECT_FALSE(preview.endedStream());
            EXPECT_TRUE(newcomer.endedStream()) << "the newcomer is turned away";
            preview.send(live->holder.sealed(cube::Preview{150, std::nullopt}));
            scheduler.advance(0.1);
            ASSERT_TRUE(deskLink->trial().trialPull());
            EXPECT_DOUBLE_EQ(*deskLink->trial().trialPull(), 148.0 / 254.0) << "the preview goes on";
            break;
        case Outcome::SamePhoneGoesOn:
            EXPECT_TRUE(preview.endedStream()) << "the old connection gave way";
            EXPECT_FALSE(newcomer.endedStream());
            ASSERT_TRUE(deskLink->trial().trialPull());
            EXPECT_DOUBLE_EQ(*deskLink->trial().trialPull(), 198.0 / 254.0);
            break;
        case Outcome::OfferTaken:
            EXPECT_TRUE(preview.endedStream());
            ASSERT_TRUE(deskLink->trial().macTrial()) << "the desk took the cube";
            EXPECT_EQ(deskLink->trial().macTrial()->id, live->attempt);
            break;
        }
        EXPECT_FALSE(deskLink->macCube().issue());
        deskLink->macCube().cancelTrial();
        scheduler.advance(0.1);
    }
}

// While a preview runs, a host that opens connection after connection to the desk's cube service, from
// one address or several, pushes out only its own: the phone's offer, on a connection that came before
// them, is still taken.
TEST_F(CubePreview, ConnectionsOpenedInBulkDuringAPreviewPushOutNoOfferOfThePhone) {
    const struct {
        const char* name;
        std::vector<QString> from;
    } floods[] = {
        {"one address", std::vector<QString>(8, QStringLiteral("10.0.0.9"))},
        {"one each from more addresses than are judged at once", [] {
             std::vector<QString> many;
             for (int host = 2; host <= 12; ++host) {
                 many.push_back(QStringLiteral("10.0.0.%1").arg(host));
             }
             return many;
         }()},
    };
    for (const auto& flood : floods) {
        SCOPED_TRACE(flood.name);
        const auto live = startPreview();
        ASSERT_TRUE(live && deskLink->trial().trialPull());

        ScriptedPhone offering(live->service, live->attempt);
        RawPeer offer(network, live->service.endpoint, TlsSettings{});
        scheduler.advance(0.05);
        std::vector<std::shared_ptr<LinkConnection>> silent;
        for (const QString& address : flood.from) {
            silent.push_back(network.makeSilentConnection(live->service.endpoint, *net::IPv4Address::parse(address)));
            silent.back()->start();
        }
        offer.send(offering.greeting() + offering.sealed(cube::Offer{128, std::nullopt}));
        scheduler.advance(0.1);
        ASSERT_TRUE(deskLink->trial().macTrial()) << "the desk took the cube";
        EXPECT_EQ(deskLink->trial().macTrial()->id, live->attempt);
        EXPECT_FALSE(offer.endedStream());
        deskLink->macCube().cancelTrial();
        scheduler.advance(0.1);
    }
}

// Anyone on the network may reach the desk's cube service before the phone does. A connection that has
// shown no preview holds nothing the phone must prove itself against: the phone that comes after it
// streams its preview, or offers its cube, and the earlier connection goes.
TEST_F(CubePairing, AConnectionThatShowedNothingYetKeepsNoPhoneOut) {
    const struct {
        const char* name;
        std::function<QByteArray(const MacCubeCandidate& service)> earlierSends;
        bool phoneOffers; // else it streams its preview
    } cases[] = {
        {"a silent connection, then the phone's preview", [](auto&) { return QByteArray(); }, false},
        {"a greeting of its own and nothing more, then the phone's preview",
         [](const MacCubeCandidate& service) { return ScriptedPhone(service, QUuid::createUuid()).greeting(); },
         false},
        {"a silent connection, then the phone's offer", [](auto&) { return QByteArray(); }, true},
    };
    deskLink->macCube().setDiscoveryActive(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scheduler.advance(0.5);
        const auto service = findDesk();
        ASSERT_TRUE(service);
        RawPeer earlier(network, service->endpoint, TlsSettings{});
        scheduler.advance(0.05);
        earlier.send(c.earlierSends(*service));
        scheduler.advance(0.1);

        const QUuid attempt = QUuid::createUuid();
        ScriptedPhone holder(*service, attempt);
        RawPeer phoneConnection(network, service->endpoint, TlsSettings{});
        scheduler.advance(0.05);
        phoneConnection.send(holder.greeting() + (c.phoneOffers ? holder.sealed(cube::Offer{128, std::nullopt})
                                                                : holder.sealed(cube::Preview{100, std::nullopt})));
        scheduler.advance(0.1);
        EXPECT_FALSE(phoneConnection.endedStream()) << "the phone is not turned away";
        EXPECT_TRUE(earlier.endedStream()) << "the earlier connection gave way";
        if (c.phoneOffers) {
            ASSERT_TRUE(deskLink->trial().macTrial()) << "the desk took the cube";
            EXPECT_EQ(deskLink->trial().macTrial()->id, attempt);
        } else {
            ASSERT_TRUE(deskLink->trial().trialPull()) << "the desk shows the phone's held cube";
            EXPECT_DOUBLE_EQ(*deskLink->trial().trialPull(), 98.0 / 254.0);
        }
        deskLink->macCube().cancelTrial();
        scheduler.advance(0.1);
    }
}

TEST_F(CubePairing, AMessageOutOfTurnFailsTheAttempt) {
    startScriptedDesk({cube::ReturnCube{10}});
    releaseCube();
    scheduler.advance(1.6);
    EXPECT_EQ(phoneLink->macCube().issue(), QStringLiteral("Couldn’t connect. Try again."));
    EXPECT_EQ(phoneLink->status(), Status::Unpaired);
}

TEST_F(CubePairing, SwitchingDiscoveryOffCancelsWithoutAText) {
    startScriptedDesk({cube::Received{}});
    releaseCube();
    scheduler.advance(1.6);
    ASSERT_EQ(phoneLink->trial().phoneTrial()->stage, PhoneTrial::Stage::OnMac);
    phoneLink->macCube().setDiscoveryActive(false);
    EXPECT_FALSE(phoneLink->trial().phoneTrial());
    EXPECT_FALSE(phoneLink->macCube().issue());
    EXPECT_FALSE(phoneLink->macCube().session());
}

} // namespace
} // namespace tavrin::link::test
