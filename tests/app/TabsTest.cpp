/*
 * Drives the tab state without any view: which tab is selected, what may change it, and how
 * received previews are handed out. A batch enters through receiveArrivals, goes to the list of
 * its tab or waits in the queue, and leaves when it is reported landed, given up or cleared;
 * emptying the current list lets the next run of the queue move up and select its tab. While
 * arrivals are landing, or a lock condition holds, selectTab is refused, whereas setSelection and
 * the routing of arrivals still change the tab.
 */
#include "app/models/Tabs.h"

#include <functional>
#include <gtest/gtest.h>

namespace tavrin::app {
namespace {

using link::Destination;

// The random id is what tells arrivals apart, so the tests can compare lists by id and check their
// order too.
link::PreviewArrival arrival(Destination destination) {
    link::PreviewArrival result;
    result.preview.id = QUuid::createUuid();
    result.destination = destination;
    return result;
}

std::vector<QUuid> idsOf(const Tabs::Arrivals& arrivals) {
    std::vector<QUuid> ids;
    for (const auto& entry : arrivals) {
        ids.push_back(entry.preview.id);
    }
    return ids;
}

class TabsTest : public ::testing::Test {
protected:
    // The callback returns the present value of this member, so a test changes the lock by
    // assigning to it, without telling the tabs. It is declared before them and is therefore
    // initialised first.
    TabLockConditions lock;
    Tabs tabs{[this] { return lock; }};
};

TEST_F(TabsTest, FilesOfABatchLandFirstThenItsPhotosTogether) {
    const auto e = arrival(Destination::Files);
    tabs.selectTab(Section::Clipboard);
    tabs.receiveArrivals({e}, true);
    EXPECT_EQ(tabs.selection(), Section::Files);
    EXPECT_EQ(tabs.incomingSection(), Section::Files);
    EXPECT_TRUE(tabs.tabSelectionLocked());

    // The next batch's file joins the Files tab while it still lands; its photos wait.
    const auto a = arrival(Destination::Photos);
    const auto b = arrival(Destination::Files);
    const auto c = arrival(Destination::Photos);
    // The photo a stands before the file b, yet b goes straight to the Files list: within a batch
    // files go ahead of photos, while a and c keep their order in the queue.
    tabs.receiveArrivals({a, b, c}, true);
    EXPECT_EQ(idsOf(tabs.fileArrivals()), (std::vector{e.preview.id, b.preview.id}));
    EXPECT_EQ(idsOf(tabs.queuedArrivals()), (std::vector{a.preview.id, c.preview.id}));

    // A file behind waiting photos waits too: arrivals keep their order.
    const auto d = arrival(Destination::Files);
    tabs.receiveArrivals({d}, true);
    EXPECT_EQ(idsOf(tabs.queuedArrivals()), (std::vector{a.preview.id, c.preview.id, d.preview.id}));

    // The unknown id is ignored. The file b is still landing, so the photos have to wait although
    // one file is done.
    tabs.filesLanded({e.preview.id, QUuid::createUuid()});
    EXPECT_EQ(idsOf(tabs.fileArrivals()), std::vector{b.preview.id});
    EXPECT_TRUE(tabs.photoArrivals().empty());
    // With the Files list empty, the photos at the head of the queue move up together. The run
    // ends at d, which is a file and needs the other tab.
    tabs.filesLanded({b.preview.id});
    EXPECT_EQ(idsOf(tabs.photoArrivals()), (std::vector{a.preview.id, c.preview.id}));
    EXPECT_EQ(tabs.selection(), Section::Photos);
    EXPECT_EQ(idsOf(tabs.queuedArrivals()), std::vector{d.preview.id});

    // Photos are reported by count, not by id. After the first of two, one is still landing, so
    // Photos stays selected and d is not released until the second call.
    tabs.photosLanded(1);
    EXPECT_EQ(tabs.selection(), Section::Photos);
    tabs.photosLanded(1);
    EXPECT_EQ(idsOf(tabs.fileArrivals()), std::vector{d.preview.id});
    EXPECT_EQ(tabs.selection(), Section::Files);
    tabs.filesLanded({d.preview.id});
    EXPECT_FALSE(tabs.tabSelectionLocked());
    tabs.selectTab(Section::Clipboard);
    EXPECT_EQ(tabs.selection(), Section::Clipboard);
}

// However an arrival handed to a tab ends, it leaves the lists and the tabs are free: landed by its tab,
// given up when the app shows another tab (the camera, the pairing cube) so that its tab cannot land
// it, or dropped with the rest when the scene leaves use or Photos goes.
TEST_F(TabsTest, EveryWayAnArrivalEndsFreesTheTabs) {
    struct Case {
        const char* name;
        Destination destination;
        std::function<void(Tabs&, const QUuid&)> end;
    };
    // A new way for an arrival to end belongs in this table as a row; the loop runs the same
    // checks on it.
    const std::vector<Case> cases{
        {"a file landed", Destination::Files, [](Tabs& t, const QUuid& id) { t.filesLanded({id}); }},
        {"a photo landed", Destination::Photos, [](Tabs& t, const QUuid&) { t.photosLanded(1); }},
        {"a file whose tab is no longer shown", Destination::Files,
         [](Tabs& t, const QUuid&) { t.setSelection(Section::Photos); }},
        {"a photo whose tab is no longer shown", Destination::Photos,
         [](Tabs& t, const QUuid&) { t.setSelection(Section::Files); }},
        {"dropped with the scene or the library", Destination::Photos, [](Tabs& t, const QUuid&) { t.clearArrivals(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tabs fresh;
        const auto sent = arrival(c.destination);
        fresh.receiveArrivals({sent}, true);
        // Without this the final selectTab would prove nothing, as the tabs might never have been
        // held.
        ASSERT_TRUE(fresh.tabSelectionLocked());
        c.end(fresh, sent.preview.id);
        EXPECT_TRUE(fresh.fileArrivals().empty());
        EXPECT_TRUE(fresh.photoArrivals().empty());
        EXPECT_TRUE(fresh.queuedArrivals().empty());
        fresh.selectTab(Section::Clipboard);
        EXPECT_EQ(fresh.selection(), Section::Clipboard);
    }
}

// Arrivals queued behind the ones given up go to their own tab, as after a landing.
TEST_F(TabsTest, ArrivalsQueuedBehindOnesGivenUpGoToTheirTab) {
    const auto file = arrival(Destination::Files);
    const auto photo = arrival(Destination::Photos);
    tabs.receiveArrivals({photo, file}, true);
    // The file is landing and the photo is queued at this point. Leaving Files gives up the file,
    // which empties its list and lets the photo move up.
    tabs.setSelection(Section::Photos);
    EXPECT_TRUE(tabs.fileArrivals().empty());
    EXPECT_EQ(idsOf(tabs.photoArrivals()), std::vector{photo.preview.id});
    EXPECT_EQ(tabs.selection(), Section::Photos);
}

TEST_F(TabsTest, BatchesAreIgnoredWithoutPhotosAndDroppedWhenTheSceneLeaves) {
    tabs.receiveArrivals({arrival(Destination::Files)}, false);
    tabs.receiveArrivals({}, true);
    EXPECT_TRUE(tabs.queuedArrivals().empty() && tabs.fileArrivals().empty());
    EXPECT_FALSE(tabs.incomingSection());

    // The file starts landing and the photo waits, so clearArrivals has both a tab's list and the
    // queue to empty.
    tabs.receiveArrivals({arrival(Destination::Photos), arrival(Destination::Files)}, true);
    tabs.clearArrivals();
    EXPECT_TRUE(tabs.queuedArrivals().empty() && tabs.fileArrivals().empty() && tabs.photoArrivals().empty());
    EXPECT_FALSE(tabs.incomingSection());
    EXPECT_FALSE(tabs.tabSelectionLocked());
}

TEST_F(TabsTest, SwitchingClearsDropTargetsAndReselectingGivesFreshTokens) {
    tabs.setDropReady(true, true);
    // Photos is already selected, so this is a reselection: it yields a token and leaves the drop
    // targets ready, unlike the switch to Files further down.
    tabs.selectTab(Section::Photos);
    EXPECT_TRUE(tabs.fileDropReady() && tabs.phoneDropReady());
    const auto firstPhotos = tabs.photosReselected();
    ASSERT_TRUE(firstPhotos);
    tabs.setViewingPhoto(true);
    // While a photo is being viewed, reselecting its tab must leave the token as it was.
    tabs.selectTab(Section::Photos);
    EXPECT_EQ(tabs.photosReselected(), firstPhotos);

    tabs.selectTab(Section::Files);
    EXPECT_FALSE(tabs.fileDropReady() || tabs.phoneDropReady());
    tabs.selectTab(Section::Files);
    const auto firstFiles = tabs.filesReselected();
    // Tokens are compared by value, so two reselections in a row have to give different ones, or
    // the second would go unnoticed.
    tabs.selectTab(Section::Files);
    ASSERT_TRUE(firstFiles && tabs.filesReselected());
    EXPECT_NE(*firstFiles, *tabs.filesReselected());
}

TEST_F(TabsTest, EachLockConditionHoldsTheTabs) {
    // Pointers to members let one loop set a single flag at a time. A condition added to
    // TabLockConditions is not tested until it is listed here.
    bool TabLockConditions::*const conditions[] = {
        &TabLockConditions::incomingPairingCube,    &TabLockConditions::incomingTavrinVisible,
        &TabLockConditions::incomingPhoneTavrinVisible, &TabLockConditions::macRemotePull,
        &TabLockConditions::phoneRemotePull,        &TabLockConditions::macTransferNotQueued,
        &TabLockConditions::phoneTransferNotQueued,
    };
    for (auto condition : conditions) {
        lock = {};
        lock.*condition = true;
        tabs.selectTab(Section::Clipboard);
        EXPECT_EQ(tabs.selection(), Section::Photos);
        // Routing an arrival bypasses the lock.
        tabs.selectIncomingTab(Destination::Files);
        EXPECT_EQ(tabs.selection(), Section::Files);
        // The lock must go first, since selectTab would otherwise be refused and the next round
        // would start on Files instead of Photos.
        lock = {};
        tabs.selectTab(Section::Photos);
    }
}

TEST_F(TabsTest, TheSourceTabComesForwardOnlyWhenTheScreenAllows) {
    EXPECT_FALSE(tabs.showTransferSource(Section::Files, true));
    tabs.setViewingPhoto(true);
    // An open photo refuses even the tab that is already selected, whereas a lock, tested below,
    // refuses only a real switch.
    EXPECT_FALSE(tabs.showTransferSource(Section::Photos, false));
    tabs.setViewingPhoto(false);
    lock.macRemotePull = true;
    EXPECT_FALSE(tabs.showTransferSource(Section::Files, false));
    EXPECT_TRUE(tabs.showTransferSource(Section::Photos, false)); // already there: no switch needed
    lock = {};
    EXPECT_TRUE(tabs.showTransferSource(Section::Files, false));
    EXPECT_EQ(tabs.selection(), Section::Files);
}

TEST_F(TabsTest, PhotoChromeFadesShorterWithReducedMotionAndOnlyOnChange) {
    // Reduced motion caps the fade at 0.16 s, so 0.35 becomes 0.16 while the 0.1 further down
    // stays. The result tells whether the opacity changed; a repeated value returns false and
    // leaves the stored duration alone.
    EXPECT_TRUE(tabs.updatePhotoChrome(0, 0.35, true));
    EXPECT_EQ(tabs.photoChromeFadeDuration(), 0.16);
    EXPECT_FALSE(tabs.updatePhotoChrome(0, 1.0, false));
    EXPECT_EQ(tabs.photoChromeFadeDuration(), 0.16);
    EXPECT_TRUE(tabs.updatePhotoChrome(1, 0.1, true));
    EXPECT_EQ(tabs.photoChromeFadeDuration(), 0.1);
    EXPECT_TRUE(tabs.updatePhotoChrome(0.5, 0.35, false));
    EXPECT_EQ(tabs.photoChromeFadeDuration(), 0.35);
}

TEST(TabContentInsetsTest, ClearTheHeaderAndTheTabBar) {
    // The bottom grows by 67: 34 gives 101 and 0 gives 67. A zero inset with system 26 gets 13
    // more, making 80. An open viewer drops the 96 of the header but keeps the space at the
    // bottom. The sides, 5 and 6, differ, so swapping them would fail.
    const struct {
        double bottomInset;
        int system;
        bool viewerOpen;
        EdgeInsets expected;
    } cases[] = {
        {34, 26, false, {47 + 96, 5, 101, 6}},
        {34, 18, false, {47 + 96, 5, 101, 6}},
        {0, 26, false, {47 + 96, 5, 80, 6}},
        {0, 18, true, {47, 5, 67, 6}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tabContentInsets({47, 5, c.bottomInset, 6}, 96, c.viewerOpen, c.system), c.expected)
            << c.bottomInset << " " << c.system;
    }
}

TEST(SectionTest, LabelsAndDestinations) {
    EXPECT_EQ(sectionTitle(Section::Clipboard), QStringLiteral("Clipboard"));
    EXPECT_EQ(sectionSymbol(Section::Photos), QStringLiteral("photo.on.rectangle"));
    EXPECT_EQ(sectionSymbol(Section::Files), QStringLiteral("folder"));
    EXPECT_EQ(sectionFor(Destination::Photos), Section::Photos);
}

} // namespace
} // namespace tavrin::app
