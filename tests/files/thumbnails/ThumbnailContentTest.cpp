/*
 * Follows sample files from a container's documents folder through the library, the renderer and
 * the provider to a finished thumbnail, and judges the picture by its size and by the share of its
 * pixels that have an expected colour. The fixture owns that chain: entry() finds a written file
 * in the library's listing, and thumbnail() loads it at a scale and waits for the result. Files
 * with nothing to draw must still end in a type icon that has a picture. The tests outside the
 * fixture call the video, PDF and text readers directly on paths.
 */
#include "ThumbnailTestSupport.h"
#include "files/FileServices.h"
#include "files/TavrinFileLibrary.h"
#include "files/thumbnails/ImageDecoding.h"
#include "files/thumbnails/PdfPicture.h"
#include "files/thumbnails/TextPage.h"
#include "files/thumbnails/ThumbnailDiskStore.h"
#include "files/thumbnails/ThumbnailProvider.h"
#include "files/thumbnails/VideoFrame.h"
#include "platform/settings/AppContainer.h"

#include <QUuid>
#include <functional>
#include <gtest/gtest.h>

namespace tavrin::files::test {
namespace {

// The bounds in these colour checks leave room for lossy encoding and smoothed edges, so a white
// pixel may come back as 245 and still count.
bool isWhite(QColor colour) {
    return colour.alpha() == 255 && colour.red() > 240 && colour.green() > 240 && colour.blue() > 240;
}
// value() is the largest of the three channels, so a bound of 90 holds red, green and blue all
// below it.
bool isDark(QColor colour) {
    return colour.alpha() == 255 && colour.value() < 90;
}
// Alpha is not looked at here, unlike in the white, dark and green checks. The movie's colour
// (220, 20, 20) passes with 40 to spare on red and 70 on the others.
bool isRed(QColor colour) {
    return colour.red() > 180 && colour.green() < 90 && colour.blue() < 90;
}
bool isTransparent(QColor colour) {
    return colour.alpha() == 0;
}
bool isGreen(QColor colour) {
    return colour.alpha() == 255 && colour.green() > 200 && colour.red() < 60 && colour.blue() < 60;
}

// A library over a container in a test folder, and thumbnails made from its files.
class ThumbnailContentTest : public ::testing::Test {
protected:
    // Each member is built from the ones before it: the container from the folder, the library
    // from the container, the renderer from the library, the provider from the renderer. The
    // language follows the order of the declarations below, not of this list, so the two must stay
    // in step.
    ThumbnailContentTest()
        : container_(*AppContainer::open(folder_.file(QStringLiteral("container")))),
          library_(FileLibraryStore::Locations::of(container_), FileServices::standard(container_.root())),
          renderer_(library_), provider_(renderer_, ThumbnailDiskStore::directoryIn(container_.caches())) {}

    // Runs before the members are destroyed, so generations still in flight and pending work of
    // the disk cache end while the provider, the library and the folder exist.
    ~ThumbnailContentTest() override {
        EXPECT_TRUE(tavrin::test::runEventLoopUntil([&] { return provider_.generationsInFlight() == 0; }));
        wait(provider_.diskCache().idle());
    }

    QString document(const QString& name) const { return container_.documents() + QLatin1Char('/') + name; }

    // Takes the entry from the library's own listing, so a test loads what the library would
    // really hand out. A name that is not listed is recorded as a failure, and a made-up entry is
    // returned so that the caller can go on.
    TavrinFileEntry entry(const QString& name) {
        for (const TavrinFileEntry& listed : wait(library_.files())) {
            if (listed.name == name) {
                return listed;
            }
        }
        ADD_FAILURE() << "not listed: " << name.toStdString();
        return entryNamed(name);
    }

    ThumbnailPtr thumbnail(const QString& name, double scale = 2.0) {
        return wait(provider_.load({entry(name), scale}));
    }

