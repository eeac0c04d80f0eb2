#include "app/StatusGlyph.h"
#include "platform/symbols/SystemSymbols.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <cmath>

namespace tavrin::app::glyph {
namespace {

constexpr double t0 = 50.0;

Motion searchingFrom(double phase) {
    Motion motion;
    motion.mode = Mode::Searching;
    motion.orbitStart = t0;
    motion.orbitPhase = phase;
    return motion;
}

void expectFrame(const Frame& actual, Frame::Kind kind, double phase = 0, double progress = 0) {
    EXPECT_EQ(actual.kind, kind);
    EXPECT_NEAR(actual.phase, phase, 1e-12);
    EXPECT_NEAR(actual.progress, progress, 1e-12);
}

TEST(StatusGlyphMotionTest, OrbitsAtItsSpeedAndIgnoresTheSameMode) {
    Motion motion = searchingFrom(0.9);
    expectFrame(motion.frame(t0 + kTurnSeconds / 4, false), Frame::Kind::Orbit, std::fmod(0.9 + 0.25, 1.0));
    expectFrame(motion.frame(t0 - 1, false), Frame::Kind::Orbit, 0.9);
    motion.update(Mode::Searching, t0 + 3, false);
    EXPECT_EQ(motion.orbitStart, t0);
    expectFrame(motion.frame(t0 + 7, true), Frame::Kind::Orbit, 0);
}

TEST(StatusGlyphMotionTest, ALandingBrakesOvershootsItsDockAndArrives) {
    const struct {
        double from;
        double dock;
    } cases[] = {{0.3, 0.5}, {0.5, 0.5}, {0.01, 0.5}, {0.7, 1.0}};
    for (const auto& c : cases) {
        Motion motion = searchingFrom(c.from);
        motion.update(Mode::Ready, t0, false);
        ASSERT_TRUE(motion.landing) << c.from;
        const auto landing = *motion.landing;
        EXPECT_EQ(landing.dock, c.dock);
        const double travel = (c.dock + kOvershoot - c.from) * kTurnSeconds;
        EXPECT_NEAR(landing.brake, std::min(2 * travel, 0.09333333333333334), 1e-15);
        EXPECT_NEAR(landing.cruise + landing.brake / 2, travel, 1e-15);

        const double stop = t0 + landing.cruise + landing.brake;
        expectFrame(motion.frame(t0 + landing.cruise / 2, false), Frame::Kind::Orbit,
                    c.from + landing.cruise / 2 / kTurnSeconds);
        // Half way through braking three quarters of the braking distance are behind.
        expectFrame(motion.frame(t0 + landing.cruise + landing.brake / 2, false), Frame::Kind::Orbit,
                    c.from + (landing.cruise + landing.brake * 0.375) / kTurnSeconds);
        expectFrame(motion.frame(stop - 1e-9, false), Frame::Kind::Orbit, c.dock + kOvershoot);
        expectFrame(motion.frame(stop + 0.15, false), Frame::Kind::Arriving, c.dock, 0.5);
        expectFrame(motion.frame(stop + kArrivalSeconds + 1e-9, false), Frame::Kind::Ready);
        expectFrame(motion.frame(stop, true), Frame::Kind::Ready);
    }
}

TEST(StatusGlyphMotionTest, ResumingAnOrbitStartsWhereTheCrescentsAre) {
    Motion motion = searchingFrom(0.3);
    motion.update(Mode::Ready, t0, false);
    const auto landing = *motion.landing;
    const double arrivalHalf = t0 + landing.cruise + landing.brake + 0.15;
    motion.update(Mode::Searching, arrivalHalf, false);
    EXPECT_FALSE(motion.landing);
    EXPECT_NEAR(motion.orbitPhase, 0.5 + 0.032, 1e-12);
    EXPECT_EQ(motion.orbitStart, arrivalHalf);

    // From idle, closed, or with reduced motion, ready shows the parked crescents at once.
    for (const Mode from : {Mode::Idle, Mode::Closed}) {
        Motion still;
        still.mode = from;
        still.update(Mode::Ready, t0, false);
        EXPECT_FALSE(still.landing);
        expectFrame(still.frame(t0, false), Frame::Kind::Ready);
    }
    Motion reduced = searchingFrom(0.3);
    reduced.update(Mode::Ready, t0, true);
    EXPECT_FALSE(reduced.landing);
    reduced.update(Mode::Idle, t0, true);
    reduced.update(Mode::Searching, t0 + 1, true);
    EXPECT_EQ(reduced.orbitPhase, 0);
}

TEST(StatusGlyphTrackTest, IsClosedAndSampledRoundIt) {
    const auto& track = OrbitTrack::shared();
    ASSERT_EQ(track.samples.size(), 8u * 36u + 1u);
    EXPECT_EQ(track.samples.back().point, track.samples.front().point);
    EXPECT_EQ(track.samples.back().distance, track.length);
    EXPECT_GT(track.length, 50);
    for (const double d : {0.0, 3.3, track.length / 2}) {
        const auto a = track.sample(d);
        const auto b = track.sample(d - track.length);
        EXPECT_NEAR(a.point.x(), b.point.x(), 1e-9);
        EXPECT_NEAR(a.point.y(), b.point.y(), 1e-9);
    }
    const auto middle = track.sample((track.samples[4].distance + track.samples[5].distance) / 2);
    EXPECT_NEAR(middle.point.x(), (track.samples[4].point.x() + track.samples[5].point.x()) / 2, 1e-9);
    // The left dock lies left of the centre.
    EXPECT_LT(track.sample(track.leftDock).point.x(), 8);
}

class StatusGlyphDrawingTest : public ::testing::Test {
protected:
    // Draws over red at four pixels per point.
    QImage render(const Frame& frame, const Artwork& source, QSize size = {112, 112}, double padding = 0) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        QPainter painter(&image);
        draw(frame, painter, size, padding, source);
        return image;
    }
    static QRgb at(const QImage& image, QPointF glyphPoint) {
        return image.pixel((glyphPoint * 4).toPoint());
    }

