/*
 * Runs SceneActivity::update over combinations of app phase and photo access and checks what it
 * starts, stops or resets. A fake service object logs each command as text, so the tests compare
 * the order of calls as well as the choice. Tabs, notices, settings and theme are the real models,
 * with storage in a temporary folder, and are read back after the update. Two further tests cover
 * the stored form of the settings and the check that a file is the saved cube.
 */
#include "app/models/FileNotices.h"
#include "app/models/RootSettings.h"
#include "app/models/SceneActivity.h"
#include "app/models/Tabs.h"
#include "app/models/Theme.h"
#include "platform/idletimer/IdleTimer.h"
#include "platform/keychain/Keychain.h"
#include "platform/settings/Defaults.h"
#include "AppFakes.h"
#include "support/TestFolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace tavrin::app {
namespace {

using namespace fakes;

using Phase = SceneActivity::Phase;

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Commands append to one log, which keeps their order across links, discovery and sends. The const
// queries answer from the public fields, which a test sets before it calls update.
class RecordingServices final : public SceneServices {
public:
    void setLinksActive(bool active) override { calls.push_back(active ? "links on" : "links off"); }
    void setMacCubeDiscoveryActive(bool active) override { calls.push_back(active ? "cube on" : "cube off"); }
    void setPhoneDiscoveryActive(bool active, bool announces) override {
        // The announces flag shows in the log only when discovery goes off: (false, true) gives
        // "phones off, withdrawn", (false, false) gives "phones off".
        calls.push_back(active ? "phones on" : announces ? "phones off, withdrawn" : "phones off");
    }
    void cancelAllSends() override { calls.push_back("cancel sends"); }
    void interruptRunningSend() override { calls.push_back("interrupt send"); }
    void resumeSends() override { calls.push_back("resume sends"); }
    void cancelCubeSave() override { calls.push_back("cancel cube save"); }
    void resumeCubeSave() override { calls.push_back("resume cube save"); }
    void presentPairingCube() override { calls.push_back("present cube"); }
    void dismissPhonePairing() override { calls.push_back("dismiss phone pairing"); }
    void clearIncoming() override { calls.push_back("clear incoming"); }
    void closeCubeAndCamera() override { calls.push_back("close cube and camera"); }
    bool eitherLinkPaired() const override { return paired; }
    std::optional<QString> completedTrialReturnAssetID() const override { return returnAssetID; }
    bool macTrialReturned() const override { return trialReturned; }
    bool somethingMoves() const override { return moving; }

    std::vector<std::string> calls;
    bool paired = true;
    std::optional<QString> returnAssetID;
    bool trialReturned = false;
    bool moving = false;
};

class SceneActivityTest : public ::testing::Test {
protected:
    // The cube counts as already seen, so activations don't log "present cube" unless a test sets
    // the flag back to false.
    SceneActivityTest() { settings.setHasSeenPairingCube(true); }

    // Leaves two traces for update to keep or drop: a waiting photo arrival and an incoming
    // section.
    void holdArrival() {
        link::PreviewArrival arrival;
        arrival.destination = link::Destination::Photos;
        tabs.receiveArrivals({arrival}, true);
        tabs.selectIncomingTab(link::Destination::Files);
    }

