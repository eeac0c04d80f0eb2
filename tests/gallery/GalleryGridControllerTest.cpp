#include "FakeThumbnails.h"
#include "GalleryTestSupport.h"
#include "gallery/GalleryGridController.h"
#include "lift/Lift.h"
#include "ui/collection/HeadlessCollectionHost.h"

#include <gtest/gtest.h>

namespace tavrin::gallery {
namespace {

using namespace Qt::StringLiterals;
using gestures::GestureState;

QStringList numbered(int count, const QString& prefix = u"P"_s) {
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        ids.append(prefix + QString::number(i));
    }
    return ids;
}

// A phone-sized grid (390 x 844 at scale 3, insets 47 and 96) at the window's origin, on virtual time.
struct Grid {
    explicit Grid(GalleryGridInputs given = {}) : controller(scheduler, frames, thumbnails, {}, tiles, withCallbacks(given)),
          host(controller.view(), QSizeF(390, 844)) {}

    GalleryGridInputs withCallbacks(GalleryGridInputs given) {
        given.topInset = 47;
        given.bottomInset = 96;
        given.initialFrameReady = [this] { ++readyReports; };
        given.drag = [this](const HoldSample& sample, const photostore::AssetRef& asset, const QImage&,
                            const QRectF& frame) { drags.push_back({sample.state, asset->localIdentifier, frame}); };
        given.open = [this](std::size_t position, const photostore::AssetRef&, const QImage&, const QRectF&) {
            opened.push_back(int(position));
        };
        given.didRemoveAssets = [this](const QSet<QString>& ids) { removed.push_back(ids); };
        return given;
    }
    GalleryGridInputs inputs() const { return controller.inputs(); }
    void update(const std::function<void(GalleryGridInputs&)>& change, bool animating = false) {
        GalleryGridInputs next = inputs();
        change(next);
        controller.update(std::move(next), animating);
    }
    void run(double seconds = 0) {
        scheduler.advance(seconds);
        controller.view().layoutIfNeeded();
        scheduler.runDue();
    }
    double offset() { return controller.view().contentOffset().y(); }
    void pointer(gestures::PointerPhase phase, QPointF at, int id = 0, Qt::KeyboardModifiers keys = {}) {
        controller.view().handlePointer({phase, id, at, scheduler.now(), keys});
    }
    // A finger down at (200, fromY) drags the grid to toY in steps of 10 ms, rests, lifts, and the grid
    // settles.
    void dragAtRest(double fromY, double toY, double step) {
        using gestures::PointerPhase;
        pointer(PointerPhase::Pressed, QPointF(200, fromY));
        for (double y = fromY + step; y <= toY; y += step) {
            scheduler.advance(0.01);
            pointer(PointerPhase::Moved, QPointF(200, y));
        }
        run(0.2);
        pointer(PointerPhase::Released, QPointF(200, toY));
        run(3);
    }
    GalleryCell* cellOf(const QString& id) { return controller.tile(id); }

