/*
 * Checks the rules behind the preview of dragged files, for the side that sends it and the side
 * that shows it. Received poses become easings that are sampled at chosen times, and layouts turn
 * a front card into a stack or slide it in from an edge. Pictures go through the encoders and back
 * through the size-limited decoder. The last tests cover when a change is sent, which item lists
 * are accepted and which landing pictures are kept. Times are plain seconds passed to the calls,
 * so no test waits.
 */
#include "link/presence/IncomingPreview.h"
#include "link/presence/OutgoingPreview.h"
#include "link/presence/PreviewMessage.h"
#include "link/presence/RemotePreview.h"
#include "link/presence/TavrinFilePreview.h"
#include "link/protocol/FileMessage.h"
#include "platform/images/ImageBytes.h"

#include <QColor>
#include <QRandomGenerator>
#include <cmath>
#include <gtest/gtest.h>

namespace tavrin::link {
namespace {

using Item = TavrinFilePreview::Item;
using Layout = TavrinFilePreview::Layout;
using Pose = TavrinFilePreview::Pose;
using Artwork = TavrinFilePreview::DocumentArtwork;

const QUuid kDrag = QUuid::createUuid();

TavrinFilePreview previewAt(const Pose& pose) {
    return TavrinFilePreview{kDrag, pose, std::nullopt, std::nullopt, std::nullopt, {}};
}

// The fixed seed gives the same pixels in each run, and random pixels compress badly, which the
// byte-limit tests depend on. Pixels are written as 32-bit words, so the format must have four
// bytes per pixel.
QImage noise(int width, int height, QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, format);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            line[x] = random.generate() | 0xFF000000u;
        }
    }
    return image;
}

