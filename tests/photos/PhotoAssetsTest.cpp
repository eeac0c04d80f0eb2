/*
 * Checks the ordered photo list, and the helpers for original resources, PNG detection and titles,
 * on assets built in memory with no store behind them. Lists are made from a fetch result by
 * PhotoAssets::ordered, copied, and then changed through insert. The order is read back through
 * ids(), which also tests that the list's different ways of telling a position agree. Dates are
 * whole days counted from a fixed start, so the expected order can be worked out from the small
 * numbers given to asset().
 */
#include "photos/PhotoAssets.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace tavrin::photos::test {
namespace {

using photostore::Asset;
using photostore::AssetRef;
using photostore::FetchOptions;
using photostore::FetchResult;
using photostore::FetchResultRef;

// Noon UTC, n days after 1 January 2024: day(0) is that day itself and day(31) is 1 February.
QDateTime day(int n) {
    return QDateTime(QDate(2024, 1, 1).addDays(n), QTime(12, 0), Qt::UTC);
}

// A date not given stays unset on the asset, which is how the tests reach the undated case and the
// one with only a creation date.
AssetRef asset(const char* id, std::optional<int> created, std::optional<int> added = std::nullopt) {
    auto made = std::make_shared<Asset>();
    made->localIdentifier = QString::fromUtf8(id);
    made->mediaType = photostore::MediaType::Image;
    if (created) {
        made->creationDate = day(*created);
    }
    if (added) {
        made->addedDate = day(*added);
    }
    return made;
}

// A fetch result in the library's order (the order given).
FetchResultRef result(std::vector<AssetRef> assets) {
    return std::make_shared<const FetchResult>(FetchOptions{}, std::move(assets), 1);
}

QStringList names(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* name : list) {
        out.append(QString::fromUtf8(name));
    }
    return out;
}

QStringList ids(const PhotoAssets& list) {
    QStringList out;
    for (const auto& element : list.elements()) {
        out.append(element->localIdentifier);
    }
    // Being part of the helper, these checks run for each list a test reads: elements, identifiers
    // and indexOf must give the same positions.
    EXPECT_EQ(out, list.identifiers());
    for (qsizetype i = 0; i < out.size(); ++i) {
        EXPECT_EQ(list.indexOf(out[i]), std::size_t(i));
    }
    return out;
}

TEST(PhotoAssetsTest, OrdersByAddedDateKeepingTheFetchOrderForEqualDates) {
    // Library order is by creation date; "old" was created long ago but added last.
    const auto fetched = result({asset("undated", std::nullopt), asset("old", 1, 30), asset("a", 5, 10),
                                 asset("b", 6, 10), asset("c", 7)});
    const PhotoAssets list = PhotoAssets::ordered(fetched);
    // The added date counts where there is one, otherwise the creation date: c has 7, a and b both
    // 10, old 30. The asset without dates comes first, and a stays before b as in the fetch.
    EXPECT_EQ(ids(list), names({"undated", "c", "a", "b", "old"}));
    EXPECT_EQ(list.result(), fetched);

    const PhotoAssets empty = PhotoAssets::ordered(result({}));
    EXPECT_TRUE(empty.isEmpty());
    // Lists built separately differ in revision, so a revision can tell one state of the list from
    // another.
    EXPECT_NE(empty.revision(), list.revision());
}

TEST(PhotoAssetsTest, CancelledBuildStopsEarly) {
    // Set before the build starts, so neither of the two assets gets in.
    const std::atomic<bool> cancelled{true};
    EXPECT_TRUE(PhotoAssets::ordered(result({asset("a", 1), asset("b", 2)}), &cancelled).isEmpty());
}

TEST(PhotoAssetsTest, InsertsAtSortedPlaces) {
    const auto a = asset("a", 1);
    const auto c = asset("c", 3);
    PhotoAssets list = PhotoAssets::ordered(result({a, c}));

    // Without an authoritative result: a photo with the same dates as one met is left out.
    PhotoAssets guessed = list;
    // With a on day 1 and c on day 3, b goes between them, d after c, and the undated one to the
    // front. The twin shares day 3 with c and nothing tells which comes first, so it is dropped.
    guessed.insert({asset("twin", 3), asset("b", 2), asset("d", 4), asset("first", std::nullopt)});
    EXPECT_EQ(ids(guessed), names({"first", "a", "b", "c", "d"}));
    EXPECT_EQ(guessed.result(), list.result());

    // With one: equal dates follow its order, and it becomes the list's result.
    const auto twin = asset("twin", 3);
    // The twin and c share day 3 again, but this result lists the twin first, which settles its
    // place before c.
    const auto after = result({a, twin, c});
    PhotoAssets authoritative = list;
    authoritative.insert({twin}, after);
    EXPECT_EQ(ids(authoritative), names({"a", "twin", "c"}));
    EXPECT_EQ(authoritative.result(), after);

    // Already listed: same content, new revision.
    const QUuid revision = authoritative.revision();
    authoritative.insert({a});
    EXPECT_EQ(ids(authoritative), names({"a", "twin", "c"}));
    EXPECT_NE(authoritative.revision(), revision);
}