    struct Drag {
        GestureState state;
        QString asset;
        QRectF frame;
    };

    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    test::FakeThumbnails thumbnails;
    TileLocations tiles;
    GalleryGridController controller;
    ui::collection::HeadlessCollectionHost host;
    int readyReports = 0;
    std::vector<Drag> drags;
    std::vector<int> opened;
    std::vector<QSet<QString>> removed;
};

TEST(GalleryGridController, AnchorsAtTheNewestEndAndRevealsTheFirstFrame) {
    Grid grid({.assets = test::library(numbered(60))});
    grid.run();
    EXPECT_DOUBLE_EQ(grid.offset(), grid.controller.bottomOffset());
    EXPECT_GT(grid.offset(), 0);
    EXPECT_EQ(grid.thumbnails.target(), QSize(378, 378));
    ASSERT_TRUE(grid.cellOf(u"P59"_s));
    EXPECT_FALSE(grid.cellOf(u"P0"_s));
    EXPECT_EQ(grid.readyReports, 0);
    // Every visible tile drawable (a picture, or none to come) reveals the frame at once.
    for (GalleryCell* cell : grid.controller.visibleTiles()) {
        if (cell->asset->localIdentifier == u"P59"_s) {
            grid.thumbnails.reportUnavailable(u"P59"_s);
        } else {
            grid.thumbnails.deliver(cell->asset, test::picture());
        }
    }
    grid.run();
    EXPECT_EQ(grid.readyReports, 1);
    EXPECT_FALSE(grid.cellOf(u"P58"_s)->image().isNull());
}

TEST(GalleryGridController, TheFirstFrameWaitsAtMostTheTimeOut) {
    Grid grid({.assets = test::library(numbered(60))});
    grid.run();
    grid.run(GalleryGridController::initialFrameTimeout - 0.01);
    EXPECT_EQ(grid.readyReports, 0);
    grid.run(0.01);
    EXPECT_EQ(grid.readyReports, 1);
    // An empty library needs no time-out.
    Grid empty({.assets = test::library({})});
    empty.run();
    EXPECT_EQ(empty.readyReports, 1);
}

TEST(GalleryGridController, CachedPhotosStandInAndRepeatedOnesAreShownOnce) {
    Grid grid({.cachedPhotos = {test::recentPhoto(u"A"_s), test::recentPhoto(u"B"_s), test::recentPhoto(u"A"_s)}});
    grid.run();
    EXPECT_EQ(grid.controller.view().numberOfItems(0), 2);
    EXPECT_EQ(grid.controller.visibleTiles().size(), 2u);
    // No thumbnail is asked for a stand-in.
    EXPECT_TRUE(grid.thumbnails.visibleLoads.isEmpty());
}

TEST(GalleryGridController, ListChangesWaitForTheViewerToClose) {
    Grid grid({.assets = test::library(numbered(10))});
    grid.run();
    grid.update([](GalleryGridInputs& in) {
        in.viewerVisible = true;
        in.assets = test::library(numbered(11));
    });
    grid.run();
    EXPECT_EQ(grid.controller.view().numberOfItems(0), 10);
    grid.update([](GalleryGridInputs& in) { in.viewerVisible = false; });
    grid.run();
    EXPECT_EQ(grid.controller.view().numberOfItems(0), 11);
}

TEST(GalleryGridController, ACaptureBringsTheGridBackToTheNewestEnd) {
    Grid grid({.assets = test::library(numbered(300))});
    grid.run();
    grid.controller.view().setContentOffset(QPointF(0, 1000));
    grid.run();
    const GalleryCaptureSlot slot{QUuid::createUuid()};
    grid.update([&](GalleryGridInputs& in) { in.captureSlots = {slot}; });
    grid.run(1);
    EXPECT_TRUE(grid.controller.followsNewest());
    EXPECT_DOUBLE_EQ(grid.offset(), grid.controller.bottomOffset());
    EXPECT_EQ(grid.controller.view().numberOfItems(0), 301);
}

// A lifted photo's tile dims to 0.32 and back: eased when the change comes with an animation, at once
// otherwise; a new list keeps it dimmed.
TEST(GalleryGridController, DimmingEasesOnlyWhenTheChangeAnimates) {
    Grid grid({.assets = test::library(numbered(9))});
    grid.run(2);
    GalleryCell* tile = grid.cellOf(u"P8"_s);
    ASSERT_TRUE(tile);
    EXPECT_DOUBLE_EQ(tile->artworkOpacity(), 1);

    grid.update([](GalleryGridInputs& in) { in.dimmedAssets = {u"P8"_s}; }, true);
    EXPECT_DOUBLE_EQ(tile->artworkOpacity(), GalleryGridController::dimmedOpacity);
    EXPECT_TRUE(tile->artworkOpacityAnimates());
    EXPECT_DOUBLE_EQ(grid.cellOf(u"P7"_s)->artworkOpacity(), 1);
    EXPECT_FALSE(grid.cellOf(u"P7"_s)->artworkOpacityAnimates());

    grid.update([](GalleryGridInputs& in) { in.dimmedAssets = {}; }, false);
    EXPECT_DOUBLE_EQ(tile->artworkOpacity(), 1);
    EXPECT_FALSE(tile->artworkOpacityAnimates());

    grid.update([](GalleryGridInputs& in) { in.dimmedAssets = {u"P8"_s}; }, true);
    grid.update([](GalleryGridInputs& in) { in.assets = test::library(numbered(10)); });
    grid.run(1);
    ASSERT_TRUE(grid.cellOf(u"P8"_s));
    EXPECT_DOUBLE_EQ(grid.cellOf(u"P8"_s)->artworkOpacity(), GalleryGridController::dimmedOpacity);
}

TEST(GalleryGridController, ADeletingPhotoIgnoresTouchesAndIsReportedOnceGone) {
    Grid grid({.assets = test::library(numbered(9))});
    grid.run(2);
    grid.update([](GalleryGridInputs& in) { in.deletingAssets = {u"P8"_s}; });
    grid.run();
    GalleryCell* deleting = grid.cellOf(u"P8"_s);
    ASSERT_TRUE(deleting);
    EXPECT_FALSE(deleting->activate());
    EXPECT_FALSE(deleting->sendToMac());
    EXPECT_EQ(deleting->look().background, GalleryCellLook::Background::Black);
    EXPECT_TRUE(grid.removed.empty());
    grid.update([](GalleryGridInputs& in) { in.assets = test::library(numbered(8)); });
    grid.run(1);
    ASSERT_FALSE(grid.removed.empty());
    EXPECT_EQ(grid.removed.back(), QSet<QString>{u"P8"_s});
    // A tap on another tile opens it at its position in the list.
    EXPECT_TRUE(grid.cellOf(u"P3"_s)->activate());
    EXPECT_EQ(grid.opened, std::vector<int>{3});
}

TEST(GalleryGridController, AHoldReportsItsTileWithTheFrameItStartedFrom) {
    Grid grid({.assets = test::library(numbered(300))});
    grid.run(2);
    GalleryCell* cell = grid.cellOf(u"P298"_s);
    ASSERT_TRUE(cell);
    const QRectF frame = *grid.controller.view().windowFrame(*cell);
    const QPointF finger = frame.center();
    EXPECT_TRUE(grid.controller.canHold(*grid.controller.view().convertFromWindow(finger)));
    // Not in the scrub strip along the right edge.
    EXPECT_FALSE(grid.controller.canHold(*grid.controller.view().convertFromWindow(QPointF(385, finger.y()))));
    grid.controller.handleHold({GestureState::Began, finger});
    grid.controller.view().setContentOffset(QPointF(0, grid.offset() - 200));
    grid.controller.handleHold({GestureState::Changed, finger + QPointF(0, 40)});
    grid.controller.handleHold({GestureState::Ended, finger + QPointF(0, 40)});
    ASSERT_EQ(grid.drags.size(), 3u);
    for (const auto& drag : grid.drags) {
        EXPECT_EQ(drag.asset, u"P298"_s);
        EXPECT_EQ(drag.frame, frame);
    }
    // A hold on a deleting tile reports nothing for the whole hold.
    grid.drags.clear();
    grid.update([](GalleryGridInputs& in) { in.deletingAssets = {u"P290"_s}; });
    grid.run();
    const QPointF deleting = grid.controller.view().windowFrame(*grid.cellOf(u"P290"_s))->center();
    grid.controller.handleHold({GestureState::Began, deleting});
    grid.controller.handleHold({GestureState::Changed, deleting});
    grid.controller.handleHold({GestureState::Ended, deleting});
    EXPECT_TRUE(grid.drags.empty());
}

TEST(GalleryGridController, TouchesHoldTapAndScrub) {
    using gestures::PointerPhase;
    Grid grid({.assets = test::library(numbered(300))});
    grid.run(2);
    const QRectF frame = *grid.controller.view().windowFrame(*grid.cellOf(u"P297"_s));
    // Press, hold 0.2 s, move, release: the hold reports the tile from its start to its end.
    grid.pointer(PointerPhase::Pressed, frame.center());
    grid.run(0.2);
    grid.pointer(PointerPhase::Moved, frame.center() + QPointF(30, -60));
    grid.pointer(PointerPhase::Released, frame.center() + QPointF(30, -60));
    ASSERT_EQ(grid.drags.size(), 3u);
    EXPECT_EQ(grid.drags[0].state, GestureState::Began);
    EXPECT_EQ(grid.drags[1].state, GestureState::Changed);
    EXPECT_EQ(grid.drags[2].state, GestureState::Ended);
    EXPECT_EQ(grid.drags[2].asset, u"P297"_s);
    EXPECT_EQ(grid.drags[2].frame, frame);
    EXPECT_TRUE(grid.opened.empty()) << "a hold is no tap";

    // A quick tap opens the photo once the hold has failed.
    grid.pointer(PointerPhase::Pressed, frame.center());
    grid.run(0.05);
    grid.pointer(PointerPhase::Released, frame.center());
    grid.run();
    EXPECT_EQ(grid.opened, std::vector<int>{297});

    // A press at the right edge scrubs instead of holding.
    const double before = grid.offset();
    grid.pointer(PointerPhase::Pressed, QPointF(386, 400));
    grid.run(0.1);
    EXPECT_TRUE(grid.controller.scrubbing());
    grid.pointer(PointerPhase::Moved, QPointF(386, 60));
    EXPECT_LT(grid.offset(), before - 1000);
    grid.pointer(PointerPhase::Released, QPointF(386, 60));
    EXPECT_FALSE(grid.controller.scrubbing());
    EXPECT_EQ(grid.drags.size(), 3u);
    // A tap that catches a glide only stops it.
    grid.controller.requestNewest(false);
    grid.run();
    grid.pointer(PointerPhase::Pressed, QPointF(200, 300));
    for (int y = 300; y <= 700; y += 20) {
        grid.scheduler.advance(0.005);
        grid.pointer(PointerPhase::Moved, QPointF(200, y));
    }
    grid.pointer(PointerPhase::Released, QPointF(200, 700));
    grid.run(0.05);
    ASSERT_TRUE(grid.controller.view().isDecelerating());
    grid.pointer(PointerPhase::Pressed, QPointF(200, 400));
    grid.pointer(PointerPhase::Released, QPointF(200, 400));
    grid.run();
    EXPECT_EQ(grid.opened, std::vector<int>{297});
    EXPECT_FALSE(grid.controller.view().isDecelerating());
}

// While a photo is held, every tap of another finger adds its tile to the drag, before and after that
// finger scrolls the grid, until the held finger lifts.
TEST(GalleryGridController, TapsOfOtherFingersAddEachTileToTheHeldDrag) {
    using gestures::PointerPhase;
    Grid grid({.assets = test::library(numbered(300))});
    std::vector<QString> added;
    grid.update([&](GalleryGridInputs& in) {
        in.addToDrag = [&](const photostore::AssetRef& asset, const QImage&, const QRectF&) {
            added.push_back(asset->localIdentifier);
        };
    });
    grid.run(2);
    const auto centre = [&](const QString& id) { return grid.controller.view().windowFrame(*grid.cellOf(id))->center(); };
    const auto tap = [&](const QString& id, int finger) {
        grid.pointer(PointerPhase::Pressed, centre(id), finger);
        grid.run(0.05);
        grid.pointer(PointerPhase::Released, centre(id), finger);
        grid.run();
    };
    const QPointF held = centre(u"P297"_s);
    grid.pointer(PointerPhase::Pressed, held);
    grid.run(0.2);
    ASSERT_EQ(grid.drags.size(), 1u);
    // What the tab hands the grid while its lift holds the photo.
    grid.update([](GalleryGridInputs& in) {
        in.canAddToDrag = true;
        in.canScroll = false;
        in.canLift = [] { return false; };
        in.canSelect = [] { return false; };
    });

    tap(u"P296"_s, 1);
    tap(u"P295"_s, 1);
    const double before = grid.offset();
    grid.pointer(PointerPhase::Pressed, QPointF(150, 300), 1);
    for (double y = 300; y <= 420; y += 20) {
        grid.run(0.016);
        grid.pointer(PointerPhase::Moved, QPointF(150, y), 1);
    }
    grid.pointer(PointerPhase::Released, QPointF(150, 420), 1);
    grid.run();
    ASSERT_NEAR(grid.offset(), before - 120, 0.5) << "the other finger scrolled the grid";
    tap(u"P285"_s, 2);
    EXPECT_EQ(added, (std::vector<QString>{u"P296"_s, u"P295"_s, u"P285"_s}));

    grid.pointer(PointerPhase::Released, held);
    ASSERT_EQ(grid.drags.size(), 2u);
    EXPECT_EQ(grid.drags.back().state, GestureState::Ended);
    EXPECT_EQ(grid.drags.back().asset, u"P297"_s);
    EXPECT_TRUE(grid.opened.empty()) << "no tap opened a photo";
}

// On the desktop a Ctrl-click stands in for another finger's tap: it picks its tile (again: puts it back)
// and neither opens nor lifts it, however long it is held; the picked tiles carry the mark, and the next
// held drag takes them in the order they were picked once the lift has begun, each from its own tile,
// or from the held tile when it is out of view. The wheel scrolls the grid under the held drag.
TEST(GalleryGridController, CtrlClicksPickTilesForTheNextHeldDrag) {
    using gestures::PointerPhase;
    Grid grid({.assets = test::library(numbered(300))});
    struct Added {
        QString asset;
        QRectF from;
    };
    std::vector<Added> added;
    grid.update([&](GalleryGridInputs& in) {
        in.addToDrag = [&](const photostore::AssetRef& asset, const QImage&, const QRectF& from) {
            added.push_back({asset->localIdentifier, from});
        };
        // What the tab does as its lift takes the photo up: the grid hears it at once.
        in.drag = [&](const HoldSample& sample, const photostore::AssetRef&, const QImage&, const QRectF&) {
            grid.drags.push_back({sample.state, {}, {}});
            if (sample.state == GestureState::Began) {
                grid.update([](GalleryGridInputs& lifted) {
                    lifted.canAddToDrag = true;
                    lifted.canScroll = false;
                    lifted.canLift = [] { return false; };
                });
            }
        };
    });
    grid.run(2);
    const auto frameOf = [&](const QString& id) { return *grid.controller.view().windowFrame(*grid.cellOf(id)); };
    const auto click = [&](const QString& id, double held) {
        grid.pointer(PointerPhase::Pressed, frameOf(id).center(), -1, Qt::ControlModifier);
        grid.run(held);
        grid.pointer(PointerPhase::Released, frameOf(id).center(), -1, Qt::ControlModifier);
        grid.run();
    };
    click(u"P296"_s, 0.05);
    click(u"P295"_s, 0.05);
    click(u"P295"_s, 0.05);
    click(u"P294"_s, 0.4);
    EXPECT_TRUE(grid.opened.empty()) << "a picking click opens nothing";
    EXPECT_TRUE(grid.drags.empty()) << "nor lifts, however long";
    EXPECT_TRUE(grid.cellOf(u"P296"_s)->pickedMarkShown());
    EXPECT_FALSE(grid.cellOf(u"P295"_s)->pickedMarkShown()) << "clicked again: put back";
    const QRectF picked = frameOf(u"P296"_s);

    // One picked further up is out of view again when the hold starts.
    const double bottom = grid.offset();
    grid.controller.view().setContentOffset(QPointF(0, bottom - 2000));
    grid.run();
    const auto shown = grid.controller.visibleTiles();
    const QString far = shown.at(shown.size() / 2)->asset->localIdentifier;
    click(far, 0.05);
    grid.controller.view().setContentOffset(QPointF(0, bottom));
    grid.run();
    ASSERT_EQ(grid.cellOf(far), nullptr);
    const QRectF held = frameOf(u"P297"_s);
    grid.pointer(PointerPhase::Pressed, held.center());
    grid.run(0.2);
    ASSERT_EQ(grid.drags.size(), 1u);
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0].asset, u"P296"_s);
    EXPECT_EQ(added[0].from, picked);
    EXPECT_EQ(added[1].asset, u"P294"_s);
    EXPECT_EQ(added[2].asset, far);
    EXPECT_EQ(added[2].from, held) << "out of view: from the held tile";
    EXPECT_FALSE(grid.cellOf(u"P296"_s)->pickedMarkShown()) << "the drag took the picks";

    const double before = grid.offset();
    grid.controller.view().scrollBy(-300);
    grid.run(1);
    EXPECT_NEAR(grid.offset(), before - 300, 0.5) << "the wheel scrolls under the held drag";
    grid.pointer(PointerPhase::Released, held.center());
    grid.update([](GalleryGridInputs& in) {
        in.canAddToDrag = false;
        in.canScroll = false;
    });
    grid.controller.view().scrollBy(300);
    grid.run(1);
    EXPECT_NEAR(grid.offset(), before - 300, 0.5) << "but not while the grid holds still";
    EXPECT_EQ(added.size(), 3u) << "the next hold has none to take";
}

