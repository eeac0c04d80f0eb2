/*
 * Tests the badge that shows the state of the desktop and phone links, by driving a real BadgeView
 * over fake peers and a hand-moved scheduler. A test edits the peers, calls changed() so that the
 * badge hears of it, and then reads its content, menu, alert or orbit phase. Presses and menu
 * choices come back through three callbacks into the calls and chosen lists. Time moves only
 * through scheduler.advance(), so the orbit's frame times and phases can be worked out beforehand.
 */
#include "ScreenFakes.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace tavrin::app {
namespace {

using Action = BadgeMenuItem::Action;
using link::Status;

QStringList names(std::initializer_list<const char*> list) {
    QStringList result;
    for (const char* name : list) {
        result << QString::fromLatin1(name);
    }
    return result;
}

// An item that is no map, or has no such key, gives an invalid QVariant, which reads as an empty
// string or 0. An expected empty detail is therefore met by an absent key too.
QVariant field(const QVariant& item, const char* key) {
    return item.toMap().value(QString::fromLatin1(key));
}

struct BadgeViewTest : ::testing::Test {
    BadgeViewTest()
        : badge(peers, environment, scheduler, frames,
                {[this] { calls.push_back("pairing"); }, [this] { calls.push_back("close"); },
                 [this](Action action) { chosen.push_back(action); }}) {}

    QStringList kinds() const {
        QStringList list;
        for (const QVariant& item : badge.shownMenu()) {
            list << field(item, "kind").toString();
        }
        return list;
    }