// Copies of a long list share what they have not changed: each keeps its own positions, whether photos
// join at the newest end, a little before it, or at the oldest end (which moves every position).
TEST(PhotoAssetsTest, CopiesOfALongListKeepTheirOwnPositions) {
    std::vector<AssetRef> library;
    for (int n = 0; n < 5000; ++n) {
        // The days are the even numbers from 10 to 10008, which leaves room for an odd day between
        // two neighbours.
        library.push_back(asset(("photo-" + std::to_string(n)).c_str(), 10 + 2 * n));
    }
    const PhotoAssets original = PhotoAssets::ordered(result(library));
    const QStringList before = ids(original);

    PhotoAssets newest = original;
    newest.insert({asset("newest", 20000)});
    // Day 10007 lies between photo-4998 on 10006 and photo-4999 on 10008, so the last two
    // positions have to move.
    newest.insert({asset("just-before-newest", 10007)});
    // Copied after the two inserts, so it starts with 5002 photos and its own insert shifts all of
    // them by one.
    PhotoAssets oldest = newest;
    oldest.insert({asset("oldest", 0)});

    // Read again after the copies have changed, which also runs the position checks on the
    // original once more.
    EXPECT_EQ(ids(original), before);
    const QStringList atNewest = ids(newest);
    ASSERT_EQ(atNewest.size(), 5002);
    EXPECT_EQ(atNewest.mid(4998), names({"photo-4998", "just-before-newest", "photo-4999", "newest"}));
    const QStringList atOldest = ids(oldest);
    EXPECT_EQ(atOldest.first(), QStringLiteral("oldest"));
    EXPECT_EQ(atOldest.mid(1), atNewest);
    EXPECT_FALSE(original.contains(QStringLiteral("newest")));
    EXPECT_FALSE(newest.indexOf(QStringLiteral("oldest")));
}

TEST(PhotoAssetsTest, OriginalResourceIsTheFirstOfTheAssetsKind) {
    photostore::AssetResource photo{.type = photostore::ResourceType::Photo,
                                    .typeIdentifier = QStringLiteral("public.png")};
    photostore::AssetResource video{.type = photostore::ResourceType::Video,
                                    .typeIdentifier = QStringLiteral("public.mpeg-4")};

    Asset movie;
    movie.mediaType = photostore::MediaType::Video;
    movie.resources = {photo, video};
    ASSERT_TRUE(originalMediaResource(movie));
    // The photo comes first in the list but is passed over, because the asset is a video. For the
    // same reason the PNG resource does not make the movie a PNG.
    EXPECT_EQ(originalMediaResource(movie)->type, photostore::ResourceType::Video);
    EXPECT_FALSE(isPng(movie));

    Asset image;
    image.mediaType = photostore::MediaType::Image;
    // An image holding only a video resource has no original, and without one it does not count as
    // a PNG.
    image.resources = {video};
    EXPECT_FALSE(originalMediaResource(image));
    EXPECT_FALSE(isPng(image));
    image.resources = {video, photo};
    EXPECT_TRUE(isPng(image));
}

TEST(PhotoAssetsTest, TitleNamesTheKindAndTheCreationDate) {
    const QDateTime created(QDate(2026, 12, 18), QTime(20, 5), Qt::LocalTime);
    struct Case {
        photostore::MediaType type;
        std::optional<QDateTime> created;
        QLocale locale;
        QString title;
    };
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // Only the date follows the locale; the word before it stays English. An unknown kind is
    // called a photo, and without a creation date the comma goes too.
    const Case cases[] = {
        {photostore::MediaType::Image, created, english, QStringLiteral("Photo, Dec 18, 2026, 8:05 PM")},
        {photostore::MediaType::Video, created, english, QStringLiteral("Video, Dec 18, 2026, 8:05 PM")},
        {photostore::MediaType::Unknown, created, german, QStringLiteral("Photo, 18. Dez. 2026, 20:05")},
        {photostore::MediaType::Image, created, QLocale(QLocale::Japanese, QLocale::Japan),
         QStringLiteral("Photo, 2026年12月18日, 20:05")},
        {photostore::MediaType::Video, std::nullopt, english, QStringLiteral("Video")},
        {photostore::MediaType::Unknown, std::nullopt, english, QStringLiteral("Photo")},
    };
    for (const Case& c : cases) {
        Asset asset;
        asset.mediaType = c.type;
        asset.creationDate = c.created;
        EXPECT_EQ(photoTitle(asset, c.locale), c.title);
    }
    // Shown in local time whatever zone the date was stored in.
    Asset stored;
    // The same instant held in UTC must still read 8:05 PM, the local time it was made from.
    stored.creationDate = created.toUTC();
    EXPECT_EQ(photoTitle(stored, english), QStringLiteral("Photo, Dec 18, 2026, 8:05 PM"));
}

} // namespace
} // namespace tavrin::photos::test
