#include "ScreenFakes.h"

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

QVariant field(const QVariant& item, const char* key) {
    return item.toMap().value(QString::fromLatin1(key));
}

struct BadgeViewTest : ::testing::Test {
    BadgeViewTest()
        : badge(peers, environment,
                {[this] { calls.push_back("pairing"); }, [this] { calls.push_back("close"); },
                 [this](Action action) { chosen.push_back(action); }}) {}

    QStringList kinds() const {
        QStringList list;
        for (const QVariant& item : badge.shownMenu()) {
            list << field(item, "kind").toString();
        }
        return list;
    }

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
    badge.setInputs(inputs);
    EXPECT_EQ(badge.opacity(), 0);
    EXPECT_FALSE(badge.interactive());
    EXPECT_EQ(badge.content(), BadgeView::Content::Menu);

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
    peers.macPeer.problem.reset();
    peers.changed();
    EXPECT_EQ(field(badge.shownMenu().at(0), "detail").toString(), QString());
    peers.macPeer.problem = otherCode;
    peers.changed();
    EXPECT_TRUE(badge.alertShown()) << "a cause that cleared and came again is news";

    // An unpaired line offers pairing and says nothing of the link.
    peers.phonePeer = {Status::Unpaired, false, std::nullopt, false, noDaemon};
    peers.changed();
    EXPECT_EQ(field(badge.shownMenu().at(1), "detail").toString(), QString());
}

TEST_F(BadgeViewTest, AnInactiveSceneShowsOnlyTheGlyph) {
    environment.setScenePhase(ui::Environment::ScenePhase::Inactive);
    EXPECT_EQ(badge.content(), BadgeView::Content::GlyphOnly);
    EXPECT_TRUE(badge.shownMenu().isEmpty());
    badge.press();
    EXPECT_TRUE(calls.empty());
}

} // namespace
} // namespace tavrin::app
