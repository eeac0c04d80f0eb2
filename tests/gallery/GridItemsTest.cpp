#include "GalleryTestSupport.h"
#include "gallery/GridItems.h"
#include "photos/RecentPhotoDisk.h"
#include "platform/images/ImageBytes.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

namespace tavrin::gallery {
namespace {

using namespace Qt::StringLiterals;

using test::library;
using test::picture;
using test::recentPhoto;
using Kind = GridItems::Update::Kind;

QByteArray png(QColor color) { return images::encodedImage(picture(color), "PNG"); }

GalleryCaptureSlot slot(int n, QImage thumbnail = {}) {
    return {QUuid(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0'))),
            std::make_shared<photos::CaptureSlot>(), std::move(thumbnail)};
}

TEST(GalleryCaptureSlot, ItemIDAndEquality) {
    const QImage thumbnail = picture();
    GalleryCaptureSlot a = slot(7, thumbnail);
    EXPECT_EQ(a.itemID(), QStringLiteral("capture:00000000-0000-4000-8000-000000000007"));
    GalleryCaptureSlot b = a;
    b.assetID = std::make_shared<photos::CaptureSlot>();
    b.assetID->set(u"SAVED"_s);
    EXPECT_EQ(a, b) << "the asset id is not compared";
    EXPECT_NE(a, slot(7, picture())) << "an equal picture is another thumbnail";
    EXPECT_NE(a, slot(7));
    EXPECT_EQ(slot(7), slot(7));
    EXPECT_NE(slot(7), slot(8));
    // Copies share the identifier the saving code writes.
    GalleryCaptureSlot copy = a;
    a.assetID->set(u"LATER"_s);
    EXPECT_EQ(copy.savedAssetID(), u"LATER"_s);
}

TEST(GridItems, CachedPhotosStandInUntilTheLibraryIsFetched) {
    GridItems items;
    const auto cached = std::vector{recentPhoto(u"B"_s), recentPhoto(u"C"_s)};
    EXPECT_EQ(items.update({{}, {}, cached}).kind, Kind::NewItems);
    EXPECT_EQ(items.items(), QStringList({u"B"_s, u"C"_s}));
    EXPECT_FALSE(items.asset(u"B"_s));
    EXPECT_FALSE(items.cachedImage(u"C"_s).isNull());
    // The fetched list replaces them; the cache still lends its images.
    const auto fetched = items.update({library({u"A"_s, u"B"_s, u"C"_s}), {}, cached});
    EXPECT_EQ(fetched.kind, Kind::NewItems);
    EXPECT_TRUE(fetched.newList);
    EXPECT_EQ(items.items(), QStringList({u"A"_s, u"B"_s, u"C"_s}));
    EXPECT_EQ(items.asset(u"B"_s)->localIdentifier, u"B"_s);
    EXPECT_FALSE(items.cachedImage(u"B"_s).isNull());
}

// The grid refuses a list that names an item twice: a repeated identifier keeps its last place, the
// entry whose image the cache map keeps.
TEST(GridItems, RepeatedCachedIdentifiersKeepTheirLastEntry) {
    const QImage first = picture(Qt::red), last = picture(Qt::blue);
    GridItems items;
    items.update({{}, {}, {recentPhoto(u"A"_s, first), recentPhoto(u"B"_s), recentPhoto(u"A"_s, last), recentPhoto(u"C"_s)}});
    EXPECT_EQ(items.items(), QStringList({u"B"_s, u"A"_s, u"C"_s}));
    EXPECT_EQ(items.cachedImage(u"A"_s).cacheKey(), last.cacheKey());

    // The same through a cache file that repeats an identifier.
    tavrin::test::TestFolder folder;
    const photos::RecentPhotosSnapshot snapshot{photos::RecentPhotosSnapshot::currentFormat, 4,
                                                {{u"A"_s, std::nullopt, png(Qt::red), 378},
                                                 {u"B"_s, std::nullopt, png(Qt::green), 378},
                                                 {u"A"_s, std::nullopt, png(Qt::blue), 378},
                                                 {u"C"_s, std::nullopt, png(Qt::white), 378}}};
    const QString path = folder.write(QStringLiteral("recent.plist"), photos::RecentPhotoDisk::encode(snapshot));
    GridItems fromFile;
    fromFile.update({{}, {}, photos::RecentPhotoDisk::read(path).thumbnails});
    EXPECT_EQ(fromFile.items(), QStringList({u"B"_s, u"A"_s, u"C"_s}));
    EXPECT_EQ(fromFile.cachedImage(u"A"_s).pixelColor(0, 0), QColor(Qt::blue));
}

// A list that only grew at its newest end says from where, so the grid adds those items alone.
TEST(GridItems, ANewListThatGrewAtItsEndSaysFromWhere) {
    GridItems items;
    items.update({library({u"A"_s, u"B"_s}), {}, {}});
    const auto grown = items.update({library({u"A"_s, u"B"_s, u"C"_s}), {}, {}});
    EXPECT_EQ(grown.kind, Kind::NewItems);
    EXPECT_EQ(grown.appendedAfter, 2);
    const auto placeholder = items.update({library({u"A"_s, u"B"_s, u"C"_s}), {slot(1)}, {}});
    EXPECT_EQ(placeholder.appendedAfter, 3);
    const auto inserted = items.update({library({u"A"_s, u"Z"_s, u"B"_s, u"C"_s}), {slot(1)}, {}});
    EXPECT_EQ(inserted.kind, Kind::NewItems);
    EXPECT_FALSE(inserted.appendedAfter);
}

TEST(GridItems, NothingChangesForTheSameInputs) {
    const auto list = library({u"A"_s, u"B"_s});
    const auto cached = std::vector{recentPhoto(u"B"_s)};
    GridItems items;
    items.update({list, {}, cached});
    EXPECT_EQ(items.update({list, {}, cached}).kind, Kind::Unchanged);
    // A new decoded image of the same photo changes the inputs, not the list.
    EXPECT_EQ(items.update({list, {}, {recentPhoto(u"B"_s)}}).kind, Kind::SameItems);
    // A new list with the same identifiers is another list all the same.
    const auto update = items.update({library({u"A"_s, u"B"_s}), {}, {}});
    EXPECT_EQ(update.kind, Kind::SameItems);
    EXPECT_TRUE(update.newList);
}

TEST(GridItems, CapturePlaceholdersFollowTheLibraryAndKeepTheirTile) {
    GridItems items;
    const GalleryCaptureSlot first = slot(1, picture()), second = slot(2);
    const auto added = items.update({library({u"A"_s}), {first, second}, {}});
    EXPECT_FALSE(added.noSlotAdded);
    EXPECT_TRUE(added.noSlotRemoved);
    EXPECT_EQ(items.items(), QStringList({u"A"_s, first.itemID(), second.itemID()}));
    EXPECT_FALSE(items.asset(first.itemID()));
    EXPECT_FALSE(items.slotThumbnail(first.itemID()).isNull());

    // The first capture's asset is saved and listed: it stays in the capture's tile.
    first.assetID->set(u"SAVED"_s);
    const auto saved = items.update({library({u"A"_s, u"SAVED"_s}), {first, second}, {}});
    EXPECT_EQ(saved.kind, Kind::SameItems);
    EXPECT_TRUE(saved.noSlotAdded);
    EXPECT_EQ(items.items(), QStringList({u"A"_s, first.itemID(), second.itemID()}));
    EXPECT_EQ(items.assetKey(first.itemID()), u"SAVED"_s);
    EXPECT_EQ(items.item(u"SAVED"_s), first.itemID());
    EXPECT_EQ(items.asset(first.itemID())->localIdentifier, u"SAVED"_s);

    // The slot goes once saved; the asset keeps the capture's identifier.
    const auto gone = items.update({library({u"A"_s, u"SAVED"_s, u"NEWER"_s}), {second}, {}});
    EXPECT_FALSE(gone.noSlotRemoved);
    EXPECT_EQ(items.items(), QStringList({u"A"_s, first.itemID(), u"NEWER"_s, second.itemID()}));

    // Placeholders are shown even before the library is fetched, without the cached stand-ins.
    GridItems unfetched;
    unfetched.update({{}, {second}, {recentPhoto(u"X"_s)}});
    EXPECT_EQ(unfetched.items(), QStringList({second.itemID()}));
}

} // namespace
} // namespace tavrin::gallery
