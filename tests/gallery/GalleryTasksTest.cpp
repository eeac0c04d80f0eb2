#include "gallery/BurnRecovery.h"
#include "gallery/LibraryUpdateHold.h"
#include "photos/PhotosTestSupport.h"
#include "photos/TavrinPhotos.h"
#include "support/MediaFixtures.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <utility>

namespace tavrin::gallery {
namespace {

using link::FileReception;
using photostore::AccessLevel;
using photostore::AuthorizationStatus;
using surface::TavrinRecoveryCue;
using tavrin::test::runEventLoopUntil;

struct RecoveryFixture : ::testing::Test {
    ManualScheduler scheduler{100};
    animation::FrameClock frames{scheduler};
    QStringList announced;
    BurnRecovery recovery{scheduler, frames, [this](const QString& text) { announced.append(text); }};

    RecoveryFixture() {
        recovery.setTabActive(true);
        recovery.setFooter(393, 102);
    }
    double now() const { return scheduler.clock().mediaTime(); }
    bool plumePlays() const { return std::as_const(recovery).plume().activeCue().has_value(); }
};

// The toast comes up 0.34 s after the burn with the plume rising meanwhile, says where the photos went,
// and goes 4 s later; under reduced motion it comes at once and no plume plays.
TEST_F(RecoveryFixture, TheToastComesUpAfterTheBurnIsAnnouncedAndGoesFourSecondsLater) {
    for (const bool reduced : {false, true}) {
        announced.clear();
        recovery.setReduceMotion(reduced);
        const double burnt = now();
        recovery.setLastBurn(TavrinRecoveryCue{burnt, reduced});
        EXPECT_EQ(plumePlays(), !reduced);
        const double reveal = reduced ? 0 : BurnRecovery::kRevealDelay;
        if (reveal > 0) {
            scheduler.advance(reveal - 0.01);
            EXPECT_FALSE(recovery.toastShown());
        }
        scheduler.advance(0.011);
        EXPECT_TRUE(recovery.toastShown()) << reduced;
        EXPECT_EQ(announced, QStringList{u"Recovery: Photos App → Recently Deleted"_qs});
        scheduler.advance(BurnRecovery::kShownFor - 0.02);
        EXPECT_TRUE(recovery.toastShown());
        scheduler.advance(0.02);
        EXPECT_FALSE(recovery.toastShown());
        EXPECT_FALSE(recovery.cue());
        EXPECT_FALSE(plumePlays());
        scheduler.advance(1);
    }
}

// A second burn 2 s after the first hides the first toast and shows its own 0.34 s later, for 4 s; the
// same cue given again (the lift keeps its last burn's) starts nothing.
TEST_F(RecoveryFixture, ASecondBurnReplacesTheToastAndStartsItsTimingAgain) {
    recovery.setLastBurn(TavrinRecoveryCue{now(), false});
    scheduler.advance(2);
    ASSERT_TRUE(recovery.toastShown());
    const TavrinRecoveryCue second{now(), false};
    recovery.setLastBurn(second);
    EXPECT_FALSE(recovery.toastShown());
    scheduler.advance(BurnRecovery::kRevealDelay + 0.001);
    EXPECT_TRUE(recovery.toastShown());
    scheduler.advance(BurnRecovery::kShownFor - 0.1);
    EXPECT_TRUE(recovery.toastShown()) << "the first burn's timing no longer counts";
    scheduler.advance(0.2);
    EXPECT_FALSE(recovery.toastShown());
    recovery.setLastBurn(second);
    EXPECT_FALSE(recovery.cue());
    EXPECT_EQ(announced.size(), 2);
}

// On another tab neither the toast nor the plume shows and nothing is announced; the timing runs on,
// so coming back within the 4 s shows the rest of it.
TEST_F(RecoveryFixture, OnAnotherTabNothingShowsAndNothingIsSaid) {
    recovery.setLastBurn(TavrinRecoveryCue{now(), false});
    recovery.setTabActive(false);
    EXPECT_FALSE(plumePlays());
    scheduler.advance(1);
    EXPECT_FALSE(recovery.toastShown());
    EXPECT_TRUE(announced.isEmpty());
    recovery.setTabActive(true);
    EXPECT_TRUE(recovery.toastShown());
    scheduler.advance(4);
    EXPECT_FALSE(recovery.toastShown());
    EXPECT_TRUE(announced.isEmpty());
}

// Counts the change notices the application's store delivers.
class NoticeCounter final : public photostore::ChangeObserver {
public:
    void photoLibraryDidChange(const photostore::PhotoChange&) override { ++notices; }
    int notices = 0;
};

// Items arriving from the desktop hold the library's changes back until the reception ends, however
// it ends; the newest held-back list then shows in one step.
class LibraryHoldTest : public ::testing::Test {
protected:
    LibraryHoldTest() {
        library.setStatus(AccessLevel::ReadWrite, AuthorizationStatus::Authorized);
        library.setStatus(AccessLevel::AddOnly, AuthorizationStatus::Authorized);
    }

    ManualScheduler scheduler;
    photos::test::Library library;
    tavrin::test::TestFolder root;
    AppContainer container = *AppContainer::open(root.path());
    photos::TavrinPhotos photos{*library.app, scheduler, container};
    LibraryUpdateHold hold{[this] { return &photos; }};
};

TEST_F(LibraryHoldTest, AReceptionHoldsTheLibrarysChangesUntilItEnds) {
    const struct {
        const char* name;
        std::function<void(LibraryUpdateHold&)> end;
    } endings[] = {
        {"its last item saved",
         [](LibraryUpdateHold& h) {
             h.received(
                 FileReception::saved(u"a.jpg"_qs, link::Destination::Photos, u"A"_qs, std::nullopt, true));
         }},
        {"a photo refused",
         [](LibraryUpdateHold& h) { h.received(FileReception::photoSaveFailed(u"c.jpg"_qs, false)); }},
        {"an interruption", [](LibraryUpdateHold& h) { h.received(FileReception::interrupted()); }},
        {"the link gone", [](LibraryUpdateHold& h) { h.linkStatusChanged(link::Status::Disconnected); }},
        {"the background", [](LibraryUpdateHold& h) { h.release(); }},
    };
    photos.refresh(true);
    ASSERT_TRUE(runEventLoopUntil([&] { return photos.assets().result() != nullptr; }));
    NoticeCounter counter;
    library.app->addObserver(counter);
    for (const auto& ending : endings) {
        hold.received(FileReception::started(std::nullopt));
        // Neither a connected link nor an item saved before the last one ends the hold.
        hold.linkStatusChanged(link::Status::Connected);
        hold.received(
            FileReception::saved(u"x.jpg"_qs, link::Destination::Photos, u"X"_qs, std::nullopt, false));
        ASSERT_TRUE(photos.defersLibraryUpdates()) << ending.name;
        const int shown = photos.assetCount();
        const int notices = counter.notices;
        library.add(photostore::test::image("png", QSize(4, 4)));
        ASSERT_TRUE(runEventLoopUntil([&] { return counter.notices > notices && photos.isSettled(); }));
        EXPECT_EQ(photos.assetCount(), shown) << ending.name << ": held back";
        ending.end(hold);
        EXPECT_FALSE(photos.defersLibraryUpdates()) << ending.name;
        EXPECT_TRUE(runEventLoopUntil([&] { return photos.assetCount() == shown + 1; }, 2))
            << ending.name << ": applied on release";
    }
    library.app->removeObserver(counter);
}

} // namespace
} // namespace tavrin::gallery