    // Members are built in this order: the folder comes before the stores that take its paths, and
    // activity comes last because its constructor takes the objects above.
    test::TestFolder folder;
    Defaults defaults{folder.file(QStringLiteral("defaults.ini"))};
    Keychain keychain{folder.file(QStringLiteral("keychains")), QStringLiteral("app"), {QStringLiteral("g.transfer")}};
    SharedTheme sharedTheme{keychain, QStringLiteral("g.transfer")};
    RootSettings settings{defaults};
    ManualScheduler scheduler;
    Tabs tabs;
    FileNotices notices{scheduler, {}};
    RecordingServices services;
    FakeIdleTimer idle;
    SceneActivity activity{services, tabs, notices, settings, sharedTheme, idle};
};

TEST_F(SceneActivityTest, EachPhaseWithPhotosUsableOrNot) {
    using Calls = std::vector<std::string>;
    // Without photo access the three phases share this sequence. Only the links call after it
    // differs: on in Active and Inactive, off in Background.
    const Calls withdrawn{"clear incoming", "phones off",  "cancel sends", "cancel cube save",
                                "close cube and camera",        "interrupt send", "dismiss phone pairing"};
    const struct {
        Phase phase;
        bool photos;
        std::vector<std::string> calls;
        bool screensReset;  // tab, viewer and notice reset
        // Separate from screensReset because Background with usable photos drops the arrivals but
        // leaves tab, viewer and notice alone.
        bool arrivalsKept;
    } cases[] = {
        {Phase::Active, true, {"links on", "cube on", "phones on", "resume sends"}, false, true},
        {Phase::Inactive, true, {"links on", "cube on", "phones on"}, false, true},
        {Phase::Background,
         true,
         {"clear incoming", "phones off, withdrawn", "interrupt send", "dismiss phone pairing", "links off", "cube off"},
         false,
         false},
        {Phase::Active, false, plus(withdrawn, {"links on", "cube off"}), true, false},
        {Phase::Inactive, false, plus(withdrawn, {"links on", "cube off"}), true, false},
        {Phase::Background, false, plus(withdrawn, {"links off", "cube off"}), true, false},
    };
    // One SceneActivity goes through the cases in table order, so the setup has to put back
    // whatever the case before changed, including the call log.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.phase) << " photos " << c.photos);
        tabs.clearArrivals();
        // Files, an open viewer and a shown notice are the opposite of the reset state, so a reset
        // shows in all three checks.
        tabs.selectTab(Section::Files);
        tabs.setViewingPhoto(true);
        notices.showPhotoFallbackNotice(QStringLiteral("a"), false);
        holdArrival();
        services.calls.clear();

        activity.update(c.phase, c.photos);
        EXPECT_EQ(services.calls, c.calls);
        EXPECT_EQ(tabs.selection() == Section::Photos, c.screensReset);
        EXPECT_EQ(tabs.viewingPhoto(), !c.screensReset);
        EXPECT_EQ(notices.notice().has_value(), !c.screensReset);
        EXPECT_EQ(!tabs.photoArrivals().empty(), c.arrivalsKept);
        EXPECT_EQ(tabs.incomingSection().has_value(), c.arrivalsKept);
    }
}

// The last three rows each break one condition: nothing moves, the phase is Background, or photos
// aren't usable.
TEST_F(SceneActivityTest, TheIdleTimerIsOffOnlyInTheForegroundWhileSomethingMoves) {
    const struct {
        Phase phase;
        bool photos;
        bool moving;
        bool disabled;
    } cases[] = {
        {Phase::Active, true, true, true},      {Phase::Inactive, true, true, true},
        {Phase::Active, true, false, false},    {Phase::Background, true, true, false},
        {Phase::Active, false, true, false},
    };
    for (const auto& c : cases) {
        services.moving = c.moving;
        // Starts from the opposite of the expected value, so update must write the timer even when
        // its answer equals the last one, as in the first two rows.
        idle.disabled = !c.disabled;
        activity.update(c.phase, c.photos);
        EXPECT_EQ(idle.disabled, c.disabled) << int(c.phase) << c.photos << c.moving;
    }
}

TEST_F(SceneActivityTest, FirstActivationOffersTheCubeOnceAndResumesAPendingSave) {
    settings.setHasSeenPairingCube(false);
    settings.setPendingPairingCubeSave(true);
    services.paired = false;
    services.returnAssetID = QStringLiteral("asset-7");
    services.trialReturned = true;
    // Inactive doesn't count as an activation: the offer stays open for the next update.
    activity.update(Phase::Inactive, true);
    EXPECT_FALSE(settings.hasSeenPairingCube());

    activity.update(Phase::Active, true);
    EXPECT_TRUE(settings.hasSeenPairingCube());
    // The activation also stores the returned asset ID. The pending save isn't resumed while the
    // Mac trial counts as returned, hence the 0 below.
    EXPECT_EQ(settings.pairingCubeAssetID(), QStringLiteral("asset-7"));
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "present cube"), 1);
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "resume cube save"), 0);

    // Now the save resumes once. The log isn't cleared in this test, so a cube count still at 1
    // means no second offer.
    services.trialReturned = false;
    activity.update(Phase::Active, true);
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "present cube"), 1);
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "resume cube save"), 1);

    // Only when neither link is paired does the first activation open the cube.
    settings.setHasSeenPairingCube(false);
    services.paired = true;
    activity.update(Phase::Active, true);
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "present cube"), 1);
}