// A stack holds the held photo and 23 more: once 23 are picked, a Ctrl-click on another leaves it
// unmarked, where its mark promised a photo the next stack would not take; one put back makes room.
TEST(GalleryGridController, NoMorePhotosArePickedThanAStackCanAdd) {
    using gestures::PointerPhase;
    Grid grid({.assets = test::library(numbered(300))});
    grid.run(2);
    const auto click = [&](GalleryCell& cell) {
        const QPointF at = grid.controller.view().windowFrame(cell)->center();
        grid.pointer(PointerPhase::Pressed, at, -1, Qt::ControlModifier);
        grid.pointer(PointerPhase::Released, at, -1, Qt::ControlModifier);
        grid.run();
    };
    const std::size_t room = lift::Lift::kMaxPhotos - 1;
    std::vector<QString> picked;
    // The picks take two screens: the newest one, then one further up.
    for (int screen = 0; screen < 2 && picked.size() < room; ++screen) {
        if (screen > 0) {
            grid.controller.view().setContentOffset(QPointF(0, grid.offset() - 2000));
            grid.run();
        }
        for (GalleryCell* cell : grid.controller.visibleTiles()) {
            if (picked.size() < room && !cell->pickedMarkShown()) {
                picked.push_back(cell->asset->localIdentifier);
                click(*cell);
            }
        }
    }
    ASSERT_EQ(picked.size(), room);
    const auto unpicked = [&] {
        for (GalleryCell* cell : grid.controller.visibleTiles()) {
            if (!cell->pickedMarkShown()) {
                return cell;
            }
        }
        return static_cast<GalleryCell*>(nullptr);
    };
    GalleryCell* another = unpicked();
    ASSERT_NE(another, nullptr);
    click(*another);
    EXPECT_FALSE(another->pickedMarkShown()) << "no room for it in a stack";

    GalleryCell* shownPick = grid.cellOf(picked.back());
    ASSERT_NE(shownPick, nullptr);
    click(*shownPick);
    click(*another);
    EXPECT_TRUE(another->pickedMarkShown()) << "one put back made room";
}