    tavrin::test::TestFolder folder_;
    AppContainer container_;
    TavrinFileLibrary library_;
    FileThumbnailRenderer renderer_;
    ThumbnailProvider provider_;
};

TEST_F(ThumbnailContentTest, DrawsTheContentOfEachKindOfFile) {
    const struct {
        const char* name;
        std::function<void(const QString&)> write;
        std::function<void(const QImage&)> check;
    } cases[] = {
        {"turned.jpg", writeTurnedJpeg,
         [](const QImage& image) {
             // Stored 200 × 100 with a quarter turn: shown upright at its own size (no enlarging).
             EXPECT_EQ(image.size(), QSize(100, 200));
             // After the turn the red part is the upper 100 × 100 square. The share is 0.9 and not
             // 1 because JPEG blurs colours where areas meet.
             EXPECT_GT(shareOf(image.copy(0, 0, 100, 100), isRed), 0.9);
         }},
        {"alpha.png", writeAlphaPng,
         [](const QImage& image) {
             EXPECT_EQ(image.size(), QSize(300, 200));
             EXPECT_TRUE(image.hasAlphaChannel());
             // Columns 140 to 159 are left out of both samples, so blending where the transparent
             // and green parts meet does not count.
             EXPECT_GT(shareOf(image.copy(0, 0, 140, 200), isTransparent), 0.99);
             EXPECT_GT(shareOf(image.copy(160, 0, 140, 200), isGreen), 0.99);
         }},
        {"page.pdf", writePdf,
         [](const QImage& image) {
             // A4 scaled so that its longest side is the limit, drawn on white.
             EXPECT_EQ(image.height(), 352);
             // A4 is 210 × 297 mm, so a height of 352 gives 352 × 210 / 297 = 248.9 pixels of
             // width; one pixel of rounding is allowed.
             EXPECT_NEAR(image.width(), 249, 1);
             // Samples the dark area at the top left and the empty paper at the lower right. The
             // second one ends at x = 240 and y = 350, just inside the 249 × 352 page.
             EXPECT_GT(shareOf(image.copy(0, 0, 120, 170), isDark), 0.95);
             EXPECT_GT(shareOf(image.copy(130, 180, 110, 170), isWhite), 0.95);
         }},
        {"clip.mp4", [](const QString& path) { writeMp4(path, QColor(220, 20, 20)); },
         [](const QImage& image) {
             // The movie is smaller than the limit of 352 and keeps its own size, as the turned
             // photo does.
             EXPECT_EQ(image.size(), QSize(160, 120));
             EXPECT_GT(shareOf(image, isRed), 0.9);
         }},
        {"notes.txt",
         [](const QString& path) {
             writeBytes(path, "Shopping\n\tbread\n\tmilk\n" + QByteArray(40, 'x') + "\nend\n");
         },
         [](const QImage& image) {
             EXPECT_EQ(image.height(), 352);
             EXPECT_LT(image.width(), image.height());
             // A page of text is mostly paper with some ink. A blank page would give a share of 1
             // and fail the upper bound, and a wrongly filled one would fail the lower.
             const double white = shareOf(image, isWhite);
             EXPECT_GT(white, 0.8);
             EXPECT_LT(white, 0.999) << "no text drawn";
         }},
    };
    for (const auto& testCase : cases) {
        const QString name = QString::fromUtf8(testCase.name);
        SCOPED_TRACE(testCase.name);
        testCase.write(document(name));
        const ThumbnailPtr made = thumbnail(name);
        // Asserted before the pixel checks, which would say nothing useful about an icon or a null
        // image.
        ASSERT_FALSE(made->usesSystemIcon());
        ASSERT_FALSE(made->image().isNull());
        EXPECT_LE(std::max(made->image().width(), made->image().height()), 352);
        testCase.check(made->image());
    }
}

TEST_F(ThumbnailContentTest, ScalesLargePicturesDownToTheLimit) {
    QImage big(2000, 1000, QImage::Format_RGB32);
    big.fill(Qt::red);
    ASSERT_TRUE(big.save(document(QStringLiteral("big.jpg")), "JPEG"));
    // Scale 3 allows 3 × 176 = 528 pixels on the longest side, and the 2:1 shape then gives 264
    // for the other.
    EXPECT_EQ(thumbnail(QStringLiteral("big.jpg"), 3.0)->image().size(), QSize(528, 264));
}

TEST_F(ThumbnailContentTest, RefusesOversizedImagesBeforeDecoding) {
    // The wide picture claims only 40000 × 10 = 400,000 pixels, so it must be refused for the
    // length of its side and not for its area. Bytes that are no image at all, or no bytes, have
    // an outcome of their own.
    const struct {
        const char* name;
        QByteArray bytes;
        DecodedImage::Outcome outcome;
    } cases[] = {
        {"huge.png", pngHeaderClaiming({100000, 100000}), DecodedImage::Outcome::TooLarge},
        {"wide.png", pngHeaderClaiming({40000, 10}), DecodedImage::Outcome::TooLarge},
        {"huge.jpg", jpegClaiming({60000, 60000}), DecodedImage::Outcome::TooLarge},
        {"junk.png", QByteArray("\x89PNG\r\n\x1a\n garbage", 17), DecodedImage::Outcome::Unreadable},
        {"empty.jpg", QByteArray(), DecodedImage::Outcome::Unreadable},
    };
    for (const auto& testCase : cases) {
        const QString name = QString::fromUtf8(testCase.name);
        SCOPED_TRACE(testCase.name);
        writeBytes(document(name), testCase.bytes);
        // The decoder is asked directly because the thumbnail below shows only that an icon was
        // used, not whether the file was too large or unreadable.
        EXPECT_EQ(decodeImage(document(name), 352).outcome, testCase.outcome);
        const ThumbnailPtr made = thumbnail(name);
        EXPECT_TRUE(made->usesSystemIcon());
        EXPECT_FALSE(made->image().isNull());
    }
}

TEST_F(ThumbnailContentTest, GivesTypeIconsWhenThereIsNoContentToDraw) {
    writeBytes(document(QStringLiteral("photos.zip")), "PK\x03\x04 not really");
    // The length is given because a QByteArray made from the bare literal ends at the first NUL:
    // this file would be empty, and binary.txt below would be the plain word "text".
    writeBytes(document(QStringLiteral("blob.bin")), QByteArray("\x00\x01\x02", 3));
    writeBytes(document(QStringLiteral("binary.txt")), QByteArray("text\x00with a NUL", 14));
    for (const QString& name :
         {QStringLiteral("photos.zip"), QStringLiteral("blob.bin"), QStringLiteral("binary.txt")}) {
        SCOPED_TRACE(name.toStdString());
        const ThumbnailPtr made = thumbnail(name);
        EXPECT_TRUE(made->usesSystemIcon());
        EXPECT_FALSE(made->image().isNull());
    }

    // An unavailable entry is not opened; an entry the library cannot open gets the same icon.
    TavrinFileEntry gone = entryNamed(QStringLiteral("gone.png"));
    // A freshly made UUID refers to nothing in the library, so opening the entry has to fail even
    // when it is marked available.
    gone.id = TavrinFileEntry::ID::reference(QUuid::createUuid());
    for (const bool available : {false, true}) {
        gone.isAvailable = available;
        const ThumbnailPtr made = wait(provider_.load({gone, 2.0}));
        EXPECT_TRUE(made->usesSystemIcon());
        EXPECT_FALSE(made->image().isNull());
    }
}

// A renderer that goes while it renders (the window closing) lets the render end without it: the
// file is opened on the library's side, and the render ends with a type icon.
TEST_F(ThumbnailContentTest, ARenderEndsWithAnIconWhenTheRendererGoesWhileItRuns) {
    writeAlphaPng(document(QStringLiteral("harbour.png")));
    // A renderer apart from the fixture's, so that it can be destroyed alone while the library
    // lives on.
    auto going = std::make_unique<FileThumbnailRenderer>(library_);
    auto rendering = going->render({entry(QStringLiteral("harbour.png")), 2.0});
    // Goes after the render was asked for and before anything waits for it. The task must not
    // depend on the renderer from here on, and must still give a non-null thumbnail.
    going.reset();
    const ThumbnailPtr made = wait(std::move(rendering));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->usesSystemIcon());
}

TEST(VideoFrameTest, OnlyMovieContainersAreOpened) {
    tavrin::test::TestFolder folder;
    const QString movie = folder.file(QStringLiteral("segment.mp4"));
    writeMp4(movie, QColor(220, 20, 20));
    // Shows that the movie itself can be read. Without this, the null frames below could come from
    // a bad sample and not from the refusal of the lists that name it.
    ASSERT_FALSE(videoFirstFrame(movie, 100).isNull());
    // Playlists and lists of files that merely carry a movie's name: each would open the movie it names.
    const QByteArray disguised[] = {
        "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nsegment.mp4\n#EXT-X-ENDLIST\n",
        "ffconcat version 1.0\nfile segment.mp4\n",
    };
    for (const QByteArray& bytes : disguised) {
        SCOPED_TRACE(bytes.constData());
        const QString path = folder.file(QStringLiteral("clip.mp4"));
        writeBytes(path, bytes);
        EXPECT_TRUE(videoFirstFrame(path, 100).isNull());
    }
}

// What the in-app preview reads beyond a thumbnail: any page of a PDF, and the text itself.
TEST(PreviewReadingTest, ReadsEveryPageOfAPdfAndTheTextUpToItsLimit) {
    tavrin::test::TestFolder folder;
    const QString pdf = folder.file(QStringLiteral("three.pdf"));
    ASSERT_TRUE(samples::writePdf(pdf, 3));
    EXPECT_EQ(pdfPageCount(pdf), 3);
    // Pages count from zero, so 2 is the last of three, and 200 is the length of the longest side.
    const QImage last = pdfPage(pdf, 2, 200);
    ASSERT_FALSE(last.isNull());
    EXPECT_EQ(std::max(last.width(), last.height()), 200);
    EXPECT_TRUE(isDark(last.pixelColor(5, 5)));
    EXPECT_TRUE(isWhite(last.pixelColor(last.width() - 5, last.height() - 5)));
    // The first index past the end and the one before the start both give a null image.
    for (const int missing : {3, -1}) {
        EXPECT_TRUE(pdfPage(pdf, missing, 200).isNull()) << missing;
    }
    const QString notPdf = folder.file(QStringLiteral("fake.pdf"));
    writeBytes(notPdf, "%PDF-1.4 not really");
    EXPECT_EQ(pdfPageCount(notPdf), 0);
    EXPECT_TRUE(pdfPage(notPdf, 0, 200).isNull());

    const QString text = folder.file(QStringLiteral("long.txt"));
    // The é takes two bytes, so "café " is 6 bytes but 5 characters, and the whole file is 106
    // bytes but 105 characters.
    writeBytes(text, QByteArray("caf\xc3\xa9 ") + QByteArray(100, 'x'));
    EXPECT_EQ(readText(text, 6), std::optional(QStringLiteral("café ")));
    // The limit counts bytes: 4 would keep c, a, f and the first byte of é, which is dropped
    // because it is no character alone.
    EXPECT_EQ(readText(text, 4), std::optional(QStringLiteral("caf"))) << "half a character is left out";
    EXPECT_EQ(readText(text, 1000)->size(), 105);
    const QString binary = folder.file(QStringLiteral("binary.txt"));
    writeBytes(binary, QByteArray("text\x00with a NUL", 14));
    // A NUL marks the file as no text, and the result is then nullopt, the same as for an absent
    // file, and not an empty string.
    EXPECT_EQ(readText(binary, 1000), std::nullopt);
    EXPECT_EQ(readText(folder.file(QStringLiteral("absent.txt")), 1000), std::nullopt);
}

} // namespace
} // namespace tavrin::files::test
