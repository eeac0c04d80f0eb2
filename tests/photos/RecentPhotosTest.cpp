/*
 * Checks how recent thumbnails are stored, judged and found again: the file format, the rule by
 * which a set covers the newest tiles, the encoding of one picture, and a model that saves its set
 * for the next one to read. The disk tests plant an encoded snapshot at the disk's own path and
 * read it back, or call encode and decode directly. In the model test two models in turn share one
 * container; saves wait for the scheduler's virtual time, while encoding and file work finish in
 * the event loop.
 */
#include "PhotosTestSupport.h"
#include "photos/RecentPhotoCache.h"
#include "photos/RecentPhotoDisk.h"
#include "photos/TavrinPhotos.h"
#include "support/MediaFixtures.h"

#include <QFile>
#include <random>

namespace tavrin::photos::test {
namespace {

using photostore::AccessLevel;
using photostore::AuthorizationStatus;
using photostore::PhotoError;
using tavrin::test::runEventLoopUntil;

QByteArray png() {
    return photostore::test::image("png", QSize(6, 4));
}

RecentPhotoRecord record(const char* id, QByteArray data, std::optional<int> pixels = 300) {
    return {QString::fromUtf8(id), QDateTime(QDate(2024, 5, 1), QTime(8, 30), Qt::UTC), std::move(data),
            pixels};
}

QStringList idsOf(const RecentPhotos& recent) {
    QStringList ids;
    for (const RecentPhoto& photo : recent.thumbnails) {
        ids.append(photo.record.id);
    }
    return ids;
}

class RecentPhotoDiskTest : public ::testing::Test {
protected:
    // Writes the encoded bytes to the path the disk reads from, so a test can plant a snapshot of
    // an old format or with bad records. WriteOnly truncates, so nothing of an earlier snapshot
    // stays behind.
    RecentPhotos readBack(const RecentPhotosSnapshot& snapshot) {
        QFile file(disk.path());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(RecentPhotoDisk::encode(snapshot));
        file.close();
        return disk.read();
    }