TEST(GalleryGridController, AScrubRunsThroughTheWholeLibrary) {
    Grid grid({.assets = test::library(numbered(3000))});
    grid.run(2);
    const double top = 47 + 4, bottom = 844 - 96 - 4;
    EXPECT_TRUE(grid.controller.scrubMayStart(QPointF(380, grid.offset() + 400)));
    EXPECT_FALSE(grid.controller.scrubMayStart(QPointF(300, grid.offset() + 400)));
    grid.controller.scrub(GestureState::Began, 400);
    EXPECT_TRUE(grid.controller.scrollHandleFrame().has_value());
    grid.controller.scrub(GestureState::Changed, top);
    EXPECT_DOUBLE_EQ(grid.offset(), -47);
    grid.controller.scrub(GestureState::Changed, bottom);
    EXPECT_DOUBLE_EQ(grid.offset(), grid.controller.bottomOffset());
    // Thumbnails asked during the scrub are not visible requests; its end asks for the visible tiles.
    grid.thumbnails.visibleLoads.clear();
    grid.controller.scrub(GestureState::Changed, (top + bottom) / 2);
    grid.run();
    EXPECT_TRUE(grid.thumbnails.visibleLoads.isEmpty());
    EXPECT_FALSE(grid.thumbnails.asksVisible(*grid.controller.visibleTiles().front()->asset));
    grid.controller.scrub(GestureState::Ended, (top + bottom) / 2);
    EXPECT_EQ(grid.thumbnails.visibleLoads.size(), qsizetype(grid.controller.visibleTiles().size()));
    EXPECT_FALSE(grid.controller.scrollHandleFrame().has_value());
    // Content that fits the screen below no top inset has nothing to scrub.
    Grid small({.assets = test::library(numbered(9))});
    small.update([](GalleryGridInputs& in) { in.topInset = 0; });
    small.run();
    EXPECT_FALSE(small.controller.scrubMayStart(QPointF(380, 400)));
}

