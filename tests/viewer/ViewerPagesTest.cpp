/*
 * Checks what the viewer shows on its pages: which photo stands at each index of the list, how a
 * page's canvas zooms, dissolves and rounds its corners, and how a video page's player follows its
 * file. Page lookups read the state that opening the viewer leaves in the presentation. The
 * canvases run on the fixture's scheduler, so time passes only where a test advances it and an
 * animation can be inspected midway. The video tests answer file requests by number, which lets an
 * answer arrive late or fail.
 */
#include "ViewerFixture.h"

namespace tavrin::viewer::testing {
namespace {

class ViewerPagesTest : public ViewerFixture {};

TEST_F(ViewerPagesTest, PagesStopAtTheEndsOfTheListAndOnlyTheFirstCarriesItsOpening) {
    open(1);
    const Viewer& viewer = *presentation->viewer();
    const auto first = pageAt(viewer, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->asset->localIdentifier, QStringLiteral("P1"));
    EXPECT_FALSE(first->placeholder.isNull());
    EXPECT_TRUE(first->opening);
    const auto next = pageAfter(viewer, 1);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->asset->localIdentifier, QStringLiteral("P2"));
    EXPECT_TRUE(next->placeholder.isNull());
    EXPECT_FALSE(next->opening);
    EXPECT_EQ(pageBefore(viewer, 1)->asset->localIdentifier, QStringLiteral("P0"));
    EXPECT_FALSE(pageBefore(viewer, 0));
    // The fixture's list ends at index 29, so the page after it is empty rather than wrapping
    // round to the start.
    EXPECT_FALSE(pageAfter(viewer, 29));
    // Coming back to the first page gets its placeholder and opening again.
    EXPECT_EQ(pageBefore(viewer, 2)->opening, first->opening);
}

TEST_F(ViewerPagesTest, AListThatShrankWhileTheViewerWasOpenHasNoPagesPastItsEnd) {
    open(1, false);
    // A copy, so the list can be replaced below without touching the viewer the presentation
    // holds.
    Viewer viewer = *presentation->viewer();
    std::vector<photostore::AssetRef> few{assets[0], assets[1], assets[2]};
    viewer.assets = photos::PhotoAssets::ordered(
        std::make_shared<const photostore::FetchResult>(photostore::FetchOptions{}, std::move(few), 2));
    EXPECT_FALSE(pageAt(viewer, 20));
    // Both the index asked about and its neighbour lie past the three photos left, so a check
    // against the old length would read outside the list.
    EXPECT_FALSE(pageAfter(viewer, 20));
    EXPECT_FALSE(pageBefore(viewer, 20));
    EXPECT_FALSE(pageAfter(viewer, 2));
    // Index 3 is itself past the end, but the page before it is index 2, the last photo. The
    // neighbour's index decides, not the starting one, so a viewer stranded past the end can still
    // page back.
    EXPECT_EQ(pageBefore(viewer, 3)->asset->localIdentifier, QStringLiteral("P2"));
    // The first page's photo stays, whatever the list holds now.
    EXPECT_EQ(pageAt(viewer, 1)->asset->localIdentifier, QStringLiteral("P1"));
}

TEST_F(ViewerPagesTest, APageThatGoesLeavesThePageTable) {
    open(1, false);
    showPage(1);
    EXPECT_EQ(presentation->viewer()->pages->canvas(QStringLiteral("P1")), canvas.get());
    // The page table must not keep a canvas alive or hand out a pointer to one that is gone: the
    // lookup below gives null.
    canvas.reset();
    EXPECT_EQ(presentation->viewer()->pages->canvas(QStringLiteral("P1")), nullptr);
}

class ZoomCanvasTest : public ViewerFixture {
protected:
    // The callbacks copy the two pointers, so they stay valid after this returns, but the counters
    // themselves must outlive the opening.
    std::shared_ptr<ViewerOpening> opening(int* starts, int* finishes) {
        auto made = std::make_shared<ViewerOpening>();
        made->source = QRectF(100, 300, 100, 100);
        made->image = lift::testing::picture(100, 100);
        made->duration = 0.21;
        made->start = [starts] { ++*starts; };
        made->finish = [finishes] { ++*finishes; };
        return made;
    }
    // In the same coordinates as the opening's source. Its 4:3 shape matches the 400 x 300
    // picture, which therefore fills the canvas with no bands.
    const QRectF rect{0, 250, 400, 300};
};

TEST_F(ZoomCanvasTest, AnOpeningWaitsForAWindowAndALaidOutPageThenZoomsOnce) {
    int starts = 0;
    int finishes = 0;
    const auto zoom = opening(&starts, &finishes);
    ZoomCanvas page(scheduler, frames);
    page.configure({}, QRectF(), 0, zoom); // not laid out yet
    EXPECT_FALSE(zoom->started);
    page.configure({}, rect, 0, zoom);
    scheduler.advance(1);
    EXPECT_FALSE(zoom->started); // no window yet
    // The crop is relative to the canvas: the source at (100, 300) less the page's origin (0, 250)
    // gives (100, 50).
    EXPECT_EQ(page.cropRect(), QRectF(100, 50, 100, 100)); // on the tile
    EXPECT_EQ(page.image().cacheKey(), zoom->image.cacheKey());

    page.setInWindow(true);
    EXPECT_TRUE(zoom->started);
    EXPECT_TRUE(page.zooming());
    // The opening is marked as started within the call above, while its start callback is counted
    // only after the scheduler has run what is due.
    scheduler.runDue();
    EXPECT_EQ(starts, 1);
    // The full picture that comes during the zoom waits for its end.
    const QImage full = lift::testing::picture(400, 300);
    // Configuring again with the same opening must neither restart the running zoom nor replace
    // its picture.
    page.configure(full, rect, 0, zoom);
    scheduler.advance(0.1);
    const QRectF midway = page.cropRect();
    EXPECT_GT(midway.width(), 100);
    EXPECT_LT(midway.width(), 400);
    EXPECT_EQ(page.image().cacheKey(), zoom->image.cacheKey());
    // 0.1 + 0.12 = 0.22 s, just past the zoom's 0.21 s, so the dissolve to the full picture has
    // begun but not ended.
    scheduler.advance(0.12);
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(page.zooming());
    EXPECT_EQ(page.cropRect(), QRectF(0, 0, 400, 300));
    EXPECT_EQ(page.photoRect(), QRectF(0, 0, 400, 300));
    EXPECT_EQ(page.image().cacheKey(), full.cacheKey());
    EXPECT_EQ(page.previousImage().cacheKey(), zoom->image.cacheKey()); // dissolving from the tile
    EXPECT_LT(page.dissolve(), 1);
    scheduler.advance(0.16);
    EXPECT_EQ(page.dissolve(), 1);

    // Another page with the same opening never zooms again.
    ZoomCanvas again(scheduler, frames);
    // The started flag lives in the shared opening, not in the canvas, so a new canvas finds it
    // used and goes straight to its full size.
    again.configure({}, rect, 0, zoom);
    again.setInWindow(true);
    scheduler.advance(1);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(again.cropRect(), QRectF(0, 0, 400, 300));
}

TEST_F(ZoomCanvasTest, PicturesSwapAtOnceFromNothingToNothingOrTheSamePicture) {
    ZoomCanvas page(scheduler, frames);
    page.setInWindow(true);
    const QImage first = lift::testing::picture(40, 30);
    page.configure(first, rect, 0, nullptr);
    EXPECT_EQ(page.dissolve(), 1); // from nothing: at once
    EXPECT_TRUE(page.previousImage().isNull());
    page.configure(first, rect, 0, nullptr);
    EXPECT_EQ(page.dissolve(), 1); // the same picture: nothing happens
    page.configure({}, rect, 0, nullptr);
    EXPECT_TRUE(page.image().isNull()); // to nothing: at once
    EXPECT_EQ(page.dissolve(), 1);
}

TEST_F(ZoomCanvasTest, CornersChangeOverAnEighthOfASecondOnlyWhenTheyChange) {
    ZoomCanvas page(scheduler, frames);
    page.configure({}, rect, 20, nullptr);
    // An eighth of a second is 0.125 s: 0.06 s falls midway, and 0.06 + 0.07 = 0.13 s is past the
    // end.
    scheduler.advance(0.06);
    EXPECT_GT(page.cornerRadius(), 0);
    EXPECT_LT(page.cornerRadius(), 20);
    scheduler.advance(0.07);
    EXPECT_EQ(page.cornerRadius(), 20);
    // The same radius again must not start over from square corners, which would read below 20
    // here.
    page.configure({}, rect, 20, nullptr);
    EXPECT_EQ(page.cornerRadius(), 20);
}

TEST_F(ViewerPagesTest, TheVideoPlaysOnceItsFileComesAndStopsWhenThePlayerGoes) {
    // Declared before the player, so it is destroyed after the player whose file source was given
    // it.
    FakeVideoItems items;
    preview::VideoPlayer player(std::make_unique<AssetVideoFile>(items, asset(3)));
    player.appear();
    EXPECT_FALSE(player.hasPlayer());
    EXPECT_FALSE(player.failed());
    items.answer(1, QUrl::fromLocalFile(QStringLiteral("/tmp/P3.mov")));
    EXPECT_TRUE(player.hasPlayer());
    EXPECT_TRUE(player.playing());
    player.disappear();
    EXPECT_FALSE(player.playing());
    // Leaving cancels the request even though it has already been answered.
    EXPECT_EQ(items.cancelled, std::vector<int>{1});
}

TEST_F(ViewerPagesTest, AnAnswerForAnEarlierShowingIsDroppedAndAFailureGivesWayToAPlayer) {
    FakeVideoItems items;
    preview::VideoPlayer player(std::make_unique<AssetVideoFile>(items, asset(3)));
    player.appear();
    player.disappear(); // closed while it downloads
    player.appear();
    // This showing waits on request 2. The late answer to request 1 carries a usable file and is
    // still dropped, so success alone does not admit an answer.
    items.answer(1, QUrl::fromLocalFile(QStringLiteral("/tmp/old.mov")));
    EXPECT_FALSE(player.hasPlayer());
    items.answer(2, std::nullopt);
    EXPECT_TRUE(player.failed());
    EXPECT_EQ(preview::VideoPlayer::failureText(), QStringLiteral("Couldn’t load this video."));
    player.disappear();
    // Showing the video again makes request 3, so a failure is not final, but its message stays
    // until that request is answered.
    player.appear();
    EXPECT_TRUE(player.failed()); // until the new answer
    items.answer(3, QUrl::fromLocalFile(QStringLiteral("/tmp/P3.mov")));
    EXPECT_FALSE(player.failed());
    EXPECT_TRUE(player.playing());
    // A file the player cannot play fails the same way, never waits.
    player.playbackFailed();
    EXPECT_TRUE(player.failed());
    EXPECT_FALSE(player.playing());
}

} // namespace
} // namespace tavrin::viewer::testing
