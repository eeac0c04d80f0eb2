/*
 * Checks which picture a card shows, and which ones it reports, when data, artwork and answers
 * come in different orders. Pictures wraps a CardPictures and records its callbacks. A call to
 * update says what the card now holds and may ask the reader for a decode or a file read; the
 * answer returns through the request's done callback. One test runs the worker reader with an
 * event loop, while the others use HeldReader to choose when each answer arrives.
 */
#include "cards/CardPictures.h"
#include "support/MediaFixtures.h"
#include "support/TestFolder.h"

#include <QImage>
#include <gtest/gtest.h>

namespace tavrin::cards {
namespace {

using link::Destination;

// A reader whose answers the test hands out.
struct HeldReader final : CardPictureReader {
    struct Request {
        QByteArray data;
        Wanted wanted;
        std::function<void(std::optional<QImage>)> done;
        // Reads the shared flag at the time of the call, so a test also sees a withdrawal made
        // after the request was stored.
        bool stillWanted() const { return wanted->load(); }
        // Runs the card's callback directly, so its effects can be checked on the next line.
        void second(std::optional<QImage> image) const { done(std::move(image)); }
    };
    std::vector<Request> decodes;
    std::vector<Request> reads;
    void decode(QByteArray data, Wanted wanted, std::function<void(std::optional<QImage>)> done) override {
        decodes.push_back({std::move(data), std::move(wanted), std::move(done)});
    }
    void readFile(QString path, Wanted wanted, std::function<void(std::optional<QImage>)> done) override {
        // The path is kept as UTF-8 in the data field, so both kinds of request share one type.
        reads.push_back({path.toUtf8(), std::move(wanted), std::move(done)});
    }
};

QImage picture(QImage::Format format = QImage::Format_RGB32) {
    QImage image(40, 30, format);
    // Formats other than RGB32 get a half transparent blue, so a picture with an alpha channel
    // also has see-through pixels.
    image.fill(format == QImage::Format_RGB32 ? QColor(Qt::red) : QColor(0, 0, 255, 128));
    return image;
}

struct Pictures {
    // The callbacks capture this, so the object must stay where it was built. pictures is declared
    // last, which builds it after the members its callbacks use and destroys it before them.
    explicit Pictures(CardPictureReader& reader)
        : pictures(reader, [this] { return now; }, [this](const QImage& image) { decoded.push_back(image); },
                   [this](const QImage& image) { artwork.push_back(image); }, [this] { ++changes; }) {}
    double now = 50;
    std::vector<QImage> decoded;
    std::vector<QImage> artwork;
    int changes = 0;
    CardPictures pictures;
};

TEST(CardPictures, PicturesOutsideTheLimitsShowTheDocumentIconAndReportNothing) {
    WorkerCardPictureReader reader;
    struct Case {
        const char* name;
        QByteArray data;
        bool decodes;
    };
    // A picture padded after its end to a given length.
    const auto padded = [](qsizetype length) {
        QByteArray data = photostore::test::image("jpeg", QSize(64, 48));
        // Zero bytes after the JPEG's end leave the picture readable, so only the length is put to
        // the test. The length must be larger than the encoded picture.
        data.append(length - data.size(), '\0');
        return data;
    };
    // Both limits are inclusive: a width of 640 and 98,304 bytes (96 * 1024) still decode, and one
    // more of either does not.
    const std::vector<Case> cases = {
        {"640 pixels wide", photostore::test::image("jpeg", QSize(640, 480)), true},
        {"641 pixels wide", photostore::test::image("png", QSize(641, 10)), false},
        {"98,304 bytes", padded(98'304), true},
        {"98,305 bytes", padded(98'305), false},
        {"not a picture", QByteArray("not a picture"), false},
    };
    for (const Case& c : cases) {
        Pictures card(reader);
        card.pictures.update({c.data, std::nullopt, QStringLiteral("IMG_1.JPG"), true, Destination::Photos});
        EXPECT_TRUE(card.pictures.typeIcon().isNull()) << c.name; // a card with data waits for its picture
        // The worker's answer needs a running event loop. The second change is awaited because the
        // answer has been handled by then.
        ASSERT_TRUE(test::runEventLoopUntil([&] { return card.changes > 1; })) << c.name;
        EXPECT_EQ(card.pictures.matchingBitmap() != nullptr, c.decodes) << c.name;
        EXPECT_EQ(card.decoded.size(), c.decodes ? 1u : 0u) << c.name;
        // The icon is the fallback: a card ends with either a decoded picture or an icon, not
        // both.
        EXPECT_EQ(card.pictures.typeIcon().isNull(), c.decodes) << c.name;
        if (c.decodes) {
            // The time comes from the fixture's clock, which stands at 50.
            EXPECT_EQ(card.pictures.matchingBitmap()->readyAt, 50);
            EXPECT_FALSE(card.pictures.ownPicture().isNull());
        }
    }
}

TEST(CardPictures, AnAnswerForDataTheCardNoLongerHoldsIsDropped) {
    HeldReader reader;
    Pictures card(reader);
    card.pictures.update({QByteArray("first"), std::nullopt, std::nullopt, true, Destination::Photos});
    card.pictures.update({QByteArray("second"), std::nullopt, std::nullopt, true, Destination::Photos});
    ASSERT_EQ(reader.decodes.size(), 2u);
    EXPECT_FALSE(reader.decodes[0].stillWanted()); // a worker skips it when its turn comes
    EXPECT_TRUE(reader.decodes[1].stillWanted());
    // Answers the withdrawn request all the same, as a worker that had already begun decoding
    // might. The card has to drop the answer itself.
    reader.decodes[0].second(picture());
    EXPECT_EQ(card.pictures.matchingBitmap(), nullptr);
    EXPECT_TRUE(card.decoded.empty());
    reader.decodes[1].second(picture());
    ASSERT_NE(card.pictures.matchingBitmap(), nullptr);
    EXPECT_EQ(card.pictures.matchingBitmap()->data, QByteArray("second"));
    // Back to the first data: the picture of the second is no longer the card's.
    card.pictures.update({QByteArray("first"), std::nullopt, std::nullopt, true, Destination::Photos});
    // A bitmap counts only for the data it was decoded from, and the first data's answer was
    // dropped earlier, so the card has none until a new decode answers.
    EXPECT_EQ(card.pictures.matchingBitmap(), nullptr);
}

// The data goes before its decode had its turn (the worker skips it), then comes back: it is asked for
// again and the card gets its picture.
TEST(CardPictures, DataThatGoesAndComesBackBeforeItsDecodeRanIsDecodedAgain) {
    HeldReader reader;
    Pictures card(reader);
    card.pictures.update({QByteArray("data"), std::nullopt, std::nullopt, true, Destination::Photos});
    // Taking the data away withdraws the request without making another, so the count stays at 1.
    card.pictures.update({std::nullopt, std::nullopt, std::nullopt, true, Destination::Photos});
    ASSERT_EQ(reader.decodes.size(), 1u);
    EXPECT_FALSE(reader.decodes[0].stillWanted());
    card.pictures.update({QByteArray("data"), std::nullopt, std::nullopt, true, Destination::Photos});
    // The same bytes must lead to a new request: the first one stays withdrawn, and waiting for it
    // would leave the card without a picture.
    ASSERT_EQ(reader.decodes.size(), 2u);
    EXPECT_TRUE(reader.decodes[1].stillWanted());
    reader.decodes[1].second(picture());
    ASSERT_NE(card.pictures.matchingBitmap(), nullptr);
    EXPECT_EQ(card.decoded.size(), 1u);
}

TEST(CardPictures, AnAnswerAfterTheCardIsGoneTouchesNothing) {
    HeldReader reader;
    auto card = std::make_unique<Pictures>(reader);
    card->pictures.update({QByteArray("data"), QStringLiteral("/art.png"), std::nullopt, true, Destination::Photos});
    // The stored requests keep the flags and callbacks alive after the card is destroyed. Data and
    // an artwork path were both given, so a pending decode and a pending file read are both
    // covered.
    card.reset();
    EXPECT_FALSE(reader.decodes[0].stillWanted());
    EXPECT_FALSE(reader.reads[0].stillWanted());
    reader.decodes[0].second(picture());
    reader.reads[0].second(picture());
    SUCCEED(); // under the sanitizers a touch of the gone card fails the run
}

TEST(CardPictures, AnIncomingMovieFrameWithTransparencyIsShownButNotReported) {
    struct Case {
        const char* name;
        QString filename;
        QImage::Format format;
        bool receiving;
        bool reported;
    };
    // Only incoming cards report a picture, and a movie's picture with alpha is held back even
    // then. In each case the card still shows what was decoded.
    const std::vector<Case> cases = {
        {"photo with alpha", QStringLiteral("IMG_1.PNG"), QImage::Format_ARGB32, true, true},
        {"movie without alpha", QStringLiteral("IMG_2.MOV"), QImage::Format_RGB32, true, true},
        {"movie with alpha", QStringLiteral("IMG_3.MOV"), QImage::Format_ARGB32, true, false},
        {"outgoing photo", QStringLiteral("IMG_4.JPG"), QImage::Format_RGB32, false, false},
    };
    for (const Case& c : cases) {
        HeldReader reader;
        Pictures card(reader);
        card.pictures.update({QByteArray("data"), std::nullopt, c.filename, c.receiving, Destination::Photos});
        reader.decodes[0].second(picture(c.format));
        EXPECT_NE(card.pictures.matchingBitmap(), nullptr) << c.name;
        EXPECT_EQ(card.decoded.size(), c.reported ? 1u : 0u) << c.name;
    }
}

TEST(CardPictures, LocalArtworkComesFirstAndAnUnreadableFileChangesNothing) {
    HeldReader reader;
    Pictures card(reader);
    card.pictures.update({std::nullopt, QStringLiteral("/cube.png"), std::nullopt, true, Destination::Photos});
    ASSERT_EQ(reader.reads.size(), 1u);
    EXPECT_TRUE(card.pictures.typeIcon().isNull()); // artwork cards pick no icon
    reader.reads[0].second(std::nullopt);
    EXPECT_TRUE(card.pictures.ownPicture().isNull());
    card.pictures.update({QByteArray("data"), QStringLiteral("/cube2.png"), std::nullopt, true, Destination::Photos});
    // The formats tell the sources apart: the artwork is ARGB32 and the decoded data RGB32. The
    // decode answers last and still does not replace the artwork. The single artwork report shows
    // that the unreadable file was not reported.
    reader.reads[1].second(picture(QImage::Format_ARGB32));
    reader.decodes[0].second(picture());
    EXPECT_EQ(card.artwork.size(), 1u);
    EXPECT_EQ(card.pictures.ownPicture().format(), QImage::Format_ARGB32);
}

TEST(CardPictures, AnArrivingArchiveInTheFilesTabShowsItsIconBeforeItsPicture) {
    HeldReader reader;
    Pictures files(reader);
    files.pictures.update({QByteArray("data"), std::nullopt, QStringLiteral("Backup.zip"), true, Destination::Files});
    EXPECT_TRUE(files.pictures.usesArchiveIcon());
    reader.decodes[0].second(picture());
    // Equal cache keys mean that both are the same shared image, so the decoded picture has not
    // replaced the icon.
    EXPECT_EQ(files.pictures.ownPicture().cacheKey(), files.pictures.typeIcon().cacheKey());
    Pictures photos(reader);
    photos.pictures.update({QByteArray("data"), std::nullopt, QStringLiteral("Backup.zip"), true, Destination::Photos});
    EXPECT_FALSE(photos.pictures.usesArchiveIcon());
}

} // namespace
} // namespace tavrin::cards
