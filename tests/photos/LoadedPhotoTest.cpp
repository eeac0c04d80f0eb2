/*
 * Drives a LoadedPhoto with a test library and a separate decoder executor, and checks which
 * picture it ends up showing. The fixture records the colour of each image announced. A test sets
 * an asset, calls appear(), then either runs the event loop until an image arrives or calls
 * settle() to show that none is coming. PNG decoding is also checked directly through
 * PngPhotoPreview::decode, where the size limits are easiest to reach.
 */
#include "photos/LoadedPhoto.h"

#include "PhotosTestSupport.h"
#include "photos/PhotoAssets.h"
#include "platform/images/ImageBytes.h"
#include "platform/runtime/MainThread.h"
#include "support/MediaFixtures.h"
#include "support/ShotProbes.h"

namespace tavrin::photos::test {
namespace {

using photostore::AccessLevel;
using photostore::AssetRef;
using photostore::AuthorizationStatus;
using photostore::PhotoError;
using tavrin::test::runEventLoopUntil;

TEST(LoadedPhotoSizeTest, RequestsScreenPixelsUpTo3072) {
    struct Case {
        QSizeF points;
        double scale;
        QSize pixels;
    };
    // At scale 3, 2000 x 1000 points would be 6000 x 3000 pixels. The longer side is held to 3072,
    // a factor of 0.512, so the other becomes 1536 and the shape is kept. 100.5 points at scale 2
    // give 201 pixels.
    const Case cases[] = {
        {{300, 200}, 3, {900, 600}},
        {{2000, 1000}, 3, {3072, 1536}},
        {{100.5, 10}, 2, {201, 20}},
        {{0, 0}, 3, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadedPhoto::requestSize(c.points, c.scale), c.pixels);
    }
}

class LoadedPhotoTest : public ::testing::Test {
protected:
    LoadedPhotoTest() {
        library.setStatus(AccessLevel::ReadWrite, AuthorizationStatus::Authorized);
        // Scale 2 and 40 x 30 points make a request of 80 x 60 pixels, the size settle() asks for
        // and the tests expect back.
        photo.setDisplayScale(2);
        photo.setSize({40, 30});
        photo.setPlaceholder(placeholder);
        QObject::connect(&photo, &LoadedPhoto::imageChanged, [this] {
            // The signal also matters when there is no image, so only changes that bring one are
            // recorded.
            if (photo.image()) {
                shown.push_back(photo.image()->pixelColor(2, 2));
            }
        });
    }

    AssetRef add(const QByteArray& data, photostore::ResourceCreationOptions options = {}) {
        return library.add(data, std::move(options));
    }

    // Every answer the store owes for `asset` has arrived once one more request for it is answered:
    // the store answers image requests in order.
    void settle(const AssetRef& asset) {
        waitFor<QImage>([&](auto done) {
            library.app->requestImage(asset, QSize(80, 60), photostore::ContentMode::AspectFit,
                                      [done](QImage image, auto) { done(image); });
        });
    }

    static QByteArray jpeg(QColor colour) {
        return photostore::test::image("jpeg", QSize(200, 150), colour, colour);
    }