TEST_F(SceneActivityTest, ActivationCopiesTheSettingsThemeToTheShareTool) {
    defaults.set(QStringLiteral("appearance"), QStringLiteral("dark"));
    activity.update(Phase::Inactive, true);
    EXPECT_EQ(sharedTheme.preference(), Theme::Auto);
    // Photo access is off here to show that the copy depends on the Active phase alone.
    activity.update(Phase::Active, false);
    EXPECT_EQ(sharedTheme.preference(), Theme::Dark);
}

TEST(RootSettingsTest, DefaultsAndTheCubeFileAsJson) {
    test::TestFolder folder;
    Defaults defaults(folder.file(QStringLiteral("d.ini")));
    RootSettings settings(defaults);
    EXPECT_EQ(settings.theme(), Theme::Auto);
    EXPECT_FALSE(settings.hasSeenPairingCube());
    EXPECT_FALSE(settings.pendingPairingCubeSave());
    EXPECT_TRUE(settings.pairingCubeAssetID().isEmpty());
    EXPECT_TRUE(settings.pairingCubeFile().isEmpty());

    settings.setTheme(Theme::Light);
    EXPECT_EQ(defaults.string(QStringLiteral("appearance")), QStringLiteral("light"));
    const PairingCubeFile file{QStringLiteral("Tavrin Cube.png"), 1234567};
    settings.setPairingCubeFile(encodePairingCubeFile(file));
    // Reads the raw store. A missing key becomes empty data, which doesn't decode, so the
    // comparison fails.
    EXPECT_EQ(decodePairingCubeFile(defaults.data(QStringLiteral("pairingCubeFile")).value_or(QByteArray())), file);

    // After the empty text and the array come a missing number, a name that isn't text, and
    // numbers that are negative, fractional, quoted or too large for 64 bits. They must be
    // refused, not rounded or cut to fit.
    for (const char* bad : {"", "[]", "{\"name\":\"a\"}", "{\"name\":1,\"fileNumber\":2}",
                            "{\"name\":\"a\",\"fileNumber\":-1}", "{\"name\":\"a\",\"fileNumber\":1.5}",
                            "{\"name\":\"a\",\"fileNumber\":\"2\"}", "{\"name\":\"a\",\"fileNumber\":1e30}"}) {
        EXPECT_FALSE(decodePairingCubeFile(bad)) << bad;
    }
}

} // namespace
} // namespace tavrin::app

namespace tavrin::app {
namespace {

// A match needs a document ID, a stored record that fits the file's name and number, and false as
// the last argument. The checks break these in turn.
TEST(PairingCubeFileTest, TheCubeIsTheStoredDocumentWhileNoCubePhotoShows) {
    test::TestFolder folder;
    const QString path = folder.file(QStringLiteral("Tavrin Cube.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const auto record = pairingCubeFileAt(path);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, QStringLiteral("Tavrin Cube.png"));
    const QByteArray stored = encodePairingCubeFile(*record);
    const auto document = files::TavrinFileEntry::ID::document(path);

    EXPECT_TRUE(isPairingCube(document, stored, false));
    EXPECT_FALSE(isPairingCube(document, stored, true));
    EXPECT_FALSE(isPairingCube(files::TavrinFileEntry::ID::reference(QUuid::createUuid()), stored, false));
    EXPECT_FALSE(isPairingCube(document, "not json", false));
    // The name still matches but the number is one higher, so the name alone isn't enough.
    EXPECT_FALSE(isPairingCube(document, encodePairingCubeFile({record->name, record->fileNumber + 1}), false));
    const QString other = folder.file(QStringLiteral("Other.png"));
    ASSERT_TRUE(QFile::copy(path, other));
    EXPECT_FALSE(isPairingCube(files::TavrinFileEntry::ID::document(other), stored, false));
    EXPECT_FALSE(pairingCubeFileAt(folder.file(QStringLiteral("missing.png"))));
}

} // namespace
} // namespace tavrin::app