    // The badge stays last: its initializer takes the scheduler, frames, peers and environment
    // declared above it, and its callbacks write to calls and chosen. Destruction runs the other
    // way, so the badge goes first.
    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    test::FakeBadgePeers peers;
    ui::Environment environment;
    std::vector<std::string> calls;
    std::vector<Action> chosen;
    BadgeView badge;
};

TEST_F(BadgeViewTest, NothingPairedIsThePairingButtonWithOnlyTheDemoOnALongPress) {
    EXPECT_EQ(badge.content(), BadgeView::Content::PairingButton);
    EXPECT_EQ(kinds(), names({"demo"}));
    badge.press();
    EXPECT_EQ(calls, std::vector<std::string>{"pairing"});
}

TEST_F(BadgeViewTest, APairedPeerMakesItTheMenu) {
    peers.phonePeer = {Status::Connected, true, QStringLiteral("Ana phone"), false};
    peers.changed();
    EXPECT_EQ(badge.content(), BadgeView::Content::Menu);
    // The desktop's line comes first and the phone's second, whichever is paired. An unpaired line
    // is a peerButton that opens pairing, a paired one a peerMenu, so here the phone is item 1.
    EXPECT_EQ(kinds(), names({"peerButton", "peerMenu", "divider", "demo"}));
    const QVariant phoneLine = badge.shownMenu().at(1);
    EXPECT_EQ(field(phoneLine, "title").toString(), QStringLiteral("Ana phone: Ready"));
    EXPECT_EQ(field(phoneLine, "actionTitle").toString(), QStringLiteral("Forget iPhone"));

    badge.press(); // a menu opens in the view, not here
    EXPECT_TRUE(calls.empty());
    badge.choose(field(phoneLine, "action").toInt());
    badge.choose(field(badge.shownMenu().at(0), "action").toInt());
    EXPECT_EQ(chosen, (std::vector<Action>{Action::ForgetPhone, Action::OpenPairing}));
    // Numbers that are no action go nowhere.
    badge.choose(0);
    // toInt() turns an absent action into 0, so 0 has to be refused just as 42 is; chosen keeps
    // its two entries.
    badge.choose(42);
    EXPECT_EQ(chosen.size(), 2u);
}

TEST_F(BadgeViewTest, TheDesktopPairedOffersTheNotificationSetup) {
    peers.macPeer = {Status::Disconnected, true, std::nullopt, false};
    peers.changed();
    EXPECT_EQ(kinds(), names({"peerMenu", "peerButton", "divider", "notifications", "divider", "demo"}));
    EXPECT_EQ(field(badge.shownMenu().at(0), "title").toString(), QStringLiteral("Mac: Searching…"));
    EXPECT_EQ(field(badge.shownMenu().at(3), "title").toString(), QStringLiteral("Set Up Notifications"));
    EXPECT_EQ(field(badge.shownMenu().at(0), "actionTitle").toString(), QStringLiteral("Forget Mac"));
}

TEST_F(BadgeViewTest, OpenSetupMakesItTheCloseButtonAndHoldsTheAlertBack) {
    peers.macPeer = {Status::Disconnected, true, std::nullopt, false};
    peers.issue = QStringLiteral("Couldn’t connect. Try again.");
    peers.changed();
    EXPECT_TRUE(badge.alertShown());

    StatusControlInputs inputs;
    inputs.cubePresented = true;
    badge.setInputs(inputs);
    EXPECT_EQ(badge.content(), BadgeView::Content::CloseButton);
    EXPECT_FALSE(badge.alertShown());
    badge.press();
    EXPECT_EQ(calls, std::vector<std::string>{"close"});

    // Once the desktop sent the cube back the badge has nothing to offer.
    inputs.macTrialReturned = true;
    // cubePresented is still true in the reused inputs, so macTrialReturned must outrank it: the
    // content falls back to the menu, at opacity 0 and without interaction.
    badge.setInputs(inputs);
    EXPECT_EQ(badge.opacity(), 0);
    EXPECT_FALSE(badge.interactive());
    EXPECT_EQ(badge.content(), BadgeView::Content::Menu);

    // With default inputs the cube no longer counts as presented, so the false below has to come
    // from the dismissal and not from an open setup holding the alert back.
    badge.setInputs({});
    badge.dismissAlert();
    EXPECT_FALSE(badge.alertShown());
}

// Why a paired link cannot connect shows on its line of the menu, and for the desktop in its alert: the
// link's own issue goes first; an answered cause stays down until it changes or clears and comes again.
TEST_F(BadgeViewTest, WhatKeepsALinkDownShowsOnItsLineAndInTheDesktopsAlert) {
    const QString noDaemon = QStringLiteral("The discovery service isn’t running.");
    const QString otherCode = QStringLiteral("Its pairing code doesn’t match this one.");
    peers.macPeer = {Status::Disconnected, true, QStringLiteral("Studio desk"), false, noDaemon};
    peers.phonePeer = {Status::Disconnected, true, QStringLiteral("Ana phone"), false, noDaemon};
    peers.issue = QStringLiteral("Couldn’t connect. Try again.");
    peers.changed();
    EXPECT_EQ(field(badge.shownMenu().at(0), "detail").toString(), noDaemon);
    EXPECT_EQ(field(badge.shownMenu().at(1), "detail").toString(), noDaemon);
    EXPECT_EQ(badge.alertText(), *peers.issue) << "the issue is said first";

    badge.dismissAlert();
    // Dismissing clears the issue on the peers themselves, and then the desktop's problem gets its
    // turn in the same alert. It takes a second dismissal to answer that one.
    EXPECT_TRUE(peers.issue == std::nullopt);
    EXPECT_TRUE(badge.alertShown());
    EXPECT_EQ(badge.alertText(), noDaemon);
    badge.dismissAlert();
    EXPECT_FALSE(badge.alertShown());
    peers.changed();
    EXPECT_FALSE(badge.alertShown()) << "an answered cause stays answered";
    EXPECT_EQ(field(badge.shownMenu().at(0), "detail").toString(), noDaemon) << "but stays on the line";

    peers.macPeer.problem = otherCode;
    peers.changed();
    EXPECT_EQ(badge.alertText(), otherCode) << "another cause is news";
    badge.dismissAlert();
    // The cleared state has to be announced before the same text is set again. Without the
    // changed() in between, the badge would still see the cause it had answered, which stays down
    // as checked above.
    peers.macPeer.problem.reset();
    peers.changed();
    EXPECT_EQ(field(badge.shownMenu().at(0), "detail").toString(), QString());
    peers.macPeer.problem = otherCode;
    peers.changed();
    EXPECT_TRUE(badge.alertShown()) << "a cause that cleared and came again is news";

    // An unpaired line offers pairing and says nothing of the link.
    peers.phonePeer = {Status::Unpaired, false, std::nullopt, false, noDaemon};
    peers.changed();
    // The phone's problem still holds noDaemon, so the empty detail comes from its being unpaired.
    EXPECT_EQ(field(badge.shownMenu().at(1), "detail").toString(), QString());
}

TEST_F(BadgeViewTest, AnInactiveSceneShowsOnlyTheGlyph) {
    environment.setScenePhase(ui::Environment::ScenePhase::Inactive);
    EXPECT_EQ(badge.content(), BadgeView::Content::GlyphOnly);
    EXPECT_TRUE(badge.shownMenu().isEmpty());
    badge.press();
    EXPECT_TRUE(calls.empty());
}

// The orbit's frames while the badge searches on screen, each as the scheduler's time and the phase shown.
struct OrbitFrames {
    OrbitFrames(BadgeView& badge, ManualScheduler& scheduler)
        : following(QObject::connect(&badge, &BadgeView::orbitMoved, &badge,
                                     [&] { frames.emplace_back(scheduler.now(), badge.orbitPhase()); })) {}
    // The connected lambda writes into this object, and the badge outlives it in the tests, so the
    // connection must end here. A copy would record nothing and cut the original's connection when
    // it went, hence the deleted copies.
    ~OrbitFrames() { QObject::disconnect(following); }
    OrbitFrames(const OrbitFrames&) = delete;
    OrbitFrames& operator=(const OrbitFrames&) = delete;

