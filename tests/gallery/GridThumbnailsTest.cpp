/*
 * Drives the thumbnail loader through a scripted library that records each request and answers
 * only when a test says so. A picture passes two gates before the loader stores it: the library's
 * answer, then the preparation for display, and a test can cancel, reset or replace a request at
 * either of them. The Loader fixture joins the two and collects delivered identifiers, unavailable
 * calls and the set of visible tiles. Tests address requests by their index in the order asked, so
 * adding a load to a test shifts the indices after it.
 */
#include "gallery/GridThumbnails.h"

#include "GalleryTestSupport.h"

#include <QHash>
#include <QSet>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tavrin::gallery {
namespace {

using photostore::Asset;
using photostore::AssetRef;
using photostore::RequestId;
using test::asset;
using test::picture;

// A library whose answers the test gives, one request at a time, as late as it likes.
class ScriptedLibrary final : public ThumbnailLibrary {
public:
    // `png` tells which of the two answers is set; the other one stays empty and must not be
    // called.
    struct Asked {
        QString id;
        bool png = false;
        bool network = false;
        int pixelLimit = 0;
        RequestId requestId = 0;
        ImageAnswer image;
        PngAnswer pngAnswer;
    };

    RequestId requestImage(const AssetRef& asset, QSize target, bool network, ImageAnswer answer) override {
        // Regular requests are thus limited to tests with the fixture's target of 378. The 960
        // target in PngPixelLimits passes only because PNG requests do not check it.
        EXPECT_EQ(target, QSize(378, 378));
        // Identifiers start at 1 and both kinds of request share the counter, so the request at
        // index i has identifier i + 1.
        asked.push_back({asset->localIdentifier, false, network, 0, ++lastId, std::move(answer), {}});
        return lastId;
    }
    RequestId requestPng(const AssetRef& asset, int pixelLimit, bool network, PngAnswer answer) override {
        asked.push_back({asset->localIdentifier, true, network, pixelLimit, ++lastId, {}, std::move(answer)});
        return lastId;
    }
    // Only records the call. The stored answer stays callable, which lets a test deliver an answer
    // after its request was cancelled.
    void cancel(RequestId id) override { cancelled.push_back(id); }
    void startCaching(const std::vector<AssetRef>& assets, QSize) override {
        caching.push_back("start " + ids(assets));
    }
    void stopCaching(const std::vector<AssetRef>& assets, QSize) override {
        caching.push_back("stop " + ids(assets));
    }
    // The size asked for is ignored: an identifier put in `recent` counts as held at any size.
    std::optional<QImage> cachedThumbnail(const Asset& asset, int) const override {
        return recent.contains(asset.localIdentifier) ? std::optional(recent.value(asset.localIdentifier))
                                                      : std::nullopt;
    }
    bool needsRecentThumbnail(const Asset& asset, int) const override {
        return needed.contains(asset.localIdentifier);
    }
    void cacheThumbnail(QImage, const Asset& asset, int pixels) override {
        offered.push_back(asset.localIdentifier.toStdString() + "@" + std::to_string(pixels));
    }
    void prepareForDisplay(QImage image, std::function<void(QImage)> done) override {
        // Holds the picture back until finishPreparing(), so a test can look at the loader between
        // answer and storage.
        preparing.push_back([image, done] { done(image); });
    }

