/*
 * Checks how link states and screen state become the status badge: its texts, look, glyph, content
 * and menu. The tested functions get their whole input as arguments, so most tests are tables of
 * input and expected result. ConnectionGlyph is the exception: follow records the motion and its
 * start time, and frame computes the picture for a given moment from that.
 */
#include "app/models/StatusControl.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tavrin::app {
namespace {

using link::Status;

// The first argument picks the peer, true for iPhone, and an empty one reads as Mac. The second
// picks waiting over sending.
TEST(StatusControlTest, TransferChipTextsAndPreviews) {
    EXPECT_EQ(transferStatusText(true, true), u"Waiting for iPhone"_s);
    EXPECT_EQ(transferStatusText(true, false), u"Sending to iPhone"_s);
    EXPECT_EQ(transferStatusText(false, true), u"Waiting for Mac"_s);
    EXPECT_EQ(transferStatusText(false, false), u"Sending to Mac"_s);
    EXPECT_EQ(transferStatusText(std::nullopt, false), u"Sending to Mac"_s);
    EXPECT_TRUE(showsTransferPreview(Section::Files, true));
    EXPECT_FALSE(showsTransferPreview(Section::Clipboard, true));
    EXPECT_FALSE(showsTransferPreview(Section::Photos, false));
}

TEST(StatusControlTest, BadgeLookFollowsSetupViewerAndTrial) {
    // Fields left out of the inputs keep their defaults. The chrome opacity of 0.3 reaches the
    // look on the default tab but not on Files, which stays at 1.0. A presented cube outranks an
    // open viewer, and a returned trial then brings the opacity to 0.0.
    const struct {
        QString what;
        StatusControlInputs in;
        StatusControlLook look;
    } cases[] = {
        {u"files tab"_s, {.selection = Section::Files, .photoChromeOpacity = 0.3}, {false, 1.0, false, true}},
        {u"photos follow the chrome"_s, {.photoChromeOpacity = 0.3}, {false, 0.3, false, true}},
        {u"viewer open"_s, {.viewingPhoto = true}, {false, 1.0, false, false}},
        {u"cube shown"_s, {.cubePresented = true, .viewingPhoto = true}, {true, 1.0, false, true}},
        {u"cube, trial returned"_s, {.cubePresented = true, .macTrialReturned = true}, {false, 0.0, false, false}},
        {u"pairing view closing"_s, {.phonePairingOpen = true, .phonePairingClosing = true}, {false, 0.0, true, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(statusControlLook(c.in), c.look) << c.what.toStdString();
    }
}

TEST(StatusControlTest, PeerTitles) {
    // An unpaired peer gets the default name even if it has its own, so "Ann’s Mac" isn't shown in
    // the first row. A paired peer without a name falls back to the default as well.
    const struct {
        BadgePeer peer;
        QString defaultName;
        QString title;
    } cases[] = {
        {{Status::Unpaired, false, u"Ann’s Mac"_s}, u"Mac"_s, u"Mac: Not paired"_s},
        {{Status::Pairing, false, {}}, u"Mac"_s, u"Mac: Connecting…"_s},
        {{Status::Disconnected, true, u"Ann’s Mac"_s}, u"Mac"_s, u"Ann’s Mac: Searching…"_s},
        {{Status::Connected, true, {}, true}, u"Mac"_s, u"Mac: Transferring…"_s},
        {{Status::Connected, true, u"Bo"_s}, u"iPhone"_s, u"Bo: Ready"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(statusTitle(c.peer, c.defaultName), c.title);
    }
    EXPECT_FALSE(badgeSearching(Status::Unpaired, Status::Unpaired));
    EXPECT_TRUE(badgeSearching(Status::Disconnected, Status::Unpaired));
    EXPECT_TRUE(badgeSearching(Status::Unpaired, Status::Pairing));
    // One connected link ends the search look, even while the other is still disconnected.
    EXPECT_FALSE(badgeSearching(Status::Disconnected, Status::Connected));
}

TEST(StatusControlTest, TheGlyphOrbitsWhileSearchingAndShowsConnectionsOtherwise) {
    ConnectionGlyph glyph;
    glyph.follow(Status::Unpaired, Status::Unpaired, 10, false);
    EXPECT_EQ(glyph.frame(Status::Unpaired, Status::Unpaired, 10, false), glyph::Frame::connections(false, false));
    // The picture follows the statuses passed to frame, not those of the last follow, which were
    // both unpaired.
    EXPECT_EQ(glyph.frame(Status::Connected, Status::Disconnected, 10, false), glyph::Frame::connections(true, false));

    glyph.follow(Status::Disconnected, Status::Unpaired, 20, false);
    EXPECT_EQ(glyph.motion().mode, glyph::Mode::Searching);
    // The search began at 20, so a quarter of kTurnSeconds later the phase is 0.25. The tolerance
    // absorbs floating-point rounding.
    const auto quarter = glyph.frame(Status::Disconnected, Status::Unpaired, 20 + glyph::kTurnSeconds / 4, false);
    EXPECT_EQ(quarter.kind, glyph::Frame::Kind::Orbit);
    EXPECT_NEAR(quarter.phase, 0.25, 1e-12);
    // With the last argument true the orbit stays at phase 0, although three seconds have passed.
    EXPECT_EQ(glyph.frame(Status::Disconnected, Status::Unpaired, 23, true), glyph::Frame::orbit(0));
    // A status that starts searching between two follows still orbits from where the motion is.
    ConnectionGlyph idle;
    idle.follow(Status::Connected, Status::Unpaired, 5, false);
    EXPECT_EQ(idle.motion().mode, glyph::Mode::Idle);
    EXPECT_EQ(idle.frame(Status::Pairing, Status::Unpaired, 7, false), glyph::Frame::orbit(0));
}

TEST(StatusControlTest, BadgeContentAndAlert) {
    const BadgePeer none;
    const BadgePeer paired{Status::Disconnected, true};
    // The first argument decides first: false gives the bare glyph whatever the rest says. Then
    // the second gives the close button, and only after that do the peers choose between menu and
    // pairing button.
    EXPECT_EQ(badgeContent(false, true, paired, none), BadgeContent::GlyphOnly);
    EXPECT_EQ(badgeContent(true, true, paired, none), BadgeContent::CloseButton);
    EXPECT_EQ(badgeContent(true, false, none, paired), BadgeContent::Menu);
    EXPECT_EQ(badgeContent(true, false, none, none), BadgeContent::PairingButton);
    EXPECT_TRUE(showsMacIssueAlert(false, paired, true));
    EXPECT_FALSE(showsMacIssueAlert(true, paired, true));
    // A Mac that is pairing holds the alert back even though it is paired and has an issue.
    EXPECT_FALSE(showsMacIssueAlert(false, {Status::Pairing, true}, true));
    EXPECT_FALSE(showsMacIssueAlert(false, none, true));
    EXPECT_FALSE(showsMacIssueAlert(false, paired, false));
}

TEST(StatusControlTest, MenuLinesInTheirOrder) {
    using Kind = BadgeMenuItem::Kind;
    using Action = BadgeMenuItem::Action;
    const auto phoneOnly = badgeMenu({}, {Status::Connected, true, u"Bo"_s});
    // Fatal on a wrong size, because the checks below index into the list.
    ASSERT_EQ(phoneOnly.size(), 4u);
    EXPECT_EQ(phoneOnly[0].kind, Kind::PeerButton);
    EXPECT_EQ(phoneOnly[0].title, u"Mac: Not paired"_s);
    EXPECT_EQ(phoneOnly[0].action, Action::OpenPairing);
    EXPECT_EQ(phoneOnly[1].kind, Kind::PeerMenu);
    EXPECT_EQ(phoneOnly[1].title, u"Bo: Ready"_s);
    EXPECT_EQ(phoneOnly[1].actionTitle, u"Forget iPhone"_s);
    EXPECT_EQ(phoneOnly[2].kind, Kind::Divider);
    EXPECT_EQ(phoneOnly[3].kind, Kind::PixelTransferDemo);
    EXPECT_EQ(phoneOnly[3].title, u"Caldrune Lab"_s);
    EXPECT_EQ(phoneOnly[3].image, u"CaldruneScienceGlyph"_s);

    const auto macOnly = badgeMenu({Status::Disconnected, true}, {});
    // Two lines more than with only the phone paired: the notification setup and a second divider
    // come with the Mac.
    ASSERT_EQ(macOnly.size(), 6u);
    EXPECT_EQ(macOnly[0].image, u"desktopcomputer"_s);
    EXPECT_EQ(macOnly[0].action, Action::ForgetMac);
    EXPECT_EQ(macOnly[1].action, Action::OpenPhonePairing);
    EXPECT_EQ(macOnly[1].image, u"TavrinCubeMenuGlyph"_s);
    EXPECT_EQ(macOnly[2].kind, Kind::Divider);
    EXPECT_EQ(macOnly[3].kind, Kind::SetUpNotifications);
    EXPECT_EQ(macOnly[3].image, u"TavrinNotificationMenuGlyph"_s);
    EXPECT_EQ(macOnly[4].kind, Kind::Divider);
}

} // namespace
} // namespace tavrin::app