    tavrin::test::TestFolder folder;
    RecentPhotoDisk disk{folder.path()};
};

TEST_F(RecentPhotoDiskTest, ReadsWhatItWrote) {
    RecentPhotosSnapshot snapshot{3, 40, {record("A", png()), record("B", png(), std::nullopt)}};
    // Record B now lacks both its date and its pixel size, so the round trip has to keep an absent
    // value apart from a default one.
    snapshot.records[1].modified.reset();
    const RecentPhotos recent = readBack(snapshot);
    EXPECT_EQ(recent.snapshot(), snapshot);
    ASSERT_EQ(recent.thumbnails.size(), 2u);
    EXPECT_EQ(recent.thumbnails[0].image.size(), QSize(6, 4));
    EXPECT_EQ(RecentPhotoDisk::decode(RecentPhotoDisk::encode(snapshot)), snapshot);
}

TEST_F(RecentPhotoDiskTest, DamagedOrOtherFilesGiveWhatCanBeTrusted) {
    struct Case {
        const char* label;
        RecentPhotosSnapshot snapshot;
        QStringList ids;
    };
    // A wrong or absent format voids the whole file, while a bad record costs only itself. For a
    // repeated identifier the last record that decodes wins, at its own place: A, B, A gives B, A,
    // but when the second A is not an image the first one stays and the result is A, B.
    const Case cases[] = {
        {"format 2", {2, 5, {record("A", png())}}, {}},
        {"no format", {std::nullopt, 5, {record("A", png())}}, {}},
        {"a record that is not an image",
         {3, 5, {record("A", png()), record("B", "not an image"), record("C", png())}},
         {QStringLiteral("A"), QStringLiteral("C")}},
        {"a repeated identifier",
         {3, 5, {record("A", png()), record("B", png()), record("A", png(), 900)}},
         {QStringLiteral("B"), QStringLiteral("A")}},
        {"a repeated identifier whose last record is not an image",
         {3, 5, {record("A", png()), record("B", png()), record("A", "not an image")}},
         {QStringLiteral("A"), QStringLiteral("B")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RecentPhotos recent = readBack(c.snapshot);
        EXPECT_EQ(idsOf(recent), c.ids);
        if (!c.ids.isEmpty()) {
            EXPECT_EQ(recent.assetCount, 5);
        }
    }
    // Indexes 3 and 4 rely on the order of the table, so a new case belongs after them.
    const RecentPhotos deduplicated = readBack(cases[3].snapshot);
    EXPECT_EQ(deduplicated.thumbnails.back().record.requestedPixels, 900) << "the later record wins";

    const RecentPhotos lastDecodes = readBack(cases[4].snapshot);
    EXPECT_EQ(lastDecodes.thumbnails.front().record.data, png()) << "the last record that decodes wins";

    QFile file(disk.path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a property list");
    file.close();
    EXPECT_TRUE(disk.read().thumbnails.empty());
}

TEST_F(RecentPhotoDiskTest, DatesComeBackToTheMillisecond) {
    // Dates that came back a millisecond off, then random ones.
    std::vector<qint64> milliseconds = {1088440015699, 1096454992149, 1080789452715, 1084283177593,
                                        -751518803634, -1,            0,             978307200000};
    std::mt19937_64 random(18);
    std::uniform_int_distribution<qint64> anyDate(-2208988800000, 4102444800000); // 1900 to 2100
    for (int count = 0; count < 20000; ++count) {
        milliseconds.push_back(anyDate(random));
    }
    RecentPhotosSnapshot snapshot{RecentPhotosSnapshot::currentFormat, 1, {}};
    for (const qint64 ms : milliseconds) {
        // The data is not an image, which decode() lets through but a read from disk would drop,
        // so this test can't go through readBack().
        RecentPhotoRecord one = record("A", "x");
        one.id = QString::number(ms);
        one.modified = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        snapshot.records.push_back(std::move(one));
    }
    const auto decoded = RecentPhotoDisk::decode(RecentPhotoDisk::encode(snapshot));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->records.size(), milliseconds.size());
    int wrong = 0;
    for (std::size_t index = 0; index < milliseconds.size(); ++index) {
        const qint64 read = decoded->records[index].modified->toMSecsSinceEpoch();
        // Counts every wrong date but prints only the first five: with 8 wrong there are five
        // messages and the final check reports 8.
        if (read != milliseconds[index] && ++wrong <= 5) {
            ADD_FAILURE() << milliseconds[index] << " came back as " << read;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(RecentPhotosTest, CompleteThumbnailsCoverTheNewestTiles) {
    const auto photos = [](int count, std::optional<int> pixels) {
        return std::vector<RecentPhoto>(std::size_t(count), RecentPhoto{record("A", {}, pixels), {}});
    };
    struct Case {
        std::vector<RecentPhoto> thumbnails;
        std::optional<int> assetCount;
        int pixels;
        bool complete;
    };
    // The number needed is the smaller of 27 and the asset count, so 10 of 10 is complete and 9 of
    // 10 is not. An unknown count or an empty library is not complete either. Thumbnails made for
    // 300 pixels serve 300 but not 301, and an absent size counts as 0.
    const Case cases[] = {
        {photos(10, 300), std::nullopt, 300, false},
        {photos(0, 300), 0, 300, false},
        {photos(10, 300), 10, 300, true},
        {photos(9, 300), 10, 300, false},
        {photos(27, 300), 500, 300, true},
        {photos(27, 300), 500, 301, false},
        {photos(27, std::nullopt), 500, 0, true},
        {photos(27, std::nullopt), 500, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thumbnails.size());
        const RecentPhotos recent{c.thumbnails, c.assetCount};
        EXPECT_EQ(recent.completeThumbnails(27, c.pixels).has_value(), c.complete);
    }
}

TEST(RecentPhotoCacheTest, EncodesToTheTargetSizeAndFormat) {
    struct Case {
        QSize size;
        bool alpha;
        int pixels;
        QSize stored;
        const char* format;
    };
    // The expected sizes fit a limit on the longer side: the requested pixels, but no less than
    // 660. So 1320 by 990 at 659 becomes 660 by 495, 1322 by 100 at 661 becomes 661 by 50, and 400
    // by 300 stays unscaled even at 100.
    const Case cases[] = {
        {{400, 300}, false, 100, {400, 300}, "jpeg"},
        {{1320, 990}, false, 659, {660, 495}, "jpeg"},
        {{1320, 990}, true, 660, {660, 495}, "png"},
        {{1322, 100}, false, 661, {661, 50}, "jpeg"},
    };
    for (const Case& c : cases) {
        // The green fill is opaque in both formats, so PNG is expected for having an alpha
        // channel, not for transparent pixels.
        QImage image(c.size, c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.fill(Qt::green);
        const QByteArray data = RecentPhotoCache::encode(image, c.pixels);
        const QImage decoded = QImage::fromData(data);
        EXPECT_EQ(decoded.size(), c.stored);
        EXPECT_EQ(data.startsWith("\x89PNG"), QByteArray(c.format) == "png");
    }
}

class RecentCacheModelTest : public ::testing::Test {
protected:
    RecentCacheModelTest() {
        library.setStatus(AccessLevel::ReadWrite, AuthorizationStatus::Authorized);
        for (int i = 0; i < 2; ++i) {
            const auto error = waitFor<std::optional<PhotoError>>([&](auto done) {
                library.owner->performChanges(
                    [data = png()](photostore::ChangeRequest& request) {
                        request.createAssetFromData(photostore::ResourceType::Photo, data);
                    },
                    std::move(done));
            });
            EXPECT_FALSE(error);
        }
    }

    QString cacheFile() const { return RecentPhotoDisk(container.caches()).path(); }

    Library library;
    tavrin::test::TestFolder root;
    AppContainer container = *AppContainer::open(root.path());
    ManualScheduler scheduler;
};

TEST_F(RecentCacheModelTest, ThumbnailsAreSavedOncePerBurstAndReadAtTheNextStart) {
    QImage thumbnail(200, 200, QImage::Format_RGB32);
    thumbnail.fill(Qt::red);
    {
        // This model is gone before the next one is built, so the second can learn of the
        // thumbnail only from the file.
        TavrinPhotos model(*library.app, scheduler, container);
        int published = 0;
        QObject::connect(&model, &TavrinPhotos::recentChanged, [&published] { ++published; });
        finish(model.refreshAndWait());
        ASSERT_EQ(model.assetCount(), 2);
        const photostore::Asset& newest = *model.assets()[1];

        // Virtual time stands at 0.1 from here until the encoding is done. The save left by the
        // refresh would fall due by 0.2; the thumbnail replaces it with one due after 0.2 and by
        // 0.3, hence no publication at the first step below and one at the second.
        scheduler.advance(0.1);
        ASSERT_TRUE(model.needsRecentThumbnail(newest, 200));
        model.cacheThumbnail(thumbnail, newest, 200);
        model.cacheThumbnail(thumbnail, newest, 200); // one encoding per asset at a time
        ASSERT_FALSE(model.needsRecentThumbnail(newest, 200));
        ASSERT_TRUE(runEventLoopUntil([&] { return model.cachedThumbnail(newest, 200).has_value(); }));

        scheduler.advance(0.1); // past the first save's time: it was replaced
        EXPECT_EQ(published, 0);
        scheduler.advance(0.1);
        EXPECT_EQ(published, 1);
        EXPECT_EQ(idsOf(model.recent()), QStringList{newest.localIdentifier});
        EXPECT_EQ(model.recent().assetCount, 2);
        // The signal does not mean that the file is written yet, so the file is awaited
        // separately.
        ASSERT_TRUE(runEventLoopUntil([&] { return QFile::exists(cacheFile()); }));
        EXPECT_FALSE(model.cachedThumbnail(newest, 201)) << "made for 200 pixels";
    }

    TavrinPhotos restarted(*library.app, scheduler, container);
    ASSERT_EQ(restarted.recent().thumbnails.size(), 1u);
    EXPECT_EQ(restarted.recent().assetCount, 2);
    EXPECT_EQ(restarted.recent().thumbnails[0].image.size(), QSize(200, 200));

    // Limited access keeps no cache: the file goes and nothing is published.
    library.setStatus(AccessLevel::ReadWrite, AuthorizationStatus::Limited);
    // The list is empty by the time refresh() returns, while the removal of the file is awaited in
    // the event loop.
    restarted.refresh(false);
    EXPECT_TRUE(restarted.recent().thumbnails.empty());
    EXPECT_TRUE(runEventLoopUntil([&] { return !QFile::exists(cacheFile()); }));
}

} // namespace
} // namespace tavrin::photos::test