    // Answers request `index` (in the order asked) with a picture, or with nothing.
    void answer(std::size_t index, std::optional<QImage> image = picture()) {
        Asked& request = asked.at(index);
        if (!request.png) {
            request.image(std::move(image), false);
        } else if (image) {
            request.pngAnswer(photos::PngPhotoPreview::Outcome(
                std::in_place_type<photos::PngPhotoPreview::Image>, photos::PngPhotoPreview::Image{*image}));
        } else {
            request.pngAnswer(
                photos::PngPhotoPreview::Outcome(std::in_place_type<photos::PngPhotoPreview::Unavailable>));
        }
    }
    // Answers PNG request `index` with data that is no PNG.
    void answerUnsupported(std::size_t index) {
        // Chosen by position where answer() chooses by type, so reordering the alternatives of
        // Outcome would change what this sends.
        const photos::PngPhotoPreview::Outcome unsupported(std::in_place_index<2>);
        asked.at(index).pngAnswer(unsupported);
    }
    // Finishes every preparation for display that was asked for.
    void finishPreparing() {
        // The list is taken out first because a finished preparation may lead to a new one. That
        // one lands in the emptied member and waits for the next call, instead of growing the
        // vector being walked.
        auto pending = std::move(preparing);
        for (auto& finish : pending) {
            finish();
        }
    }

    static std::string ids(const std::vector<AssetRef>& assets) {
        QStringList names;
        for (const auto& asset : assets) {
            names.append(asset->localIdentifier);
        }
        // Sorted so that the recorded text does not depend on the order in which the loader passes
        // the assets.
        names.sort();
        return names.join(QLatin1Char(',')).toStdString();
    }

    std::vector<Asked> asked;
    std::vector<RequestId> cancelled;
    std::vector<std::string> caching;
    QHash<QString, QImage> recent;
    QSet<QString> needed;
    std::vector<std::string> offered;
    std::vector<std::function<void()>> preparing;
    RequestId lastId = 0;
};

// Sets a square target and callbacks for every test. `visible` is read on each isVisible call, so
// a test can change what is on screen at any moment.
struct Loader : ::testing::Test {
    Loader() {
        thumbnails.setTarget({378, 378});
        thumbnails.setCallbacks({
            .delivered = [this](const AssetRef& asset,
                                const QImage&) { images.push_back(asset->localIdentifier); },
            .unavailable = [this] { ++unavailableCalls; },
            .isVisible = [this](const Asset& asset) { return visible.contains(asset.localIdentifier); },
        });
    }

    static AssetRef png(const QString& id, QSize size) {
        auto made = std::make_shared<Asset>(*asset(id));
        made->pixelSize = size;
        // This resource is what sends an asset down the PNG path; those from asset() have no
        // resources and get a regular request.
        made->resources.push_back(
            {id, photostore::ResourceType::Photo, {}, QStringLiteral("public.png"), 1, {}});
        return made;
    }
    static AssetRef modified(const AssetRef& old, int minutes) {
        auto made = std::make_shared<Asset>(*old);
        // A copy with the same identifier and a new date, which the loader treats as an edited
        // photo. `minutes` must stay within 0 to 59 for the time to be valid.
        made->modificationDate = QDateTime(QDate(2025, 1, 1), QTime(0, minutes), Qt::UTC);
        return made;
    }