QImage filled(int width, int height, const QColor& colour, QImage::Format format = QImage::Format_ARGB32) {
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

// The duration is 1.35 times the interval, held between 0.075 s and 0.14 s. An interval of 10 ms
// gives 13.5 ms and is raised to 75 ms, 80 ms gives 108 ms, and 200 ms gives 270 ms and is lowered
// to 140 ms.
TEST(PreviewMotion, EasingLastsTheStretchedIntervalSinceThePreviousChangeWithinBounds) {
    const Pose first{0.2, 0.5, 100, 1, 0};
    const Pose second{0.4, 0.5, 100, 1, 0};
    const Pose third{0.6, 0.5, 100, 1, 0};
    const struct {
        const char* name;
        double interval;
        double duration;
    } cases[] = {
        {"10 ms apart: the shortest easing", 0.010, 0.075},
        {"80 ms apart: 1.35 times the interval", 0.080, 0.080 * 1.35},
        {"200 ms apart: the longest easing", 0.200, 0.14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TavrinFilePreview preview = previewAt(first);
        preview.receivePose(second, std::nullopt, 10);
        ASSERT_TRUE(preview.motion);
        EXPECT_EQ(preview.motion->duration, 0.075) << "the first change after creation";
        // Sampled before the next receivePose(), which replaces the motion. After 10 ms the first
        // 75 ms easing is still running; after 80 ms or 200 ms it has ended and the drawn pose is
        // already the second one.
        const Pose drawn = preview.poseAt(10 + c.interval);
        preview.receivePose(third, std::nullopt, 10 + c.interval);
        EXPECT_NEAR(preview.motion->duration, c.duration, 1e-12);
        EXPECT_EQ(preview.motion->from, drawn) << "an easing in progress continues from where it is drawn";
    }
}

TEST(PreviewMotion, PoseAtEasesOutAndHoldsEveryFieldInRange) {
    TavrinFilePreview preview = previewAt({0.2, 0.5, 100, 1, -10});
    preview.receivePose({1.0, 4, 1024, 8, 15}, std::nullopt, 10);
    const Pose from = preview.motion->from;
    EXPECT_EQ(preview.poseAt(9), from) << "before the start";
    EXPECT_EQ(preview.poseAt(std::nan("")), from) << "an undefined time";
    EXPECT_EQ(preview.poseAt(20), preview.pose) << "after the end";
    EXPECT_NEAR(preview.poseAt(10 + 0.075).y, 1.0, 1e-9) << "at the end";
    // Progress t is drawn as 1 - (1 - t) * (1 - t), so t = 0.5 gives 0.75 and y = 0.2 + 0.6 = 0.8.
    EXPECT_NEAR(preview.poseAt(10 + 0.0375).y, 0.2 + 0.8 * 0.75, 1e-9)
        << "quadratic ease-out: 3/4 at half time";

    // A motion that overshoots a range (as a received NaN would) is held at its bounds.
    preview.motion->from.width = std::nan("");
    // At the start time the drawn pose is the from pose itself, so both bad values reach the range
    // check unmixed. NaN fails every ordering comparison, so the way the clamp is written decides
    // whether it becomes the lower bound or slips through.
    preview.motion->from.angle = -40;
    const Pose held = preview.poseAt(10);
    EXPECT_EQ(held.width, 1);
    EXPECT_EQ(held.angle, -15);
}

// The repeat arrives at 10.05, in the middle of the 75 ms easing that began at 10. Restarting the
// motion there would slow the card at the moment of release, so the motion has to stay as it was.
TEST(PreviewMotion, AnUnchangedPoseOnlyReplacesTheReleaseTime) {
    TavrinFilePreview preview = previewAt({0.2, 0.5, 100, 1, 0});
    preview.receivePose({0.3, 0.5, 100, 1, 0}, std::nullopt, 10);
    const auto motion = preview.motion;
    preview.receivePose({0.3, 0.5, 100, 1, 0}, 10.05, 10.05);
    EXPECT_EQ(preview.motion, motion);
    EXPECT_EQ(preview.releasedAt, 10.05);
}

// The front card has its centre at (150, 275) and an angle of 2. Cards 5 and 7 go 14 to the right
// and card 6 goes 14 to the left, and a tilt of 9 is added to or taken from the front's angle: 2 +
// 9 = 11, 2 - 9 = -7.
TEST(PreviewLayout, StackFansOutThenAlternatesAndStopsAtTwentyThree) {
    const Layout front{QRectF(100, 200, 100, 150), 2};
    EXPECT_EQ(TavrinFilePreview::stackLayout(0, front), front);

    const Layout five = TavrinFilePreview::stackLayout(5, front);
    const Layout six = TavrinFilePreview::stackLayout(6, front);
    const Layout seven = TavrinFilePreview::stackLayout(7, front);
    EXPECT_DOUBLE_EQ(five.rect.center().x(), 150 + 14);
    EXPECT_DOUBLE_EQ(seven.rect.center().x(), 150 + 14);
    EXPECT_DOUBLE_EQ(six.rect.center().x(), 150 - 14);
    EXPECT_DOUBLE_EQ(five.angle, 11);
    EXPECT_DOUBLE_EQ(six.angle, -7);
    EXPECT_DOUBLE_EQ(five.rect.width(), 91);
    EXPECT_DOUBLE_EQ(five.rect.height(), 150 * 0.91);
    EXPECT_DOUBLE_EQ(five.rect.center().y(), 275 + (0.006 * 5 + 0.1) * 100) << "the step follows the width";
    EXPECT_LT(five.rect.center().y(), seven.rect.center().y());

    const Layout two = TavrinFilePreview::stackLayout(2, front);
    EXPECT_DOUBLE_EQ(two.rect.center().x(), 150 - 0.5 * 14) << "the first indexes fan out gradually";

    // 23 is odd while 24 and 30 are even, so equal layouts show that the index itself is capped.
    // Capping just the distance would put the even cards on the other side.
    EXPECT_EQ(TavrinFilePreview::stackLayout(30, front), TavrinFilePreview::stackLayout(23, front));
    EXPECT_EQ(TavrinFilePreview::stackLayout(24, front), TavrinFilePreview::stackLayout(23, front));
}

TEST(PreviewLayout, EnteringStartsJustOutsideTheEdgeAndArrivesAfterATenthOfASecond) {
    const Layout card{QRectF(40, 100, 80, 120), 0};
    const QSizeF container(400, 800);
    EXPECT_EQ(card.entering(TavrinFilePreview::Edge::Right, container, 0).left(), 400);
    EXPECT_EQ(card.entering(TavrinFilePreview::Edge::Left, container, 0).right(), 0);
    EXPECT_EQ(card.entering(TavrinFilePreview::Edge::Left, container, -1).right(), 0);
    EXPECT_EQ(card.entering(TavrinFilePreview::Edge::Right, container, 0.1), card.rect);
    EXPECT_EQ(card.entering(TavrinFilePreview::Edge::Right, container, 5), card.rect);
    // Half way through the 0.1 s, 0.5 * 0.5 = 0.25 of the distance remains. The distance is 400 -
    // 40 = 360, so the left side is at 40 + 90 = 130.
    EXPECT_DOUBLE_EQ(card.entering(TavrinFilePreview::Edge::Right, container, 0.05).left(), 40 + 0.25 * 360);
}

// The pixel limit is inclusive and refuses instead of scaling: 321 pixels pass a limit of 321 and
// fail 320. Data one byte over its limit, absent data and undecodable data give the same empty
// result.
TEST(PreviewImages, DecodeRefusesLargePicturesAndLongData) {
    const QByteArray wide = images::encodedImage(filled(321, 200, Qt::red), "png");
    EXPECT_FALSE(TavrinFilePreview::decode(wide, 320, 98'304));
    ASSERT_TRUE(TavrinFilePreview::decode(wide, 321, 98'304));
    EXPECT_EQ(TavrinFilePreview::decode(wide, 321, 98'304)->size(), QSize(321, 200));
    EXPECT_FALSE(TavrinFilePreview::decode(wide, 640, wide.size() - 1));
    EXPECT_FALSE(TavrinFilePreview::decode(std::nullopt, 640, 98'304));
    EXPECT_FALSE(TavrinFilePreview::decode(QByteArray("not a picture"), 640, 98'304));
}

// With a huge limit the noise comes out larger than kMaxPreviewPictureBytes, so the first call
// must have gone below the best quality to fit. When the lowest quality is still too large, the
// result is empty and not an oversized picture.
TEST(PreviewImages, JpegTakesTheBestQualityThatFitsOnDarkGrey) {
    const QImage photo = noise(640, 480);
    const auto jpeg = TavrinFilePreview::jpeg(photo, 640, kMaxPreviewPictureBytes);
    ASSERT_TRUE(jpeg);
    EXPECT_LE(jpeg->size(), kMaxPreviewPictureBytes);
    const auto best = TavrinFilePreview::jpeg(photo, 640, 1 << 30);
    ASSERT_TRUE(best);
    EXPECT_GT(best->size(), kMaxPreviewPictureBytes) << "noise does not fit at the best quality";
    EXPECT_FALSE(TavrinFilePreview::jpeg(photo, 640, 2000)) << "nor at the worst";

    const auto scaled = TavrinFilePreview::decode(best, 320, 1 << 30);
    EXPECT_FALSE(scaled) << "a 640-pixel limit keeps 640 pixels";
    const auto small = TavrinFilePreview::decode(TavrinFilePreview::jpeg(photo, 160, 1 << 30), 160, 1 << 30);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(160, 120));

    // JPEG has no alpha, so transparent pixels are laid over a background, and a fully transparent
    // picture shows that colour alone. The tolerance of 3 allows for lossy coding.
    const auto dark = TavrinFilePreview::decode(
        TavrinFilePreview::jpeg(filled(64, 64, Qt::transparent), 64, 1 << 20), 64, 1 << 20);
    ASSERT_TRUE(dark);
    const QColor grey = dark->pixelColor(32, 32);
    EXPECT_NEAR(grey.red(), 31, 3);
    EXPECT_NEAR(grey.blue(), 31, 3);
}

// A JPEG would lose the transparency, so pictures with alpha go as PNG. PNG has no lossy quality
// setting to lower, so the size gives way instead: 1000 pixels become 640, then 320, then 160,
// where the data fits.
TEST(PreviewImages, ArtworkKeepsAlphaInAPngHalvedUntilItFits) {
    EXPECT_TRUE(TavrinFilePreview::hasAlpha(filled(4, 4, Qt::transparent, QImage::Format_ARGB32)));
    EXPECT_TRUE(
        TavrinFilePreview::hasAlpha(filled(4, 4, Qt::transparent, QImage::Format_RGBA8888_Premultiplied)));
    EXPECT_FALSE(TavrinFilePreview::hasAlpha(filled(4, 4, Qt::red, QImage::Format_RGB32)));

    QImage translucent = noise(1000, 1000, QImage::Format_ARGB32);
    translucent.setPixelColor(0, 0, QColor(0, 0, 0, 0));
    const auto png = TavrinFilePreview::artwork(translucent, 640, kMaxPreviewPictureBytes);
    ASSERT_TRUE(png);
    EXPECT_LE(png->size(), kMaxPreviewPictureBytes);
    EXPECT_TRUE(png->startsWith("\x89PNG"));
    const auto picture = TavrinFilePreview::decode(png, 640, kMaxPreviewPictureBytes);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 160) << "640 and 320 were too large";

    const auto opaque = TavrinFilePreview::artwork(noise(100, 100), 640, kMaxPreviewPictureBytes);
    ASSERT_TRUE(opaque);
    EXPECT_TRUE(opaque->startsWith("\xFF\xD8")) << "opaque pictures go as JPEG";
    // The PNG signature alone takes 8 bytes and a header must follow, so no size fits in 10.
    // Halving has to end without a result.
    EXPECT_FALSE(TavrinFilePreview::artwork(translucent, 640, 10));
}

// A document or torrent icon needs a visible shape on a transparent ground, so blank, nearly blank
// and full squares are refused. A torrent thumbnail may also fill the square, but not with one
// flat colour. White is no obstacle in itself, as the shaped icon shows.
TEST(PreviewImages, UsableDocumentArtwork) {
    QImage shaped = filled(48, 48, Qt::transparent);
    for (int y = 4; y < 44; ++y) {
        for (int x = 14; x < 34; ++x) {
            shaped.setPixelColor(x, y, Qt::white);
        }
    }
    QImage speck = filled(48, 48, Qt::transparent);
    speck.setPixelColor(20, 20, Qt::black);
    QImage colourful = noise(48, 48);
    const struct {
        const char* name;
        QImage image;
        bool document, torrentIcon, torrentThumbnail;
    } cases[] = {
        {"transparent", filled(48, 48, Qt::transparent), false, false, false},
        {"a speck", speck, false, false, false},
        {"flat white square", filled(48, 48, Qt::white), false, false, false},
        {"flat grey square", filled(48, 48, QColor(120, 120, 120)), false, false, false},
        {"colourful full square", colourful, false, false, true},
        {"a shaped icon", shaped, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TavrinFilePreview::isUsableDocumentArtwork(c.image, Artwork::Document), c.document);
        EXPECT_EQ(TavrinFilePreview::isUsableDocumentArtwork(c.image, Artwork::TorrentIcon), c.torrentIcon);
        EXPECT_EQ(TavrinFilePreview::isUsableDocumentArtwork(c.image, Artwork::TorrentThumbnail),
                  c.torrentThumbnail);
    }
}

// An unchanged byte is not sent, however old the last one is. Small moves wait for 1/30 s: 0.01 s
// is too soon, and 0.034 s is just past 0.0333 s. Opening, closing and crossing the engaged state
// skip that wait. A peer without graded pull is told of closing but not of a move, even a second
// later.
TEST(PreviewThrottle, SnapshotsGoAtOnceWhenTheZoneOrTheEngagedStateChanges) {
    const double last = 10;
    const struct {
        const char* name;
        std::uint8_t sent, pull;
        bool graded;
        double now;
        OutgoingPreview::Send expected;
    } cases[] = {
        {"same byte", 129, 129, true, 20, OutgoingPreview::Send::Nothing},
        {"a small move soon after", 129, 130, true, last + 0.01, OutgoingPreview::Send::Later},
        {"a small move after 1/30 s", 129, 130, true, last + 0.034, OutgoingPreview::Send::Now},
        {"0.7 to 0.8 crosses the engaged state", 180, 205, true, last + 0.01, OutgoingPreview::Send::Now},
        {"opening", 0, 130, true, last + 0.01, OutgoingPreview::Send::Now},
        {"closing", 130, 0, false, last + 0.01, OutgoingPreview::Send::Now},
        {"a move for a peer without graded pull", 129, 200, false, last + 1, OutgoingPreview::Send::Nothing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OutgoingPreview::snapshotSend(c.sent, c.pull, c.graded, last, c.now), c.expected) << c.name;
    }
    // Byte 1 is engaged although it is smaller than the unengaged byte for 0.74, so bytes cannot
    // simply be compared by size. For graded values the state begins at 0.75 inclusive.
    EXPECT_TRUE(OutgoingPreview::isEngaged(1));
    EXPECT_FALSE(OutgoingPreview::isEngaged(0));
    EXPECT_FALSE(OutgoingPreview::isEngaged(snapshot::encode(0.74)));
    EXPECT_TRUE(OutgoingPreview::isEngaged(snapshot::encode(0.75)));
}

// At most one line is taken per second. The refused delays at time 100 do not use up that
// allowance, since the 3 s delay at the same time still passes. Calls from 100.1 to 100.9 are held
// back.
TEST(IncomingPreviewRules, LatencyLinesAreThrottledAndOnlyForNoticeableDelays) {
    IncomingPreview incoming;
    EXPECT_FALSE(incoming.takesLatencyLog(0.1, 100)) << "100 ms is normal";
    EXPECT_FALSE(incoming.takesLatencyLog(5.5, 100)) << "an unaligned clock";
    EXPECT_TRUE(incoming.takesLatencyLog(3, 100));
    for (int i = 1; i < 10; ++i) {
        EXPECT_FALSE(incoming.takesLatencyLog(3, 100 + i * 0.1));
    }
    EXPECT_TRUE(incoming.takesLatencyLog(3, 101));
}

TEST(IncomingPreviewRules, ItemListsBreakingALimitAreRefused) {
    const auto item = [](QString name) {
        return Item{QUuid::createUuid(), std::move(name), false, std::nullopt};
    };
    // item() makes a fresh id on each call, so the list of 25 breaks the count limit and not the
    // rule against duplicates.
    std::vector<Item> many;
    for (int i = 0; i < 25; ++i) {
        many.push_back(item(QStringLiteral("a")));
    }
    const Item twice = item(QStringLiteral("b"));
    const struct {
        const char* name;
        std::vector<Item> items;
        bool accepted;
    } cases[] = {
        {"24 items", std::vector<Item>(many.begin(), many.begin() + 24), true},
        {"25 items", many, false},
        {"a duplicated id", {twice, twice}, false},
        {"an item picture", {Item{QUuid::createUuid(), QStringLiteral("c"), true, QByteArray("x")}}, false},
        {"a 121-character name", {item(QString(121, u'n'))}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IncomingPreview::acceptsItems(c.items), c.accepted) << c.name;
    }
}

TEST(RemotePreviewLanding, KeepsOnlyAwaitedPicturesOfTheCurrentDrag) {
    RemotePreview remote;
    const QUuid other = QUuid::createUuid();
    const QUuid awaited = QUuid::createUuid();
    remote.begin(kDrag);
    remote.expectImage(awaited, kDrag);
    remote.expectImage(QUuid::createUuid(), other);
    remote.receiveLandingImage("unexpected", QUuid::createUuid(), kDrag);
    // Refused for its drag although the item is awaited. This must not end the wait, or the right
    // picture in the next call would be lost.
    remote.receiveLandingImage("other drag", awaited, other);
    EXPECT_TRUE(remote.landingImages().empty());
    remote.receiveLandingImage("picture", awaited, kDrag);
    EXPECT_EQ(remote.landingImages(), (std::map<QUuid, QByteArray>{{awaited, "picture"}}));
    remote.receiveLandingImage("again", awaited, kDrag);
    EXPECT_EQ(remote.landingImages().at(awaited), "picture") << "no longer awaited";

    remote.begin(kDrag);
    EXPECT_EQ(remote.landingImages().size(), 1u) << "the same drag keeps its pictures";
    remote.begin(other);
    EXPECT_TRUE(remote.landingImages().empty());
}

// The 25th request is dropped instead of pushing out an earlier one. Pictures are delivered after
// the last request, because taking a picture ends its wait and could make room for another.
TEST(RemotePreviewLanding, AwaitsAtMostTwentyFourPictures) {
    RemotePreview remote;
    remote.begin(kDrag);
    std::vector<QUuid> items;
    for (int i = 0; i < 25; ++i) {
        items.push_back(QUuid::createUuid());
        remote.expectImage(items.back(), kDrag);
    }
    for (const QUuid& item : items) {
        remote.receiveLandingImage("p", item, kDrag);
    }
    EXPECT_EQ(remote.landingImages().size(), 24u);
    EXPECT_FALSE(remote.landingImages().contains(items.back()));
}

} // namespace
} // namespace tavrin::link
