/*
 * Checks the thumbnail cache on disk by the files it leaves: a PNG per disk name, a total held to
 * 32 MiB, and the least recently used going first. The fixture sets modification times back in
 * place of waiting, which makes the order of trimming predictable. Tests write through the store
 * or plant files straight into its directory, then compare what is left there with what should be.
 */
#include "files/thumbnails/ThumbnailDiskStore.h"

#include "ThumbnailTestSupport.h"
#include "platform/settings/AppContainer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace tavrin::files::test {
namespace {

constexpr qint64 kMiB = 1024 * 1024;

class ThumbnailDiskStoreTest : public ::testing::Test {
protected:
    QString directory() const { return folder_.file(QStringLiteral("TavrinFileThumbnails-v1")); }

    // A file of `size` bytes (sparse, so cheap) last used `secondsAgo` before now.
    QString oldFile(const QString& name, qint64 size, int secondsAgo) {
        QDir().mkpath(directory());
        const QString path = directory() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.resize(size));
        // Comes after the resize, which would itself renew the modification time and make the file
        // look new.
        age(file, secondsAgo);
        return path;
    }

    // Sets the modification time, which the trimming tests rely on as the time of last use. The
    // file must be open, or setFileTime fails.
    static void age(QFile& file, int secondsAgo) {
        EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-secondsAgo),
                                     QFileDevice::FileModificationTime));
    }

    static void age(const QString& path, int secondsAgo) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        age(file, secondsAgo);
    }

    QStringList remaining() const { return QDir(directory()).entryList(QDir::Files, QDir::Name); }

    static qint64 totalSize(const QString& directory) {
        qint64 total = 0;
        for (const QFileInfo& info : QDir(directory).entryInfoList(QDir::Files)) {
            total += info.size();
        }
        return total;
    }

    // The single transparent pixel makes comparisons after a round trip fail if alpha is lost on
    // the way.
    static QImage picture(QColor colour = QColor(30, 120, 220)) {
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(colour);
        image.setPixelColor(0, 0, Qt::transparent);
        return image;
    }

    // Fills every pixel, alpha included, with random bits that PNG cannot shrink, so the file's
    // size is close to side × side × 4 bytes. A side of 740 gives about 2,190,400.
    static QImage noise(int side) {
        QImage image(side, side, QImage::Format_ARGB32);
        auto* random = QRandomGenerator::global();
        for (int y = 0; y < side; ++y) {
            // A line of this format is exactly one quint32 per pixel, so side values fill it
            // without running past its end.
            random->fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), side);
        }
        return image;
    }

    tavrin::test::TestFolder folder_;
    // Needs folder_ declared before it, since directory() asks that folder for the path.
    ThumbnailDiskStore store_{directory()};
    const ThumbnailKey key_{entryNamed(QStringLiteral("photo.jpg")), 2.0};
};

TEST_F(ThumbnailDiskStoreTest, LivesInTheCachesFolderAndTouchesNothingUntilWritten) {
    const auto container = AppContainer::open(folder_.file(QStringLiteral("container")));
    ASSERT_TRUE(container);
    EXPECT_EQ(ThumbnailDiskStore::directoryIn(container->caches()),
              container->caches() + QStringLiteral("/TavrinFileThumbnails-v1"));
    EXPECT_EQ(ThumbnailDiskStore::kByteLimit, 33554432);

    // Reading and trimming with no directory yet must be harmless and must not create it; only a
    // write may.
    EXPECT_TRUE(store_.read(key_).isNull());
    store_.trim();
    EXPECT_FALSE(QFileInfo::exists(directory()));
}

TEST_F(ThumbnailDiskStoreTest, StoresAPngPerDiskNameAndReadsItBack) {
    store_.write(picture(), key_.diskName());
    const QString file = directory() + QLatin1Char('/') + key_.diskName() + QStringLiteral(".png");
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(QImageReader(file).format(), "png");

    const QImage read = store_.read(key_);
    // QImage equality also compares formats, and a decoded PNG may come back in another one, so
    // the picture is converted first.
    EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), picture());

    // A later write of the same name replaces the picture whole.
    store_.write(picture(Qt::darkGreen), key_.diskName());
    EXPECT_EQ(store_.read(key_).convertToFormat(QImage::Format_ARGB32), picture(Qt::darkGreen));
    EXPECT_EQ(remaining().size(), 1);
}

TEST_F(ThumbnailDiskStoreTest, RefusesNamesThatAreNotDiskNames) {
    // Made beforehand so that a file written through the climbing name would have a place to land
    // and be noticed.
    QDir().mkpath(folder_.file(QStringLiteral("x")));
    // A path that leaves the directory, an empty name, a name in capitals, and one a character too
    // long: none may even cause the directory to be created.
    for (const QString& name : {QStringLiteral("../x/evil"), QString(), key_.diskName().toUpper(),
                                key_.diskName() + QStringLiteral("0")}) {
        store_.write(picture(), name);
    }
    EXPECT_FALSE(QFileInfo::exists(directory()));
    EXPECT_TRUE(QDir(folder_.file(QStringLiteral("x"))).isEmpty());
}

