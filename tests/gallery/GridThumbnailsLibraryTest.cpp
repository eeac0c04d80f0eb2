/*
 * Runs the thumbnail loader against a photo store kept in a test folder. Six photos are created
 * and fetched, then four of their originals are removed or overwritten on disk, so the loader
 * meets files that no longer match what the store recorded. Its callbacks collect results by photo
 * name: two pictures must arrive and four photos must be reported unavailable. The fetch comes
 * before the damage because the fetched assets' storage keys locate the files.
 */
#include "gallery/GridThumbnails.h"
#include "photos/TavrinPhotos.h"
#include "platform/images/ImageBytes.h"
#include "platform/photostore/StoreTestSupport.h"
#include "support/MediaFixtures.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <gtest/gtest.h>
#include <map>

namespace tavrin::gallery {
namespace {

using namespace photostore;
using namespace photostore::test;

// A PNG whose left half is transparent.
QByteArray halfTransparentPng(QSize size) {
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    // The painter is a temporary, destroyed at the end of this statement, so painting has ended
    // before the picture is encoded. With an odd width the blue half takes the extra pixel: width
    // 5 gives x from 2, 3 wide.
    QPainter(&picture).fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(),
                                Qt::blue);
    return images::encodedImage(picture, "png");
}

// The loader over a photo library in a folder whose files were damaged or taken away behind its back.
TEST(GridThumbnailsLibrary, DamagedOrMissingFilesAreGivenUpWithoutHarm) {
    tavrin::test::TestFolder root;
    const QString folder = root.file(QStringLiteral("PhotoLibrary"));
    auto store = PhotoStore::openNow(folder, {.client = Client::Owner});
    ASSERT_TRUE(store);
    const std::map<QString, QByteArray> made{
        {QStringLiteral("jpeg"), image("jpeg", {600, 400})},
        {QStringLiteral("png"), halfTransparentPng({300, 450})},
        {QStringLiteral("gone"), image("jpeg", {60, 40})},
        {QStringLiteral("empty"), image("jpeg", {60, 40})},
        {QStringLiteral("giant"), image("png", {60, 40})},
        {QStringLiteral("damaged"), image("png", {60, 40})},
    };
    // The identifier is known only after creation, so this map leads from it back to the name that
    // the assets, pictures and expectations are keyed by.
    QHash<QString, QString> names; // local identifier -> name
    for (const auto& [name, data] : made) {
        const Created created = create(*store, photo(data));
        ASSERT_FALSE(created.error) << name.toStdString();
        names.insert(created.identifier, name);
    }
    std::map<QString, AssetRef> assets;
    const FetchResultRef fetched = fetch(*store);
    for (const AssetRef& asset : fetched->assets()) {
        assets[names.value(asset->localIdentifier)] = asset;
    }
    const auto original = [&](const QString& name) {
        return folder + QStringLiteral("/Originals/") + assets.at(name)->resources.at(0).storageKey;
    };
    ASSERT_TRUE(QFile::remove(original(QStringLiteral("gone"))));
    const auto overwrite = [&](const QString& name, const QByteArray& data) {
        QFile file(original(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file object closes, and so flushes, when the lambda returns, before the loader reads
        // the original.
        file.write(data);
    };
    overwrite(QStringLiteral("empty"), {});
    // At four bytes a pixel a picture of the claimed size would take 10 GB.
    overwrite(QStringLiteral("giant"), pngHeaderClaiming({50000, 50000}));
    overwrite(QStringLiteral("damaged"), damagedPng());

    ManualScheduler scheduler;
    const AppContainer container = *AppContainer::open(root.file(QStringLiteral("container")));
    photos::TavrinPhotos photos(*store, scheduler, container);
    GridThumbnails thumbnails(photos);
    thumbnails.setTarget({378, 378});
    std::map<QString, QImage> images;
    int unavailable = 0;
    thumbnails.setCallbacks({
        .delivered = [&](const AssetRef& asset,
                         const QImage& picture) { images[names.value(asset->localIdentifier)] = picture; },
        .unavailable = [&] { ++unavailable; },
        // Every tile is on screen, so each failure is tried once more before it is given up.
        .isVisible = [](const Asset&) { return true; },
    });
    for (const auto& [name, asset] : assets) {
        thumbnails.load(asset, true);
    }
    // Each of the six assets ends in one of the two counts. Pictures are keyed by name, so a
    // second delivery for one photo would not count twice.
    ASSERT_TRUE(
        tavrin::test::runEventLoopUntil([&] { return images.size() + unavailable == assets.size(); }));
    EXPECT_EQ(images.size(), 2u);
    // The short side is scaled to the target and the long side follows: 400 becomes 378, and 600 x
    // 378 / 400 = 567.
    EXPECT_EQ(images[QStringLiteral("jpeg")].size(), QSize(567, 378)) << "filling the square";
    EXPECT_EQ(images[QStringLiteral("jpeg")].format(), QImage::Format_RGB32);
    EXPECT_EQ(qAlpha(images[QStringLiteral("png")].pixel(0, 0)), 0) << "the PNG keeps its transparency";
    for (const char* name : {"gone", "empty", "giant", "damaged"}) {
        EXPECT_TRUE(thumbnails.isUnavailable(assets.at(QString::fromLatin1(name))->localIdentifier)) << name;
    }
    // One call for each photo given up, not one for each failed attempt.
    EXPECT_EQ(unavailable, 4);
}

} // namespace
} // namespace tavrin::gallery
