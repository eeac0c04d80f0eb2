#include "ClipboardShots.h"
#include "FilesShots.h"
#include "ShotSurface.h"
#include "app/ScreenPlugins.h"
#include "surface/ui/TavrinRipple.h"

#include "support/KeptShot.h"
#include "support/ShotProbes.h"

#include <QImage>
#include <gtest/gtest.h>

namespace tavrin::shot {
namespace {

using tavrin::test::inkIn;

const QSize kWindow(393, 852);

// Renders a tab's request as tavrin-shot does (scale 1), following `ripple` when given, and keeps it
// as NAME.png in the shots folder under CTest; null without a display.
QImage render(const QString& name, ui::ShotRequest request, surface::TavrinRippleState* ripple) {
    if (ripple) {
        request.properties.insert(QStringLiteral("ripple"), QVariant::fromValue(ripple));
    }
    return test::keptShot(name, request).convertToFormat(QImage::Format_RGB32);
}

// Pixels of `area` that differ between two shots.
int changedIn(const QImage& a, const QImage& b, QRect area) {
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            changed += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return changed;
}

// The topmost row of `area` with a pixel of `colour` (each channel within 47), or -1.
int topmostRowOf(const QImage& image, QRect area, QColor colour) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (test::sameColourWithin(image.pixelColor(x, y), colour, 47)) {
                return y;
            }
        }
    }
    return -1;
}

struct LitEdge {
    surface::TavrinRippleState ripple;
    explicit LitEdge(bool bottom = false) { ripple.publish(shotRipple(QRectF(QPointF(0, 0), kWindow), bottom)); }
};

// The Files tab as tavrin-shot shows it, under `edge`'s light when given, kept as NAME.png.
QImage filesTab(const QString& name, LitEdge* edge) {
    ui::Environment environment;
    FilesModels models;
    return render(name, models.request(environment, 1), edge ? &edge->ripple : nullptr);
}

// The side light at full strength over the Files tab: the cells whose left side lies within
// 1 + 0.64 x 393 points of the edge are drawn through its ripple, which carries nothing but their own
// content out of them (no mirrored copy in the gaps); the far column is drawn as it is.
TEST(TabRefraction, TheFilesCellsNearTheLitEdgeBendAndTheFarColumnStays) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    const QImage plain = filesTab(QStringLiteral("refraction-files-still"), nullptr);
    LitEdge edge;
    const QImage bent = filesTab(QStringLiteral("refraction-files-lit"), &edge);
    ASSERT_EQ(plain.size(), bent.size());
    EXPECT_GT(changedIn(plain, bent, QRect(0, 100, 130, 600)), 500) << "the column at the edge";
    EXPECT_EQ(changedIn(plain, bent, QRect(270, 0, plain.width() - 270, plain.height())), 0) << "the far column";
    // The gap above the middle row, further than the light's sideways drift from its cells.
    EXPECT_EQ(changedIn(plain, bent, QRect(0, 327, 270, 12)), 0) << "above the middle row";
}

// The bottom light lifts the cells of the lower rows; a picture that fills its slot from the cell's top
// is lifted whole, its top edge drawn above the cell instead of cut off at it.
TEST(TabRefraction, TheBottomLightLiftsTheLowerRowsPicturesWhole) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    const QImage plain = filesTab(QStringLiteral("refraction-files-still"), nullptr);
    LitEdge edge(true);
    const QImage lifted = filesTab(QStringLiteral("refraction-files-lit-bottom"), &edge);
    ASSERT_EQ(plain.size(), lifted.size());
    // The light lifts the middle row by a point or two, the bottom row by several.
    struct Picture {
        const char* name;
        QRect band; // points across one half of the picture, from the top of the window down
        QColor colour;
        int lift;
    };
    const Picture pictures[] = {
        {"Portrait.jpg, middle row", QRect(175, 0, 16, 852), QColor(200, 60, 90), 1},
        {"Sunset.png, bottom row", QRect(205, 0, 24, 852), QColor(120, 40, 140), 3},
    };
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const int restingTop = topmostRowOf(plain, picture.band, picture.colour);
        ASSERT_GT(restingTop, 0);
        EXPECT_LE(topmostRowOf(lifted, picture.band, picture.colour), restingTop - picture.lift);
    }
}

// The same light over the Clipboard tab: the ruled paper bends as a whole, the cards over it do not.
TEST(TabRefraction, TheRuledPaperBendsWithTheLightAndTheCardsOverItDoNot) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    ui::Environment environment;
    ClipboardModels still(environment);
    ClipboardScenes::prepare(still, QStringLiteral("text"));
    const QImage plain = render(QStringLiteral("refraction-clipboard-still"),
                                ClipboardScenes::request(still, environment, kWindow, 1), nullptr);
    ClipboardModels lit(environment);
    ClipboardScenes::prepare(lit, QStringLiteral("text"));
    LitEdge edge;
    const QImage bent = render(QStringLiteral("refraction-clipboard-lit"),
                               ClipboardScenes::request(lit, environment, kWindow, 1), &edge.ripple);
    ASSERT_EQ(plain.size(), bent.size());
    // The paper's lines near the edge, below the desktop's card.
    EXPECT_GT(changedIn(plain, bent, QRect(0, 600, 80, 90)), 20);
    // This device's card lies over the paper (on glass, so the paper shows through it faintly): its
    // text stays where it was, stroke for stroke.
    const QRect text(110, 410, 175, 40);
    const int stillInk = inkIn(plain, text, Qt::white);
    EXPECT_GT(stillInk, 100);
    int moved = 0;
    for (int y = text.top(); y <= text.bottom(); ++y) {
        for (int x = text.left(); x <= text.right(); ++x) {
            moved += (plain.pixelColor(x, y).lightness() < 128) != (bent.pixelColor(x, y).lightness() < 128) ? 1 : 0;
        }
    }
    EXPECT_LT(moved, stillInk / 20);
}

} // namespace
} // namespace tavrin::shot