TEST_F(ThumbnailDiskStoreTest, LeavesUndecodableFilesAndDeletesBlankTorrentPictures) {
    // Planted under the key's own name, so the read really opens it and fails at decoding, not at
    // finding the file.
    const QString broken = oldFile(key_.diskName() + QStringLiteral(".png"), 0, 10);
    writeBytes(broken, "not a png");
    EXPECT_TRUE(store_.read(key_).isNull());
    EXPECT_TRUE(QFileInfo::exists(broken));

    const ThumbnailKey torrent{entryNamed(QStringLiteral("film.torrent")), 2.0};
    // One even grey counts as blank for a torrent. The write takes it, and the read then returns
    // nothing and removes the file.
    QImage grey(40, 40, QImage::Format_RGB32);
    grey.fill(QColor(140, 140, 140));
    store_.write(grey, torrent.diskName());
    EXPECT_TRUE(store_.read(torrent).isNull());
    EXPECT_FALSE(
        QFileInfo::exists(directory() + QLatin1Char('/') + torrent.diskName() + QStringLiteral(".png")));
}

TEST_F(ThumbnailDiskStoreTest, TrimsOldestFirstAndAReadRefreshesLastUse) {
    for (const bool readFirst : {false, true}) {
        SCOPED_TRACE(readFirst ? "after a read of the oldest" : "untouched");
        // Each round starts from an empty directory, or files left by the first would change the
        // total of the second.
        QDir(directory()).removeRecursively();
        store_.write(picture(), key_.diskName());
        const QString stored = key_.diskName() + QStringLiteral(".png");
        // The picture is now the oldest at 300 seconds, before b at 200 and c at 100. With two
        // files of 16 MiB the total is over the limit by just the size of this picture.
        age(directory() + QLatin1Char('/') + stored, 300);
        oldFile(QStringLiteral("b.png"), 16 * kMiB, 200);
        oldFile(QStringLiteral("c.png"), 16 * kMiB, 100);
        if (readFirst) {
            // The read makes the picture the newest, so b becomes the oldest and is the one to go.
            // Without it the picture goes, and the exact 32 MiB that stay are within the limit.
            EXPECT_FALSE(store_.read(key_).isNull());
        }
        store_.trim();
        // Removing one file is enough to get back to 32 MiB.
        QStringList expected = readFirst ? QStringList({stored, QStringLiteral("c.png")})
                                         : QStringList({QStringLiteral("b.png"), QStringLiteral("c.png")});
        // remaining() lists by name, and where the disk name falls beside c.png is not fixed here.
        expected.sort();
        EXPECT_EQ(remaining(), expected);
    }
}

TEST_F(ThumbnailDiskStoreTest, AWriteTrimsLeastRecentlyUsedUntilWithinTheLimit) {
    // 31 MiB of older pictures, then a new one of about 2 MiB.
    for (int index = 0; index < 31; ++index) {
        // Ages run from 1000 seconds for index 0 down to 970 for index 30, so lower numbers must
        // go first. The two-digit names keep the listing in the same order.
        oldFile(QStringLiteral("old%1.png").arg(index, 2, 10, QLatin1Char('0')), kMiB, 1000 - index);
    }
    const QImage big = noise(740);
    store_.write(big, key_.diskName());
    const qint64 newSize =
        QFileInfo(directory() + QLatin1Char('/') + key_.diskName() + QStringLiteral(".png")).size();
    // Guards the sums below: above 1 MiB the write must push the total over the limit, so at least
    // one old file has to go.
    ASSERT_GT(newSize, kMiB);
    ASSERT_LT(newSize, 3 * kMiB);

    const qint64 over = 31 * kMiB + newSize - ThumbnailDiskStore::kByteLimit;
    // Rounds up to whole files of 1 MiB. A new file of 2 MiB and 93,248 bytes is over by 1 MiB and
    // 93,248 bytes, so 2 files go and 30 of the 32 are left.
    const int removed = static_cast<int>((over + kMiB - 1) / kMiB);
    const QStringList left = remaining();
    EXPECT_LE(totalSize(directory()), ThumbnailDiskStore::kByteLimit);
    EXPECT_EQ(left.size(), 32 - removed);
    EXPECT_TRUE(left.contains(key_.diskName() + QStringLiteral(".png")));
    // The oldest went, the rest stayed.
    for (int index = 0; index < 31; ++index) {
        EXPECT_EQ(left.contains(QStringLiteral("old%1.png").arg(index, 2, 10, QLatin1Char('0'))),
                  index >= removed)
            << index;
    }
}

TEST_F(ThumbnailDiskStoreTest, NeverWritesAPictureLargerThanTheLimit) {
    // Random pixels do not compress: about 36 MB of PNG.
    store_.write(noise(3000), key_.diskName());
    // The picture alone exceeds the limit of 33,554,432 bytes, so no amount of trimming other
    // files could make room for it.
    EXPECT_FALSE(
        QFileInfo::exists(directory() + QLatin1Char('/') + key_.diskName() + QStringLiteral(".png")));
}

} // namespace
} // namespace tavrin::files::test