    ScriptedLibrary library;
    // Declared after the library it is built on, so it is constructed later and destroyed earlier.
    GridThumbnails thumbnails{library};
    std::vector<QString> images;
    int unavailableCalls = 0;
    QSet<QString> visible;
};

TEST_F(Loader, NothingIsRequestedWithoutATargetOrForWhatTheRecentCacheHolds) {
    const AssetRef a = asset(QStringLiteral("A"));
    // Undoes the target the fixture has set; an empty one must suppress the request altogether.
    thumbnails.setTarget({0, 0});
    thumbnails.load(a, true);
    EXPECT_TRUE(library.asked.empty());

    thumbnails.setTarget({378, 378});
    library.recent.insert(QStringLiteral("A"), picture());
    thumbnails.load(a, true);
    EXPECT_TRUE(library.asked.empty()) << "the recent cache holds it at this size";
}

TEST_F(Loader, OneRequestPerAssetUntilItsModificationDateChanges) {
    const AssetRef a = asset(QStringLiteral("A"));
    thumbnails.load(a, false);
    // Same asset, now for a visible tile: the request already under way serves both.
    thumbnails.load(a, true);
    ASSERT_EQ(library.asked.size(), 1u);
    EXPECT_FALSE(library.asked[0].network);

    const AssetRef edited = modified(a, 5);
    // The new date makes the first request obsolete, so it is cancelled and a second one asked
    // for.
    thumbnails.load(edited, false);
    ASSERT_EQ(library.asked.size(), 2u);
    EXPECT_EQ(library.cancelled, std::vector<RequestId>{library.asked[0].requestId});

    library.answer(0);
    library.finishPreparing();
    EXPECT_TRUE(images.empty()) << "the replaced request's answer is dropped";
    library.answer(1);
    EXPECT_TRUE(images.empty()) << "stored only once prepared for display";
    library.finishPreparing();
    EXPECT_EQ(images, std::vector<QString>{QStringLiteral("A")});
    EXPECT_EQ(library.offered, std::vector<std::string>{"A@378"});
    ASSERT_TRUE(thumbnails.entry(QStringLiteral("A")));
    EXPECT_EQ(thumbnails.entry(QStringLiteral("A"))->modified, edited->modificationDate);
    thumbnails.load(edited, true);
    EXPECT_EQ(library.asked.size(), 2u) << "a prepared entry needs no request";
    thumbnails.load(modified(a, 9), true);
    EXPECT_EQ(library.asked.size(), 3u) << "an entry is only good for the date it was stored with";
}

TEST_F(Loader, AVisibleTileIsRetriedOnceFromElsewhereThenGivenUp) {
    const AssetRef a = asset(QStringLiteral("A"));
    visible.insert(QStringLiteral("A"));
    thumbnails.load(a, true);
    // Nothing was found locally. As the tile is visible, the loader asks again at once, this time
    // with the network allowed; only a second failure marks the asset unavailable and calls back.
    library.answer(0, std::nullopt);
    ASSERT_EQ(library.asked.size(), 2u);
    EXPECT_TRUE(library.asked[1].network);
    EXPECT_EQ(unavailableCalls, 0);

    library.answer(1, std::nullopt);
    EXPECT_EQ(library.asked.size(), 2u);
    EXPECT_TRUE(thumbnails.isUnavailable(QStringLiteral("A")));
    EXPECT_EQ(unavailableCalls, 1);

    thumbnails.load(a, true);
    ASSERT_EQ(library.asked.size(), 3u);
    EXPECT_TRUE(library.asked[2].network) << "an unavailable visible asset goes straight to the network";
    library.answer(2);
    library.finishPreparing();
    EXPECT_FALSE(thumbnails.isUnavailable(QStringLiteral("A"))) << "a stored thumbnail clears it";
}

TEST_F(Loader, AnOffScreenFailureIsGivenUpAtOnceAndLoadsLocallyAgain) {
    const AssetRef a = asset(QStringLiteral("A"));
    thumbnails.load(a, false);
    // `visible` is empty here, so the failure brings no network retry and the callback comes after
    // a single request.
    library.answer(0, std::nullopt);
    EXPECT_EQ(library.asked.size(), 1u);
    EXPECT_EQ(unavailableCalls, 1);
    thumbnails.load(a, false);
    ASSERT_EQ(library.asked.size(), 2u);
    EXPECT_FALSE(library.asked[1].network) << "only a visible tile may download";
}

TEST_F(Loader, PngPixelLimits) {
    struct Case {
        QSize pixels;
        int target;
        int limit;
    };
    // The cases fit one rule: the limit is the long side once the short side fills the target,
    // rounded up, capped at 660 but not below the target. For 1000 x 1300 at 378 that is 491.4, so
    // 492; 1000 x 4000 would need 1512 and gets 660; at a target of 960 the cap gives way to 960.
    // Pixels of zero size fall back to the target.
    const Case cases[] = {{{1000, 4000}, 378, 660},
                          {{500, 500}, 378, 378},
                          {{1000, 4000}, 960, 960},
                          {{1000, 1300}, 378, 492},
                          {{0, 0}, 378, 378}};
    for (const Case& c : cases) {
        // A fresh library and loader for each case, so its only request is at index 0.
        ScriptedLibrary scripted;
        GridThumbnails loader(scripted);
        loader.setTarget({c.target, c.target});
        loader.load(png(QStringLiteral("P"), c.pixels), false);
        ASSERT_EQ(scripted.asked.size(), 1u);
        EXPECT_TRUE(scripted.asked[0].png);
        EXPECT_EQ(scripted.asked[0].pixelLimit, c.limit) << c.pixels.width() << "x" << c.pixels.height();
    }
}

TEST_F(Loader, APngThatDoesNotDecodeFallsBackToARegularRequestWithTheSameNetworkFlag) {
    const AssetRef p = png(QStringLiteral("P"), {400, 300});
    visible.insert(QStringLiteral("P"));
    thumbnails.load(p, true);
    library.answer(0, std::nullopt);
    ASSERT_EQ(library.asked.size(), 2u);
    EXPECT_TRUE(library.asked[1].png && library.asked[1].network) << "the visible retry prefers the PNG too";
    // Data that is no PNG takes another way than a missing picture: the loader drops the PNG path
    // for a regular request and keeps the network flag of the request that failed, here true.
    library.answerUnsupported(1);
    ASSERT_EQ(library.asked.size(), 3u);
    EXPECT_FALSE(library.asked[2].png);
    EXPECT_TRUE(library.asked[2].network);
    library.answer(2);
    library.finishPreparing();
    EXPECT_EQ(images, std::vector<QString>{QStringLiteral("P")});
}

TEST_F(Loader, AnswersAfterAResetChangeNothing) {
    const AssetRef a = asset(QStringLiteral("A"));
    const AssetRef b = asset(QStringLiteral("B"));
    const AssetRef c = asset(QStringLiteral("C"));
    thumbnails.load(a, false);
    thumbnails.load(b, false);
    thumbnails.warm({a, c});
    // B now waits in preparation while A is still unanswered, so the reset meets one request in
    // each stage. Both are cancelled, though B already has its answer.
    library.answer(1);
    thumbnails.resetRequests();
    EXPECT_EQ(library.cancelled.size(), 2u);
    EXPECT_EQ(library.caching.back(), "stop A,C");

    // A's late answer and B's held preparation both arrive after the reset, and neither may store
    // a picture.
    library.answer(0);
    library.finishPreparing();
    EXPECT_TRUE(images.empty()) << "neither an answer nor a preparation that was under way is stored";
    EXPECT_FALSE(thumbnails.isRequested(QStringLiteral("A")));
    thumbnails.load(a, false);
    EXPECT_EQ(library.asked.size(), 3u) << "a reset asset is asked for again";
}

TEST_F(Loader, TheMemoryCacheHoldsAtMost48MiBAnd220Pictures) {
    // 1024 × 1024 RGB32: 4 MiB of bitmap each, so twelve fill the cache and the thirteenth evicts the first.
    std::vector<AssetRef> big;
    for (int i = 0; i < 13; ++i) {
        big.push_back(asset(QStringLiteral("big%1").arg(i)));
        thumbnails.load(big.back(), false);
        // Each picture is answered and prepared before the next load, so the newest request is the
        // last one and pictures enter the cache in loading order.
        library.answer(library.asked.size() - 1, picture(Qt::green, {1024, 1024}));
        library.finishPreparing();
    }
    EXPECT_FALSE(thumbnails.entry(big[0]->localIdentifier));
    EXPECT_TRUE(thumbnails.entry(big[1]->localIdentifier));
    EXPECT_TRUE(thumbnails.entry(big[12]->localIdentifier));

    // Empties the cache so that the large pictures do not count against the next limit. The small
    // ones take 8 x 8 x 4 = 256 bytes each, some 55 KiB for all 221, so only the limit on their
    // number can evict the first.
    thumbnails.clearPrepared();
    std::vector<AssetRef> small;
    for (int i = 0; i < 221; ++i) {
        small.push_back(asset(QStringLiteral("small%1").arg(i)));
        thumbnails.load(small.back(), false);
        library.answer(library.asked.size() - 1);
        library.finishPreparing();
    }
    EXPECT_FALSE(thumbnails.entry(small[0]->localIdentifier));
    EXPECT_TRUE(thumbnails.entry(small[1]->localIdentifier));
    EXPECT_TRUE(thumbnails.entry(small[220]->localIdentifier));
}

TEST_F(Loader, LeavingTheScreenStopsDownloadsAndWithdrawnPrefetchesStopLocalRequests) {
    const AssetRef a = asset(QStringLiteral("A"));
    const AssetRef m = asset(QStringLiteral("M"));
    const AssetRef n = asset(QStringLiteral("N"));
    const AssetRef v = asset(QStringLiteral("V"));
    const AssetRef r = asset(QStringLiteral("R"));
    // Visible tiles get a network retry after a failure, which is how N and M come to have
    // downloads running below.
    for (const char* id : {"M", "N", "V"}) {
        visible.insert(QString::fromLatin1(id));
    }
    library.needed.insert(QStringLiteral("M"));
    library.needed.insert(QStringLiteral("R"));
    thumbnails.load(n, true);
    library.answer(0, std::nullopt); // N retried with the network: request 1
    thumbnails.load(m, true);
    library.answer(2, std::nullopt); // M retried with the network: request 3
    thumbnails.load(a, false);       // 4
    thumbnails.load(v, false);       // 5
    thumbnails.load(r, false);       // 6
    ASSERT_EQ(library.asked.size(), 7u);

    for (const AssetRef& asset : {a, n, m}) {
        // A's request is local and keeps running; M's is a download, but the recent cache needs
        // it. N's download is cancelled although `visible` still names N, so leaving the screen is
        // taken from this call and not from isVisible.
        thumbnails.endDisplaying(asset);
    }
    EXPECT_EQ(library.cancelled, std::vector<RequestId>{library.asked[1].requestId})
        << "only a download stops when its tile leaves, unless the recent cache needs it";

    // Cleared so that the next expectation sees only what cancelPrefetch() cancels. Of the three
    // local requests, V is kept by its visible tile and R by the recent cache, which leaves A.
    library.cancelled.clear();
    for (const AssetRef& asset : {a, v, r}) {
        thumbnails.cancelPrefetch(asset);
    }
    EXPECT_EQ(library.cancelled, std::vector<RequestId>{library.asked[4].requestId})
        << "a visible tile's and a needed recent thumbnail's requests keep running";
}

TEST_F(Loader, WarmingPreCachesTheWindowAndReleasesWhatLeftIt) {
    const AssetRef a = asset(QStringLiteral("A"));
    const AssetRef b = asset(QStringLiteral("B"));
    const AssetRef c = asset(QStringLiteral("C"));
    thumbnails.warm({a, b});
    thumbnails.load(a, false);
    // A carries a new date, so its old version is stopped and the new one started together with C,
    // while B stays cached untouched.
    thumbnails.warm({b, c, modified(a, 1)});
    thumbnails.warm({b, c});
    // The same window again must add no call, which is why four entries are expected from four
    // calls to warm(): one, two, one and none.
    thumbnails.warm({b, c});
    EXPECT_EQ(library.caching, (std::vector<std::string>{"start A,B", "stop A", "start A,C", "stop A"}));
    EXPECT_EQ(library.cancelled, std::vector<RequestId>{library.asked[0].requestId})
        << "A's local request stops once A left the window, not when only its date changed";
}

} // namespace
} // namespace tavrin::gallery
