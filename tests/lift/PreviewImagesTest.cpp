/*
 * Checks how pictures for a drag's live preview are chosen, fetched, encoded and handed to the
 * link. The library and the encoder only record requests, and a test answers them by hand, which
 * lets it end or replace the drag between request and answer. The first suite calls PreviewImages
 * directly with a preview already on the link; the second goes through the controller to see which
 * pictures a growing stack asks for.
 */
#include "LiftFixture.h"
#include "lift/PreviewImages.h"

namespace tavrin::lift::testing {
namespace {

class LivePreviewImages : public LiftFixture {
protected:
    // The body runs after the members are initialised, so drag already has its id here although it
    // is declared last. The link then holds a preview with that id, which results are matched
    // against.
    LivePreviewImages() { macLink.preview = link::TavrinFilePreview{drag, {0.5, 0.5, 100, 1, 0}, {}, {}, {}, {}}; }

    PreviewImages images{library, encoder, QStringLiteral("CUBE"), picture(50, 50, true)};
    QUuid drag = QUuid::createUuid();
};

TEST_F(LivePreviewImages, APictureLargeEnoughIsEncodedAtOnceASmallerOneIsFetchedAtTheLimit) {
    struct Case {
        int side; // of the picture at hand, 0 for none
        bool highResolution;
        bool fetched;
        int limit;
    };
    // The limit is 640 with high resolution and 320 without. A 400 picture is therefore too small
    // in the first case and large enough in the second.
    const Case cases[] = {{660, true, false, 640}, {660, false, false, 320}, {400, true, true, 640},
                          {400, false, false, 320}, {0, true, true, 640}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.side << (c.highResolution ? " high" : ""));
        // The cases share one library and encoder, so requests left from the previous case would
        // spoil the counts.
        library.imageRequests.clear();
        encoder.pending.clear();
        macLink.highResolution = c.highResolution;
        // The height is half the width: 660 x 330 is still encoded at once for 640, so the longer
        // side decides.
        const QImage atHand = c.side > 0 ? picture(c.side, c.side / 2) : QImage();
        images.preparePreview(asset(0), atHand, drag, macLink, std::nullopt);
        ASSERT_EQ(library.imageRequests.size(), c.fetched ? 1u : 0u);
        if (c.fetched) {
            EXPECT_EQ(library.imageRequests[0].pixelLimit, c.limit);
            // The encode is queued only when the library answers; until then a fetched case has
            // nothing pending.
            library.imageRequests[0].done(picture(c.limit, c.limit));
        }
        ASSERT_EQ(encoder.pending.size(), 1u);
        EXPECT_EQ(encoder.pending[0].pixelLimit, c.limit);
        EXPECT_FALSE(encoder.pending[0].preserveAlpha);
    }
}

TEST_F(LivePreviewImages, AResultForADragThatEndedMeanwhileIsNotSent) {
    // The encode is in flight when the drag ends.
    images.preparePreview(asset(0), picture(700, 700), drag, macLink, std::nullopt);
    ASSERT_EQ(encoder.pending.size(), 1u);
    macLink.clearFilePreview(true);
    encoder.finishAll();
    EXPECT_EQ(std::count(macLink.calls.begin(), macLink.calls.end(), "image jpeg 640"), 0);

    // A fetch that answers after another drag took the link's preview is not encoded either.
    images.preparePreview(asset(0), {}, drag, macLink, std::nullopt);
    macLink.preview = link::TavrinFilePreview{};
    // A preview is present but belongs to another drag, so checking that one exists is not enough:
    // its id has to match.
    macLink.preview->id = QUuid::createUuid();
    library.imageRequests.back().done(picture(640, 640));
    EXPECT_TRUE(encoder.pending.empty());
}

TEST_F(LivePreviewImages, TheFirstPictureStaysAndALeadItemGetsTheMainPictureToo) {
    // The item has the drag's own id, which makes it the lead item, and it starts without a
    // picture.
    macLink.preview->items = {{drag, QStringLiteral("P0.JPG"), true, {}}};
    images.preparePreview(asset(0), picture(700, 700), drag, macLink, std::nullopt);
    images.preparePreview(asset(0), picture(700, 700), drag, macLink, std::nullopt);
    encoder.pending[1].pixelLimit = 320; // a later, different picture
    encoder.finishAll();
    // The bytes carry the pixel limit of their encode, so 640 shows that the first result was kept
    // and the second, at 320, did not replace it.
    EXPECT_EQ(macLink.preview->image, QByteArray("jpeg 640"));
    EXPECT_EQ(macLink.preview->items[0].image, QByteArray("jpeg 640"));
}

TEST_F(LivePreviewImages, APngKeepsItsTransparencyOrIsDecodedFromItsData) {
    const auto png = library.add(QStringLiteral("PNG"), true);
    // A transparent picture at hand is encoded as PNG at once.
    images.preparePreview(png, picture(100, 100, true), drag, macLink, std::nullopt);
    ASSERT_EQ(encoder.pending.size(), 1u);
    EXPECT_TRUE(encoder.pending[0].preserveAlpha);
    encoder.pending.clear();

    struct Case {
        photos::PngPhotoPreview::Outcome outcome;
        std::optional<bool> preserveAlpha; // none: nothing encoded
    };
    // Decoded data keeps its alpha. For the other two outcomes the opaque picture at hand is used
    // instead, and alpha is not preserved.
    const Case cases[] = {
        {photos::PngPhotoPreview::Image{picture(10, 10, true)}, true},
        {photos::PngPhotoPreview::Unsupported{}, false}, // the opaque picture as JPEG
        {photos::PngPhotoPreview::Unavailable{}, false},
    };
    for (const auto& c : cases) {
        library.pngRequests.clear();
        encoder.pending.clear();
        // An opaque picture at hand may have lost the transparency of a PNG, so the photo's own
        // data is asked for first.
        images.preparePreview(png, picture(100, 100), drag, macLink, std::nullopt);
        ASSERT_EQ(library.pngRequests.size(), 1u);
        library.pngRequests[0].done(c.outcome);
        ASSERT_EQ(encoder.pending.size(), 1u);
        EXPECT_EQ(encoder.pending[0].preserveAlpha, *c.preserveAlpha);
    }
    // Without a picture at hand a failed decode sends nothing.
    encoder.pending.clear();
    library.pngRequests.clear();
    images.preparePreview(png, {}, drag, macLink, std::nullopt);
    library.pngRequests[0].done(photos::PngPhotoPreview::Unsupported{});
    EXPECT_TRUE(encoder.pending.empty());
}

TEST_F(LivePreviewImages, TheCubeWithoutTransparencyIsShownWithItsArtwork) {
    const auto cube = library.add(QStringLiteral("CUBE"));
    // The 50 x 50 result is the artwork given to the fixture's images. It replaces only an opaque
    // picture of the cube: a transparent one, or another photo's opaque one, is returned as it is.
    EXPECT_EQ(images.previewBitmap(*cube, picture(640, 640)).size(), QSize(50, 50));
    EXPECT_EQ(images.previewBitmap(*cube, picture(64, 64, true)).size(), QSize(64, 64));
    EXPECT_EQ(images.previewBitmap(*asset(0), picture(64, 64)).size(), QSize(64, 64));
    library.thumbnails.insert(QStringLiteral("P0"), picture(30, 30));
    // With no picture at hand, the library's thumbnail is used.
    EXPECT_EQ(images.previewBitmap(*asset(0), {}).size(), QSize(30, 30));
}

class StackPreview : public LiftFixture {};

TEST_F(StackPreview, EachNewPhotoIsListedOnceWithAPictureAskedForItAlone) {
    hold(0, {200, 350}, picture(700, 700));
    settle();
    moveTo(0, {40, 350});
    ASSERT_TRUE(macLink.preview);
    EXPECT_TRUE(macLink.preview->items.empty()); // a single photo lists nothing
    controller->addToStack(asset(1), picture(700, 700), tile(1));
    // The second photo brings in two entries, because the lead is listed only once the drag is a
    // stack.
    ASSERT_EQ(macLink.preview->items.size(), 2u);
    encoder.finishAll();
    // Taken after the encodes finish, so the comparison below also covers the pictures: adding a
    // third photo must leave the first two entries untouched.
    const auto before = macLink.preview->items;
    controller->addToStack(asset(2), {}, tile(2)); // no picture at hand: fetched
    ASSERT_EQ(macLink.preview->items.size(), 3u);
    EXPECT_EQ(macLink.preview->items[0], before[0]);
    EXPECT_EQ(macLink.preview->items[1], before[1]);
    EXPECT_EQ(library.imageRequests.size(), 1u);
    EXPECT_EQ(library.imageRequests[0].asset, QStringLiteral("P2"));
    // Moves of a complete stack ask for nothing more.
    moveTo(0, {30, 350});
    EXPECT_EQ(library.imageRequests.size(), 1u);
    EXPECT_TRUE(encoder.pending.empty());
}

TEST_F(StackPreview, APeerWithoutBatchesGetsNoListAndNoCompanionPictures) {
    // Set before the drag begins, so the peer lacks batches from the first preview onwards.
    macLink.batches = false;
    hold(0, {200, 350}, picture(700, 700));
    settle();
    controller->addToStack(asset(1), picture(700, 700), tile(1));
    moveTo(0, {40, 350});
    EXPECT_TRUE(macLink.preview->items.empty());
    EXPECT_EQ(encoder.pending.size(), 1u); // the lead's picture only
}

} // namespace
} // namespace tavrin::lift::testing
