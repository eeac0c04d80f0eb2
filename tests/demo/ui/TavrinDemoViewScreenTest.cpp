#include "demo/ui/TavrinDemoView.h"
#include "support/LogCapture.h"
#include "support/TestFolder.h"
#include "surface/ui/EffectRenderer.h"
#include "ui/ScreenShooter.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrin::demo {
namespace {

#define SKIP_WITHOUT_DISPLAY()                                                                                  \
    if (!ui::ScreenShooter::canRender()) GTEST_SKIP() << "no display"

constexpr int kWidth = 200;
constexpr int kHeight = 300;

// The demo's view filling a window; each grab renders a frame as the window would.
struct DemoWindow {
    QQuickWindow window;
    DemoSceneFeed feed;
    TavrinDemoView* view = nullptr;
    bool exposed = false;

    explicit DemoWindow(const QString& library = surface::EffectRenderer::builtInLibrary()) {
        window.setColor(Qt::black);
        window.resize(kWidth, kHeight);
        view = new TavrinDemoView(window.contentItem());
        view->setShaderLibrary(library);
        view->setArtwork(QStringLiteral(":/tavrin/demo/test/Tavrin Cube.png"));
        view->setSize(QSizeF(kWidth, kHeight));
        view->setFeed(&feed);
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
    }