    // Artwork that covers its whole square.
    Artwork artwork = [](QPainter& painter, const QRectF& rect) { painter.fillRect(rect, Qt::black); };
};

TEST_F(StatusGlyphDrawingTest, TheStrikeCutsTheArtworkOnlyAndLetsTheBackgroundThrough) {
    const QImage closed = render(Frame::of(Frame::Kind::Closed), artwork);
    const QPointF centre(14, 14);
    const QPointF across(0.714, -0.699); // perpendicular to the strike
    EXPECT_EQ(at(closed, centre), qRgb(0, 0, 0));            // the thin line
    EXPECT_EQ(at(closed, centre + across * 1.6), qRgb(255, 0, 0)); // the gap shows what lies below
    EXPECT_EQ(at(closed, centre - across * 1.6), qRgb(255, 0, 0));
    EXPECT_EQ(at(closed, centre + across * 4), qRgb(0, 0, 0)); // the artwork beside the gap

    // Without artwork only the line is drawn.
    const QImage bare = render(Frame::of(Frame::Kind::Closed), {});
    EXPECT_EQ(at(bare, centre), qRgb(0, 0, 0));
    EXPECT_EQ(at(bare, centre + across * 4), qRgb(255, 0, 0));
    const QImage idle = render(Frame::of(Frame::Kind::Idle), {});
    EXPECT_EQ(idle.pixel(56, 56), qRgb(255, 0, 0));
}

TEST_F(StatusGlyphDrawingTest, ConnectionsShowTheirDocks) {
    // The middle of the larger crescent at the left dock and at the right dock.
    const QPointF left(4.418, 11.433);
    const QPointF right(23.582, 16.567);
    const struct {
        Frame frame;
        bool left;
        bool right;
    } cases[] = {
        {Frame::connections(true, false), true, false},
        {Frame::connections(false, true), false, true},
        {Frame::connections(false, false), false, false},
        {Frame::of(Frame::Kind::Ready), true, true},
    };
    for (const auto& c : cases) {
        const QImage image = render(c.frame, {});
        EXPECT_EQ(at(image, left) == qRgb(0, 0, 0), c.left);
        EXPECT_EQ(at(image, right) == qRgb(0, 0, 0), c.right);
    }
    // The end of an arrival puts a crescent at both docks; an orbit at phase 0 has one at the left dock.
    const QImage arrived = render(Frame::arriving(0, 1), {});
    EXPECT_EQ(at(arrived, left), qRgb(0, 0, 0));
    EXPECT_EQ(at(arrived, right), qRgb(0, 0, 0));
    EXPECT_EQ(at(render(Frame::orbit(0), {}), left), qRgb(0, 0, 0));
}

// What a frame covers, drawn alone at the badge's size and three pixels a point: alpha of each pixel.
QImage coverage(const Frame& frame, const Artwork& artwork) {
    const QSizeF size(33, 30);
    QImage image((size * 3).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(3);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(frame, painter, size, 1.5, artwork);
    return image;
}

// The docked crescents keep clear of the application's artwork: not a pixel of one touches the other,
// even diagonally, at the scale of a phone's display.
TEST(StatusGlyphArtworkTest, TheDockedCrescentsKeepClearOfTheArtwork) {
    const symbols::SymbolDrawing glyph(u"TavrinGlyph");
    const QImage art = coverage(Frame::of(Frame::Kind::Idle),
                                [&glyph](QPainter& painter, const QRectF& rect) { glyph.paint(painter, rect); });
    const QImage crescents = coverage(Frame::connections(true, true), {});
    int artPixels = 0;
    int touching = 0;
    for (int y = 0; y < art.height(); ++y) {
        for (int x = 0; x < art.width(); ++x) {
            if (qAlpha(art.pixel(x, y)) == 0) {
                continue;
            }
            ++artPixels;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const QPoint near(x + dx, y + dy);
                    touching += art.rect().contains(near) && qAlpha(crescents.pixel(near)) > 0 ? 1 : 0;
                }
            }
        }
    }
    EXPECT_GT(artPixels, 500) << "the artwork is drawn";
    EXPECT_EQ(touching, 0);
}

TEST_F(StatusGlyphDrawingTest, AShortSizeScalesToItsHeightCentred) {
    const QImage image = render(Frame::of(Frame::Kind::Closed), artwork, {100, 40}, 2);
    // 36 points of height for 28: the glyph spans x 32...68 and y 2...38.
    int minX = 100, maxX = -1, minY = 40, maxY = -1;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 100; ++x) {
            if (image.pixel(x, y) != qRgb(255, 0, 0)) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
    }
    EXPECT_GE(minX, 32 - 5); // the artwork's square is a little larger than the glyph space
    EXPECT_LE(maxX, 68 + 5);
    EXPECT_GE(minY, 0);
    EXPECT_NEAR((minX + maxX) / 2.0, 50, 1.5);
    EXPECT_GT(maxX - minX, 30);
}

} // namespace
} // namespace tavrin::app::glyph