TEST(GalleryGridController, ScrollToTopAndTheWarmUp) {
    Grid grid({.assets = test::library(numbered(3000))});
    grid.run(2);
    ASSERT_EQ(grid.thumbnails.warmed.size(), 1u);
    // Less than half a page of rows does not warm again; more does.
    grid.controller.view().setContentOffset(QPointF(0, grid.offset() - 2 * 129));
    grid.run();
    EXPECT_EQ(grid.thumbnails.warmed.size(), 1u);
    grid.controller.view().setContentOffset(QPointF(0, grid.offset() - 2 * 129));
    grid.run();
    EXPECT_EQ(grid.thumbnails.warmed.size(), 2u);

    grid.controller.scrub(GestureState::Began, 400);
    EXPECT_FALSE(grid.controller.view().scrollToTop()) << "not while scrubbing";
    grid.controller.scrub(GestureState::Ended, 400);
    grid.update([](GalleryGridInputs& in) { in.canScroll = false; });
    EXPECT_FALSE(grid.controller.view().scrollToTop()) << "not while scrolling is off";
    grid.update([](GalleryGridInputs& in) { in.canScroll = true; });
    grid.thumbnails.prefetches.clear();
    EXPECT_TRUE(grid.controller.view().scrollToTop());
    EXPECT_FALSE(grid.controller.followsNewest());
    grid.scheduler.runDue();
    EXPECT_EQ(grid.thumbnails.prefetches.mid(0, 24), numbered(24));
}