    QImage show(const DemoScene& scene) {
        feed.show(scene);
        EXPECT_TRUE(exposed);
        return window.grabWindow().convertToFormat(QImage::Format_RGB32);
    }
};

DemoScene stage() {
    DemoScene scene;
    scene.size = QSizeF(kWidth, kHeight);
    scene.displayScale = 1;
    scene.artworkRange[0] = 253.0F / 1344;
    scene.artworkRange[1] = 1129.0F / 1344;
    return scene;
}

surface::EffectFrame lit() {
    surface::EffectFrame frame;
    frame.geometry = {kWidth, kHeight, kHeight / 2.0F, 1};
    frame.approach = 1;
    frame.motion = {1, 0, 0, 1};
    return frame;
}

int brightness(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return c.red() + c.green() + c.blue();
}

// The darkest pixel within 6 pixels of (x, y): the stage's grid lines are not what a probe looks for.
int darkestAround(const QImage& image, int x, int y) {
    int darkest = 255 * 3;
    for (int dy = -6; dy <= 6; ++dy) {
        for (int dx = -6; dx <= 6; ++dx) {
            const QPoint p(std::clamp(x + dx, 0, image.width() - 1), std::clamp(y + dy, 0, image.height() - 1));
            darkest = std::min(darkest, brightness(image, p.x(), p.y()));
        }
    }
    return darkest;
}

TEST(TavrinDemoView, TheStageIsItsDarkGridAndEachOpeningLightsItsOwnEdge) {
    SKIP_WITHOUT_DISPLAY();
    DemoWindow w;
    const QImage dark = w.show(stage());
    // The stage colour (0.026, 0.033, 0.047) in sRGB, between the lines, which are lighter.
    EXPECT_NEAR(darkestAround(dark, kWidth / 2, kHeight / 2), 7 + 8 + 12, 4);
    int brightest = 0;
    for (int x = 0; x < kWidth; ++x) {
        brightest = std::max(brightest, brightness(dark, x, kHeight / 2));
    }
    EXPECT_GT(brightest, 60);

    DemoScene left = stage();
    left.left = lit();
    const QImage leftLit = w.show(left);
    const int leftEdge = brightness(leftLit, 0, kHeight / 2);
    EXPECT_GT(leftEdge, 300);
    EXPECT_LT(darkestAround(leftLit, kWidth - 1, kHeight / 2), leftEdge / 3);

    DemoScene right = stage();
    right.right = lit();
    const QImage rightLit = w.show(right);
    // The right opening is the left one turned over.
    EXPECT_NEAR(brightness(rightLit, kWidth - 1, kHeight / 2), leftEdge, 6);
    EXPECT_LT(darkestAround(rightLit, 0, kHeight / 2), leftEdge / 3);

    // Both lit at once: each edge as bright as when it glows alone, the middle, which both reach,
    // brighter than with either alone.
    DemoScene both = stage();
    both.left = lit();
    both.right = lit();
    const QImage bothLit = w.show(both);
    for (int x : {0, 10, kWidth - 11, kWidth - 1}) {
        const int alone = std::max(brightness(leftLit, x, kHeight / 2), brightness(rightLit, x, kHeight / 2));
        EXPECT_NEAR(brightness(bothLit, x, kHeight / 2), alone, 12) << x;
    }
    const int middle = kWidth / 2;
    EXPECT_GT(brightness(bothLit, middle, kHeight / 2),
              std::max(brightness(leftLit, middle, kHeight / 2), brightness(rightLit, middle, kHeight / 2)) + 20);
}

TEST(TavrinDemoView, CardsShowTheArtworkAndDissolveWithTheirProgress) {
    SKIP_WITHOUT_DISPLAY();
    DemoWindow w;
    DemoScene scene = stage();
    const QRectF rect(50, 100, 100, 87);
    scene.cards = {{rect, 0, 0, false, 1}};
    const QColor whole = w.show(scene).pixelColor(100, 150);
    EXPECT_GT(whole.blue(), whole.red());
    EXPECT_GT(whole.red(), whole.green());
    EXPECT_GT(whole.blue(), 150);
    // Sent in full, the sending card is gone; the arriving one is whole.
    scene.cards = {{rect, 0, 1, false, 1}};
    EXPECT_LT(darkestAround(w.show(scene), 100, 150), 60);
    scene.cards = {{rect, 0, 1, true, 1}};
    EXPECT_GT(w.show(scene).pixelColor(100, 150).blue(), 150);
    // A card shows only its visible share, from its left side.
    scene.cards = {{rect, 0, 0, false, 0.2}};
    EXPECT_LT(darkestAround(w.show(scene), 100, 150), 60);
}

// The stage is drawn straight into the window by the scene graph: top side up, and faded with the item.
TEST(TavrinDemoView, TheStageShowsTopUpAndFadesWithTheItemsOpacity) {
    SKIP_WITHOUT_DISPLAY();
    DemoWindow w;
    DemoScene scene = stage();
    scene.cards = {{QRectF(50, 20, 100, 87), 0, 0, false, 1}};
    const QImage upright = w.show(scene);
    EXPECT_GT(upright.pixelColor(100, 60).blue(), 150);
    EXPECT_LT(darkestAround(upright, 100, kHeight - 60), 60);

    w.window.setColor(Qt::white);
    w.view->setOpacity(0.5);
    // Half the dark stage over white.
    EXPECT_NEAR(darkestAround(w.show(stage()), kWidth / 2, kHeight / 2), (3 * 255 + 7 + 8 + 12) / 2, 12);
}

TEST(TavrinDemoView, FragmentsKeepTheirPackedColourExactlyAndSymbolsDrawTheirGlyph) {
    SKIP_WITHOUT_DISPLAY();
    DemoWindow w;
    DemoScene scene = stage();
    // A colour above 2^23, where a careless unpacking rounds its blue away.
    scene.particles = {{{60, 150, 30, 30}, {0, 1, float(0xAF97FF), 1}}};
    const QColor chip = w.show(scene).pixelColor(60, 150);
    EXPECT_NEAR(chip.red(), 0xAF, 3);
    EXPECT_NEAR(chip.green(), 0x97, 3);
    EXPECT_NEAR(chip.blue(), 0xFF, 3);

    scene.particles = {{{140, 150, 40, 40}, {0, 1, 8, 0}}}; // "8"
    const QImage symbol = w.show(scene);
    int inked = 0;
    for (int y = 130; y < 170; ++y) {
        for (int x = 120; x < 160; ++x) {
            inked += brightness(symbol, x, y) > 450 ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 20);
    EXPECT_LT(darkestAround(symbol, 60, 150), 60);
}

TEST(TavrinDemoView, ALibraryWithoutAFunctionSaysSoOnceAndDrawsNothing) {
    SKIP_WITHOUT_DISPLAY();
    test::TestFolder library;
    for (const char* name : {"edgeVertex", "edgeFragment", "particleVertex", "particleFragment", "lightEncodeFragment",
                             "transferGridFragment", "transferEdgeVertex", "transferCardVertex", "transferSymbolFragment"}) {
        const QString function = QString::fromLatin1(name);
        ASSERT_TRUE(QFile::copy(QStringLiteral("%1/%2.glsl").arg(surface::EffectRenderer::builtInLibrary(), function),
                                QStringLiteral("%1/%2.glsl").arg(library.path(), function)));
    }
    test::LogCapture log;
    DemoWindow w(library.path());
    DemoScene scene = stage();
    scene.left = lit();
    const QImage image = w.show(scene);
    w.show(scene);
    const QString failure = QStringLiteral(
        "local.tavrin-vask.ios.Metal: Could not load the transfer prototype: the shader library has no function "
        "transferCardFragment");
    EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), failure), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(brightness(image, 0, kHeight / 2), 0);
    EXPECT_EQ(brightness(image, kWidth / 2, kHeight / 2), 0);
}

} // namespace
} // namespace tavrin::demo
