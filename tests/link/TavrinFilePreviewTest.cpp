/*
 * Checks decisions made from plain values: whether a pose is in range, which media type a name or
 * a file's content gives, and whether a drag is aimed at Photos. The functions are called
 * directly, and a temporary folder is needed just where content is read.
 */
#include "link/presence/TavrinFilePreview.h"

#include "support/TestFolder.h"

#include <QFile>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace tavrin::link {
namespace {

using Item = TavrinFilePreview::Item;
using Pose = TavrinFilePreview::Pose;

// The first two poses sit exactly on the lower and upper bounds, which are inclusive. Each of the
// others breaks a single field, so a forgotten field would be noticed. NaN fails every ordering
// comparison, so a check that looks for values below or above the range would accept it.
TEST(TavrinFilePreviewPose, IsValidOnlyInsideEveryRange) {
    const double nan = std::nan("");
    const struct {
        Pose pose;
        bool valid;
    } cases[] = {
        {{0, -8, 1, 0.25, -15}, true},
        {{1, 4, 1024, 8, 15}, true},
        {{0.5, 0, 100, 1, 15.0001}, false},
        {{-0.001, 0, 100, 1, 0}, false},
        {{0.5, 4.1, 100, 1, 0}, false},
        {{0.5, 0, 0.5, 1, 0}, false},
        {{0.5, 0, 100, 8.5, 0}, false},
        {{nan, 0, 100, 1, 0}, false},
        {{0.5, 0, std::numeric_limits<double>::infinity(), 1, 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.pose.isValid(), c.valid) << c.pose.y << " " << c.pose.angle;
    }
}

// Case does not matter in the extension. A name without one, such as jpg or photo., gives nothing,
// and neither does a type that is no image or movie, such as mp3.
TEST(TavrinFilePreview, PhotosMediaTypeIsAnImageOrMovieTypeOfTheExtension) {
    EXPECT_EQ(TavrinFilePreview::photosMediaType(QStringLiteral("IMG_0042.HEIC")),
              UTType::fromIdentifier(u"public.heic"));
    EXPECT_EQ(TavrinFilePreview::photosMediaType(QStringLiteral("clip.mp4")),
              UTType::fromIdentifier(u"public.mpeg-4"));
    for (const QString& name :
         {QStringLiteral("notes.txt"), QStringLiteral("song.mp3"), QStringLiteral("jpg"),
          QStringLiteral("photo."), QStringLiteral("file.unknownext")}) {
        EXPECT_FALSE(TavrinFilePreview::photosMediaType(name)) << name.toStdString();
    }
}

TEST(TavrinFilePreview, ImageTypeTrustsTheContentBeforeTheName) {
    test::TestFolder folder;
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    const QString disguised = folder.write(QStringLiteral("picture.txt"), png);
    EXPECT_EQ(TavrinFilePreview::imageType(disguised, QStringLiteral("picture.txt")), UTType::png());

    // Zero bytes match no known picture format, so here the name decides.
    const QString unreadable = folder.write(QStringLiteral("blob"), QByteArray(32, '\0'));
    EXPECT_EQ(TavrinFilePreview::imageType(unreadable, QStringLiteral("photo.jpg")), UTType::jpeg());
    EXPECT_FALSE(TavrinFilePreview::imageType(unreadable, QStringLiteral("clip.mp4")));
    EXPECT_FALSE(
        TavrinFilePreview::imageType(folder.file(QStringLiteral("missing")), QStringLiteral("doc.pdf")));
}

// A photosOnly of true wins even over a text file. False stands for an empty list and for 23 or 24
// photos, but a movie with a photo overrides it. When it is unset the items decide: a movie counts
// by its name and a photo by its flag, so shot.png without the flag does not.
TEST(TavrinFilePreview, TargetsPhotosForPhotosAndMoviesOnly) {
    const auto file = [](const QString& name) {
        return Item{QUuid::createUuid(), name, false, std::nullopt};
    };
    const Item photo{QUuid::createUuid(), QStringLiteral("IMG_1.HEIC"), true, std::nullopt};
    const struct {
        std::vector<Item> items;
        std::optional<bool> photosOnly;
        bool photos;
    } cases[] = {
        {{}, std::nullopt, true},
        {{}, false, false},
        {{file(QStringLiteral("a.txt"))}, true, true},
        {std::vector<Item>(24, photo), false, false}, // a cut-off list
        {std::vector<Item>(23, photo), false, false},
        {std::vector<Item>(24, photo), std::nullopt, true},
        {{file(QStringLiteral("clip.mp4"))}, std::nullopt, true},
        {{file(QStringLiteral("clip.mp4")), photo}, false, true},
        {{file(QStringLiteral("shot.png"))}, std::nullopt, false},
        {{file(QStringLiteral("clip.mp4")), file(QStringLiteral("README"))}, std::nullopt, false},
        {{file(QStringLiteral("a.unknownext"))}, std::nullopt, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(TavrinFilePreview::targetsPhotos(cases[i].items, cases[i].photosOnly), cases[i].photos)
            << "case " << i;
    }
}

} // namespace
} // namespace tavrin::link