    Library library;
    SerialExecutor decoder{"test-decoder"};
    QImage placeholder = QImage(4, 4, QImage::Format_RGB32);
    // Declared after the library and the decoder it is given, so it is destroyed before them.
    LoadedPhoto photo{*library.app, decoder};
    std::vector<QColor> shown;
};

// JPEG is lossy, so a decoded pixel only comes close to the colour that went in.
bool isNear(QColor a, QColor b) { return tavrin::test::sameColourWithin(a, b, 39); }

TEST_F(LoadedPhotoTest, LateAnswersForAnEarlierAssetAreDropped) {
    const AssetRef red = add(jpeg(Qt::red));
    const AssetRef blue = add(jpeg(Qt::blue));
    photo.setAsset(red);
    photo.appear();
    // The event loop has not run since appear(), so an answer for red can only be delivered once
    // blue is the current asset.
    photo.setAsset(blue);
    EXPECT_EQ(photo.shownImage(), placeholder);
    ASSERT_TRUE(runEventLoopUntil([&] { return photo.image().has_value(); }));
    // Without this wait a late red answer could still arrive after the count below was checked.
    settle(red);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(isNear(shown[0], Qt::blue));
    // The 200 x 150 original is fitted into 80 x 60, a factor of 0.4 on both sides.
    EXPECT_EQ(photo.image()->size(), QSize(80, 60));
}

TEST_F(LoadedPhotoTest, NoImageAfterDisappearingNorForSdrWhenOnlyHdr) {
    const AssetRef red = add(jpeg(Qt::red));
    photo.setAsset(red);
    photo.appear();
    photo.disappear();
    settle(red);
    EXPECT_TRUE(shown.empty());

    // The same asset appears again, now with only HDR accepted: the plain JPEG must leave the
    // placeholder in place.
    photo.setOnlyHdr(true);
    photo.appear();
    settle(red);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(photo.shownImage(), placeholder);
}

TEST_F(LoadedPhotoTest, WaitsForASizeBeforeLoading) {
    const AssetRef red = add(jpeg(Qt::red));
    photo.setSize({0, 0});
    photo.setAsset(red);
    photo.appear();
    settle(red);
    EXPECT_TRUE(shown.empty());
    // Giving the size is enough to start the load; appear() is not called a second time.
    photo.setSize({40, 30});
    EXPECT_TRUE(runEventLoopUntil([&] { return photo.image().has_value(); }));
}

TEST_F(LoadedPhotoTest, PngKeepsItsTransparencyAndOtherDataFallsBack) {
    QImage clear(64, 48, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const AssetRef png = add(images::encodedImage(clear, "PNG"));
    ASSERT_TRUE(isPng(*png));
    photo.setAsset(png);
    photo.appear();
    ASSERT_TRUE(runEventLoopUntil([&] { return photo.image().has_value(); }));
    EXPECT_EQ(photo.image()->pixelColor(2, 2).alpha(), 0);
    EXPECT_EQ(photo.image()->size(), QSize(64, 48)) << "within the 80-pixel limit, not enlarged";

    // Recorded as a PNG, but its bytes are a JPEG: the ordinary image request shows it.
    const AssetRef disguised = add(jpeg(Qt::red), {.contentType = QStringLiteral("public.png")});
    ASSERT_TRUE(isPng(*disguised));
    photo.setAsset(disguised);
    // This wait relies on setAsset having dropped the PNG's image. If it were kept, has_value()
    // would be true at once and the next check would read the transparent pixel.
    ASSERT_TRUE(runEventLoopUntil([&] { return photo.image().has_value(); }));
    EXPECT_TRUE(isNear(photo.image()->pixelColor(2, 2), Qt::red));

    EXPECT_FALSE(PngPhotoPreview::decode(jpeg(Qt::red), 100));
    // The longer side, 64, is brought down to 32, so 48 becomes 24.
    const auto scaled = PngPhotoPreview::decode(images::encodedImage(clear, "PNG"), 32);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->size(), QSize(32, 24));
}

// A PNG file is outside input: its header's size is checked before it is decoded, as the store's own
// decoder checks it, so a picture too large for the library is never decoded here either.
TEST(PngPhotoPreviewTest, SizesOutsideTheLibrarysLimitsAreRefusedBeforeDecoding) {
    struct Case {
        QSize size;
        bool decodes;
    };
    // Lines one pixel thick reach the limit on one side with few pixels: 32768 is accepted, 32769
    // is refused as width and as height.
    const Case cases[] = {{{32768, 1}, true}, {{32769, 1}, false}, {{1, 32769}, false}};
    for (const Case& c : cases) {
        QImage line(c.size, QImage::Format_RGB32);
        line.fill(Qt::green);
        const auto decoded = PngPhotoPreview::decode(images::encodedImage(line, "PNG"), 0);
        EXPECT_EQ(decoded.has_value(), c.decodes) << c.size.width() << "x" << c.size.height();
    }
    // At four bytes a pixel, a picture of this size would need 10 GB once decoded.
    EXPECT_FALSE(PngPhotoPreview::decode(photostore::test::pngHeaderClaiming({50000, 50000}), 660));
}

TEST_F(LoadedPhotoTest, DestroyedWhileLoadingTakesNoLateAnswer) {
    QImage clear(64, 48, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const AssetRef assets[] = {
        add(images::encodedImage(clear, "PNG")),
        add(jpeg(Qt::red)),
        add(jpeg(Qt::red), {.contentType = QStringLiteral("public.png")}), // falls back after decoding
    };
    for (const AssetRef& asset : assets) {
        auto doomed = std::make_unique<LoadedPhoto>(*library.app, decoder);
        doomed->setSize({40, 30});
        doomed->setAsset(asset);
        doomed->appear();
        doomed.reset();
        // Let the store, then the decoder, then the main thread deliver whatever was still on its way.
        settle(asset);
        // The decoder runs its jobs in order, so this one follows any decoding already queued, and
        // its message to the main thread follows theirs.
        EXPECT_TRUE(waitFor<bool>([&](auto done) {
            decoder.post([done] { postToMain([done] { done(true); }); });
        }));
        // The disguised PNG asks the store for an ordinary image only after decoding has failed,
        // so that later answer has to be waited for as well.
        settle(asset);
    }
}

} // namespace
} // namespace tavrin::photos::test