    std::vector<std::pair<double, double>> frames;
    QMetaObject::Connection following;
};

TEST_F(BadgeViewTest, TheOrbitMovesOnTheFrameClockAtMostOncePerSixtiethOfASecond) {
    badge.setGlyphShown(true);
    scheduler.advance(5);
    OrbitFrames orbit(badge, scheduler);
    peers.macPeer = {Status::Disconnected, true, std::nullopt, false};
    peers.changed();
    const double start = scheduler.now();
    scheduler.advance(1.0);

    // One entry for the change plus frames at 0/60, 1/60 and so on to 60/60, both ends of the
    // second included: 1 + 61 = 62. Entry 0 is the change, so entry i is due at (i - 1)/60, and
    // entry 61 at 1.0 s.
    ASSERT_EQ(orbit.frames.size(), 62u) << "the change, then a frame at once and one every 1/60 s";
    for (std::size_t i = 1; i < orbit.frames.size(); ++i) {
        const auto [time, phase] = orbit.frames[i];
        EXPECT_NEAR(time - start, double(i - 1) / 60, 1e-9);
        // A function of the time alone, from where the search began.
        EXPECT_NEAR(phase, std::fmod((time - start) / glyph::kTurnSeconds, 1.0), 1e-9);
    }
    EXPECT_TRUE(frames.isRunning());
}

// The orbit stops the moment it searches no more, is hidden or reduce motion comes on: no frame is
// left scheduled. It moves again from where the time says when it may; a new search starts a new orbit.
TEST_F(BadgeViewTest, TheOrbitStopsTheMomentItsSearchEndsOrItLeavesTheScreen) {
    // One way to stop the orbit. newSearch tells whether undoing it begins another search, with
    // the phase counted afresh, or lets the old one go on.
    struct Stop {
        const char* what;
        std::function<void(BadgeViewTest&, bool)> set; // stopped, or back
        bool newSearch;
    };
    const Stop stops[] = {
        {"connected",
         [](BadgeViewTest& test, bool stopped) {
             test.peers.macPeer.status = stopped ? Status::Connected : Status::Disconnected;
             test.peers.changed();
         },
         true},
        {"off screen", [](BadgeViewTest& test, bool stopped) { test.badge.setGlyphShown(!stopped); }, false},
        {"reduce motion", [](BadgeViewTest& test, bool stopped) { test.environment.setReduceMotion(stopped); },
         false},
    };
    badge.setGlyphShown(true);
    peers.macPeer = {Status::Disconnected, true, std::nullopt, false};
    peers.changed();
    double searchStart = scheduler.now();
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.what);
        // In the first round 0.51 s is 30.6 frames, so the stop falls between two frames, with the
        // next one already scheduled; the empty scheduler below shows that it was taken back.
        scheduler.advance(0.51);
        stop.set(*this, true);
        EXPECT_FALSE(badge.orbitMoves());
        EXPECT_FALSE(frames.isRunning());
        EXPECT_EQ(scheduler.pendingCount(), 0u);
        OrbitFrames orbit(badge, scheduler);
        scheduler.advance(2);
        EXPECT_TRUE(orbit.frames.empty());

        const double resumed = scheduler.now();
        stop.set(*this, false);
        scheduler.advance(0.1);
        ASSERT_FALSE(orbit.frames.empty());
        // Only reconnecting moves the start. Hiding keeps it, so the last frame of that round lies
        // about 0.1 + 0.51 + 2 + 0.1 = 2.71 s into the search, with the hidden time counted in.
        searchStart = stop.newSearch ? resumed : searchStart;
        const auto [time, phase] = orbit.frames.back();
        EXPECT_NEAR(phase, std::fmod((time - searchStart) / glyph::kTurnSeconds, 1.0), 1e-9);
        EXPECT_TRUE(badge.orbitMoves());
        EXPECT_TRUE(frames.isRunning());
    }
}

} // namespace
} // namespace tavrin::app