TEST(GalleryGridController, InsetsChangeKeepsTheNewestRowInViewWhileFollowing) {
    Grid grid({.assets = test::library(numbered(300))});
    grid.run(2);
    grid.update([](GalleryGridInputs& in) { in.bottomInset = 150; });
    grid.run();
    EXPECT_DOUBLE_EQ(grid.offset(), grid.controller.bottomOffset());
    // Dragged up by the user, the grid keeps its offset.
    grid.dragAtRest(300, 700, 10);
    ASSERT_FALSE(grid.controller.followsNewest());
    const double offset = grid.offset();
    grid.update([](GalleryGridInputs& in) { in.bottomInset = 96; });
    grid.run();
    EXPECT_DOUBLE_EQ(grid.offset(), offset);
}

// Asked for the newest row while an animated scroll there still runs (the tab chosen again, then the
// refresh done): the grid goes on following the newest row, so a photo removed later leaves none empty
// below it.
TEST(GalleryGridController, AskedForTheNewestRowTwiceItKeepsFollowingIt) {
    Grid grid({.assets = test::library(numbered(300))});
    grid.run(2);
    ASSERT_TRUE(grid.controller.view().scrollToTop());
    grid.run(2);
    ASSERT_FALSE(grid.controller.followsNewest());
    grid.tiles.scrollToNewest(true);
    grid.scheduler.advance(0.05);
    grid.tiles.scrollToNewest(false);
    EXPECT_TRUE(grid.controller.followsNewest());
    grid.update([](GalleryGridInputs& in) { in.assets = test::library(numbered(299)); });
    grid.run(2);
    EXPECT_DOUBLE_EQ(grid.offset(), grid.controller.bottomOffset());
}

