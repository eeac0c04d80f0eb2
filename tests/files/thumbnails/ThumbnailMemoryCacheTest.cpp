/*
 * Checks the two limits of the in-memory thumbnail cache, a count of entries and a total of bitmap
 * bytes, and which entry goes when one is passed. Each test starts with an empty cache and tells
 * hits from misses by comparing shared pointers.
 */
#include "files/thumbnails/ThumbnailMemoryCache.h"

#include "ThumbnailTestSupport.h"

#include <gtest/gtest.h>

namespace tavrin::files::test {
namespace {

// Equal indexes give equal keys whatever the size, so a fresh call can serve to look up or replace
// an earlier thumbnail. The default costs 4 × 4 × 4 = 64 bytes, so 128 of them stay far below the
// byte limit.
ThumbnailPtr thumbnailOf(int index, QSize size = {4, 4}) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return std::make_shared<const TavrinFileThumbnail>(
        ThumbnailKey{entryNamed(QStringLiteral("file%1.png").arg(index)), 2.0}, image, false);
}

TEST(ThumbnailMemoryCache, KeepsAtMost128DroppingTheLeastRecentlyUsed) {
    ThumbnailMemoryCache cache;
    std::vector<ThumbnailPtr> thumbnails;
    for (int index = 0; index < 129; ++index) {
        thumbnails.push_back(thumbnailOf(index));
    }
    for (int index = 0; index < 128; ++index) {
        cache.insert(thumbnails[index]);
    }
    // A lookup makes file0 the most recently used, so file1 goes when file128 comes.
    EXPECT_EQ(cache.find(thumbnails[0]->key()), thumbnails[0]);
    cache.insert(thumbnails[128]);
    EXPECT_EQ(cache.count(), 128);
    EXPECT_EQ(cache.find(thumbnails[1]->key()), nullptr);
    EXPECT_EQ(cache.find(thumbnails[0]->key()), thumbnails[0]);
    EXPECT_EQ(cache.find(thumbnails[128]->key()), thumbnails[128]);
}

TEST(ThumbnailMemoryCache, KeepsAtMost48MiBOfBitmaps) {
    ThumbnailMemoryCache cache;
    // 1024 × 1024 × 4 bytes: twelve make exactly the limit.
    for (int index = 0; index < 13; ++index) {
        cache.insert(thumbnailOf(index, {1024, 1024}));
        EXPECT_LE(cache.totalCost(), 50331648);
    }
    EXPECT_EQ(cache.count(), 12);
    EXPECT_EQ(cache.totalCost(), 50331648);
    // The thirteenth picture would bring the total to 54525952 bytes, so the oldest had to go.
    EXPECT_EQ(cache.find(thumbnailOf(0)->key()), nullptr);
    EXPECT_NE(cache.find(thumbnailOf(1)->key()), nullptr);
}

TEST(ThumbnailMemoryCache, SkipsThumbnailsWithoutImagesAndReplacesByKey) {
    ThumbnailMemoryCache cache;
    const ThumbnailKey key{entryNamed(QStringLiteral("a.txt")), 2.0};
    cache.insert(TavrinFileThumbnail::typeIcon(key, {}));
    EXPECT_EQ(cache.count(), 0);

    const ThumbnailPtr first = thumbnailOf(1, {10, 10});
    const ThumbnailPtr second = thumbnailOf(1, {20, 10});
    cache.insert(first);
    cache.insert(second);
    EXPECT_EQ(cache.count(), 1);
    // Replacing takes the old cost off: 800 bytes remain, not 400 + 800.
    EXPECT_EQ(cache.totalCost(), 20 * 4 * 10);
    EXPECT_EQ(cache.find(first->key()), second);
}

} // namespace
} // namespace tavrin::files::test