// A nudge of a few points past the drag's hysteresis leaves the grid within the follow slack of its
// newest row: it still follows, so new photos and a new inset bring the newest row back into view.
TEST(GalleryGridController, ANudgeOfAFewPointsStillFollowsTheNewestRow) {
    struct Case {
        const char* name;
        std::function<void(GalleryGridInputs&)> change;
    };
    const Case cases[] = {
        {"new photos", [](GalleryGridInputs& in) { in.assets = test::library(numbered(303)); }},
        {"a new inset", [](GalleryGridInputs& in) { in.bottomInset = 150; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid({.assets = test::library(numbered(300))});
        grid.run(2);
        const double bottom = grid.controller.bottomOffset();
        grid.dragAtRest(300, 316, 2);
        ASSERT_NEAR(grid.offset(), bottom - 6, 0.5) << "the content followed the finger past the hysteresis";
        grid.update(c.change);
        grid.run(1);
        EXPECT_DOUBLE_EQ(grid.offset(), grid.controller.bottomOffset());
    }
}

TEST(GalleryGridController, StackScrollStaysWithinTheContent) {
    Grid grid({.assets = test::library(numbered(300)), .canAddToDrag = true});
    grid.run(2);
    grid.controller.scrollWhileDragging(GestureState::Began, 0);
    grid.controller.scrollWhileDragging(GestureState::Changed, -500);
    EXPECT_DOUBLE_EQ(grid.offset(), grid.controller.bottomOffset());
    grid.controller.scrollWhileDragging(GestureState::Changed, 1e6);
    EXPECT_DOUBLE_EQ(grid.offset(), -47);
}

// A library of a few photos fills less than a screen: a drag down or up stretches the grid and, let go
// slowly or flung, it springs back to where it rested, its newest row above the tab bar.
TEST(GalleryGridController, ANearlyEmptyGridSpringsBackAfterAnyDrag) {
    using gestures::PointerPhase;
    for (const double step : {20.0, -20.0, 60.0}) {
        SCOPED_TRACE(step);
        Grid grid({.assets = test::library(numbered(4))});
        grid.run();
        const double rest = grid.offset();
        grid.pointer(PointerPhase::Pressed, QPointF(200, 500));
        for (int moved = 1; moved <= 10; ++moved) {
            grid.scheduler.advance(step == 60.0 ? 0.005 : 0.05);
            grid.pointer(PointerPhase::Moved, QPointF(200, 500 + moved * step));
        }
        EXPECT_NE(grid.offset(), rest) << "the drag stretches the grid";
        grid.pointer(PointerPhase::Released, QPointF(200, 500 + 10 * step));
        for (int frame = 0; frame < 180; ++frame) {
            grid.run(1.0 / 60);
        }
        EXPECT_NEAR(grid.offset(), rest, 0.5);
        EXPECT_FALSE(grid.controller.view().isDecelerating());
    }
}

TEST(GalleryGridController, TileLocationsAnswerForTilesMostlyInView) {
    Grid grid({.assets = test::library(numbered(9))});
    grid.run();
    const QRectF frame = *grid.tiles.frame(u"P8"_s, QRectF(0, 0, 390, 844));
    EXPECT_EQ(frame.size(), QSizeF(126, 126));
    const QRectF exactly(0, frame.top(), 390, 0.55 * frame.height());
    EXPECT_EQ(grid.tiles.frame(u"P8"_s, exactly), frame);
    const QRectF less(0, frame.top(), 390, 0.54 * frame.height());
    EXPECT_EQ(grid.tiles.frame(u"P8"_s, less), std::nullopt);
    EXPECT_EQ(grid.tiles.frame(u"P8"_s, less.translated(0, 0.46 * frame.height())), std::nullopt);
    EXPECT_EQ(grid.tiles.frame(u"NONE"_s, QRectF(0, 0, 390, 844)), std::nullopt);
    // A picture fills an empty tile only.
    const QImage first = test::picture(Qt::green), second = test::picture(Qt::blue);
    grid.tiles.fillImage(first, u"P8"_s);
    grid.tiles.fillImage(second, u"P8"_s);
    EXPECT_EQ(grid.tiles.image(u"P8"_s).cacheKey(), first.cacheKey());
    // Without a controller the locations answer nothing.
    TileLocations alone;
    EXPECT_EQ(alone.frame(u"P8"_s, QRectF(0, 0, 390, 844)), std::nullopt);
    alone.scrollToNewest(true);
}

} // namespace
} // namespace tavrin::gallery
