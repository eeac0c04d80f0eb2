/*
 * Renders the lights, the header light and the refracted tiles for real and reads the pixels back,
 * so the shaders and the QML types are tested together. A test publishes a frame or a ripple,
 * grabs the window, which renders it, and compares points of the image. One test drives the
 * encoding pass directly on an offscreen context, and another feeds the light faulty shader
 * libraries to see what it logs. Each test is skipped where nothing can be rendered.
 */
#include "support/LogCapture.h"
#include "support/TestFolder.h"
#include "surface/ui/EffectRenderer.h"
#include "surface/ui/HalfFloatLight.h"
#include "surface/ui/ShaderLibrary.h"
#include "surface/ui/SurfaceLights.h"
#include "surface/ui/TavrinLight.h"
#include "surface/ui/TavrinRipple.h"
#include "ui/ScreenShooter.h"

#include <QColor>
#include <QCoreApplication>
#include <QFloat16>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLVertexArrayObject>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>

// The QML module is linked in statically, and without this import the engine would not find
// tavrin.surface. The macro has to stand outside any namespace.
Q_IMPORT_QML_PLUGIN(tavrin_surfacePlugin)

namespace tavrin::surface {
namespace {

// This is a macro because GTEST_SKIP returns from the function it stands in; inside a helper it
// would leave only the helper and the test would go on.
#define SKIP_WITHOUT_DISPLAY()                                                                                  \
    if (!ui::ScreenShooter::canRender()) GTEST_SKIP() << "no display"

// The tests use these numbers both as item sizes and as pixel positions in the grabbed image, so
// they count on one pixel per point.
constexpr int kWidth = 120;
constexpr int kHeight = 200;

// A light of one pass filling a black window; each grab renders a frame as the window would.
struct LightWindow {
    QQuickWindow window;
    EffectFrameFeed feed;
    TavrinLight* light = nullptr;
    bool exposed = false;

    explicit LightWindow(TavrinLight::Pass pass, const QString& shaderLibrary = EffectRenderer::builtInLibrary()) {
        window.setColor(Qt::black);
        window.resize(kWidth, kHeight);
        // The light is made under the window's content item, which draws it with the window; the
        // struct keeps only a plain pointer to it.
        light = new TavrinLight(window.contentItem());
        light->setPass(pass);
        light->setShaderLibrary(shaderLibrary);
        light->setFeed(&feed);
        light->setSize(QSizeF(kWidth, kHeight));
        window.show();
        // The result is kept and not checked here, so a window that never appeared fails at the
        // grab that depends on it.
        exposed = QTest::qWaitForWindowExposed(&window);
    }

    QImage grab() {
        // Dropping the alpha channel leaves only colours to compare, against the window's black.
        EXPECT_TRUE(exposed); return window.grabWindow().convertToFormat(QImage::Format_RGB32); }
};

// A side light runs down the height, so its geometry is width, height, the middle of the height
// and the intensity. The bottom frames further down swap the two lengths.
EffectFrame sideFrame(float intensity) {
    EffectFrame frame;
    frame.geometry = {kWidth, kHeight, kHeight / 2.0F, intensity};
    return frame;
}

// The sum runs from 0 for black to 765 for white, so a value over 300 needs more than one channel.
int brightness(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return c.red() + c.green() + c.blue();
}

TEST(TavrinLight, ALitSideFrameLightsTheLeftEdgeAndFadesAcross) {
    SKIP_WITHOUT_DISPLAY();
    LightWindow w(TavrinLight::Pass::Combined);
    w.feed.show(sideFrame(1));
    const QImage image = w.grab();
    EXPECT_GT(brightness(image, 0, kHeight / 2), 300);
    EXPECT_GT(brightness(image, 0, kHeight / 2), brightness(image, kWidth / 4, kHeight / 2));
    // The far edge must be exactly black: even a faint remainder would tint the content there.
    EXPECT_EQ(brightness(image, kWidth - 1, kHeight / 2), 0);
}

TEST(TavrinLight, AReceiptAboveTheHeaderLightsOnlyInsideItsRows) {
    SKIP_WITHOUT_DISPLAY();
    LightWindow w(TavrinLight::Pass::Combined);
    EffectFrame frame = sideFrame(1);
    frame.confirmation.tint = 1;
    // A quarter of the 200 rows is 50, so rows 0 to 49 may be lit and row 50 is the first dark
    // one. The rows checked below sit right at that border.
    frame.headerLightFraction = 0.25F;
    frame.lightAboveHeader = 1;
    w.feed.show(frame);
    const QImage image = w.grab();
    // Row 200 / 8 = 25 is the middle of the lit rows, away from the border.
    const QColor inside = image.pixelColor(0, kHeight / 8);
    EXPECT_GT(inside.green(), 150);
    EXPECT_GT(inside.green(), inside.red()); // the receipt's tint
    for (const int y : {50, 51, kHeight / 2, kHeight - 1}) {
        EXPECT_EQ(brightness(image, 0, y), 0) << "row " << y;
    }
    EXPECT_GT(brightness(image, 0, 49), 0);
}

TEST(TavrinLight, AnIdleLightDrawsOnceToClearAndThenNotAgain) {
    SKIP_WITHOUT_DISPLAY();
    LightWindow w(TavrinLight::Pass::Combined);
    w.feed.show(sideFrame(1));
    w.grab();
    // The window may have drawn more than once while it was being shown, so the later counts are
    // compared with this one and not with a fixed number.
    const int afterLit = w.light->drawCount();
    ASSERT_GE(afterLit, 1);
    w.feed.show(sideFrame(0));
    const QImage cleared = w.grab();
    // One more draw is needed to remove the old light from the screen; without it the lit picture
    // would stay.
    EXPECT_EQ(w.light->drawCount(), afterLit + 1);
    EXPECT_EQ(brightness(cleared, 0, kHeight / 2), 0);
    // Publishing further dark frames and grabbing the window must not bring the light to draw
    // again.
    for (int i = 0; i < 3; ++i) {
        w.feed.show(sideFrame(0));
        w.grab();
    }
    EXPECT_EQ(w.light->drawCount(), afterLit + 1);
}

TEST(TavrinLight, ABurnPromptDrawsItsTextOverTheBottomLight) {
    SKIP_WITHOUT_DISPLAY();
    LightWindow w(TavrinLight::Pass::Bottom);
    EffectFrame frame;
    // The intensity is 0, so any white found below comes from the prompt and not from the light
    // beneath it.
    frame.geometry = {kHeight, kWidth, kWidth / 2.0F, 0};
    frame.bottom = 1;
    BurnPrompt prompt;
    prompt.text = {QStringLiteral("BURN"), QSizeF(100, 40), 5, 8, 1};
    // The prompt is centred on (60, 100) and is 100 × 40, so it covers x 10 to 110 and y 80 to
    // 120, which is the area scanned below.
    prompt.frame.pose = {kWidth / 2.0F, kHeight / 2.0F, 0, 1};
    prompt.frame.geometry = {100, 40, 5, 0};
    prompt.frame.viewport[0] = kWidth;
    prompt.frame.viewport[1] = kHeight;
    w.feed.show(frame, prompt);
    const QImage image = w.grab();
    int white = 0;
    for (int y = kHeight / 2 - 20; y < kHeight / 2 + 20; ++y) {
        for (int x = 10; x < kWidth - 10; ++x) {
            // Only nearly white pixels count, over 600 of 765, so that a dim glow cannot pass for
            // text.
            white += brightness(image, x, y) > 600 ? 1 : 0;
        }
    }
    EXPECT_GT(white, 20);
    EXPECT_EQ(brightness(image, 5, 5), 0);
}

TEST(TavrinLight, TheRecoveryPlumeRisesFromTheMiddleOfTheBottom) {
    SKIP_WITHOUT_DISPLAY();
    LightWindow w(TavrinLight::Pass::Recovery);
    EffectFrame frame;
    frame.geometry = {kHeight, kWidth, 104, 1};
    // The first motion value is the share of the run that has passed, here one half, when the
    // plume is well up.
    frame.motion = {0.5F, 0, 0, 0};
    w.feed.show(frame);
    const QImage image = w.grab();
    EXPECT_GT(brightness(image, kWidth / 2, kHeight - 20), 200);
    EXPECT_GT(brightness(image, kWidth / 2, kHeight - 20), brightness(image, 5, kHeight - 20));
    EXPECT_EQ(brightness(image, 0, 0), 0);
    EXPECT_EQ(brightness(image, kWidth - 1, 0), 0);
}

// The light's last pass writes each linear level as the byte nearest to the standard sRGB curve: its
// linear foot, the knee at 0.0031308, the power part up to white, and white for anything brighter.
TEST(TavrinLight, TheEncodingWritesEachLinearLevelAsItsSrgbByte) {
    SKIP_WITHOUT_DISPLAY();
    // The encoding is tested without a window or an item, on a context of its own, so that the
    // input levels are known exactly.
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    ASSERT_TRUE(context.create());
    ASSERT_TRUE(context.makeCurrent(&surface));
    QOpenGLExtraFunctions gl(&context);
    // A core profile context draws nothing unless a vertex array is bound, even when the shader
    // needs no vertex data.
    QOpenGLVertexArrayObject vertexArray;
    vertexArray.create();
    vertexArray.bind();
    QString error;
    const auto encoder = makeLibraryProgram(EffectRenderer::builtInLibrary(), QStringLiteral("edgeVertex"),
                                            QStringLiteral("lightEncodeFragment"), error);
    ASSERT_TRUE(encoder) << qPrintable(error);

    // The levels are packed where the curve is delicate. The first 41 go from 0 to 0.004 in steps
    // of 0.0001 and so cross the knee; the next 80 rise with a power of 2.2, which spreads them
    // about evenly over the encoded bytes. With the last one, 1.5, there are 122 columns.
    std::vector<float> levels; // one column each
    for (int i = 0; i <= 40; ++i) {
        levels.push_back(0.004F * float(i) / 40);
    }
    for (int i = 1; i <= 80; ++i) {
        levels.push_back(std::pow(float(i) / 80, 2.2F));
    }
    levels.push_back(1.5F);
    const int columns = int(levels.size());
    HalfFloatLight light;
    // The caller owns the framebuffer that makeTargets returns, hence the unique pointer around
    // it.
    const std::unique_ptr<QOpenGLFramebufferObject> target(light.makeTargets(QSize(columns, 2)));
    // The half-float target has to be bound before the clears below, or the levels would end up in
    // another framebuffer.
    light.begin(gl);
    // glClear respects the scissor box, so each clear fills a single column with its level and no
    // shader touches the input.
    gl.glEnable(GL_SCISSOR_TEST);
    for (int x = 0; x < columns; ++x) {
        gl.glScissor(x, 0, 1, 2);
        gl.glClearColor(levels[std::size_t(x)], levels[std::size_t(x)], levels[std::size_t(x)], 1);
        gl.glClear(GL_COLOR_BUFFER_BIT);
    }
    light.encode(gl, *target, encoder.get());
    // The pixels are read back while the context is still current, as toImage needs it.
    const QImage encoded = target->toImage();
    context.doneCurrent();

    for (int x = 0; x < columns; ++x) {
        // The level as the half-float target holds it.
        const double linear = std::clamp(double(float(qfloat16(levels[std::size_t(x)]))), 0.0, 1.0);
        // The level 0.001 is on the linear foot: 12.92 × 0.001 × 255 is about 3.29, so byte 3 is
        // expected. The level 1.5 was clamped to 1 and gives 1.055 − 0.055 = 1, which is byte 255.
        const double srgb = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
        SCOPED_TRACE(testing::Message() << "linear " << linear);
        // Nearest, or the next byte where the level lies within a tenth of a level of a half: the
        // conversion to bytes need not round exactly.
        EXPECT_LE(std::abs(qRed(encoded.pixel(x, 0)) - srgb * 255), 0.6);
        // The input was grey and opaque, so the channels must agree and the alpha must stay full.
        EXPECT_EQ(qRed(encoded.pixel(x, 0)), qBlue(encoded.pixel(x, 0)));
        EXPECT_EQ(qAlpha(encoded.pixel(x, 0)), 255);
    }
}

// A copy of the built-in shader library in a folder, with some functions missing or replaced.
void copyLibrary(const QString& folder, const QStringList& missing, const QMap<QString, QByteArray>& replaced) {
    // A library is a folder with one file per function, named after it. These five are the ones
    // copied, so a function the light comes to need as well has to be added here.
    for (const char* name : {"edgeVertex", "edgeFragment", "particleVertex", "particleFragment", "lightEncodeFragment"}) {
        const QString function = QString::fromLatin1(name);
        const QString path = QStringLiteral("%1/%2.glsl").arg(folder, function);
        // A function named in both lists is left out, as this check comes first.
        if (missing.contains(function)) {
            continue;
        }
        if (replaced.contains(function)) {
            QFile file(path);
            // A failed assertion returns from this helper only; the test records the failure but
            // runs on with an incomplete folder.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(replaced[function]);
        } else {
            // QFile::copy does not overwrite a file, so the folder must not hold these names yet.
            ASSERT_TRUE(QFile::copy(QStringLiteral("%1/%2.glsl").arg(EffectRenderer::builtInLibrary(), function), path));
        }
    }
}

TEST(TavrinLight, ALightWhoseProgramsCannotBeBuiltSaysWhyOnceAndDrawsNothing) {
    SKIP_WITHOUT_DISPLAY();
    const QString prefix = QStringLiteral("local.tavrin-vask.ios.Metal: Could not load the edge light: ");
    struct Case {
        const char* name;
        QStringList missing;
        QMap<QString, QByteArray> replaced;
        QString reason; // the whole reason, or its start when `reasonStartsWith`
        bool reasonStartsWith;
    };
    // The cases cover a missing file, a file that is there but does not compile, and a missing
    // particle function. The last shows that the light is all or nothing: its side light stays
    // dark too, although the edge functions are intact.
    const Case cases[] = {
        {"no edge fragment", {QStringLiteral("edgeFragment")}, {},
         QStringLiteral("the shader library has no function edgeFragment"), false},
        {"an edge fragment that does not compile", {},
         {{QStringLiteral("edgeFragment"), QByteArrayLiteral("#version 330\nvoid main() { not glsl }\n")}},
         QStringLiteral("edgeVertex with edgeFragment: "), true},
        {"no particle functions", {QStringLiteral("particleVertex")}, {},
         QStringLiteral("the shader library has no function particleVertex"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestFolder library;
        // The folder must be complete before the window is made, since the light loads its
        // programs from it.
        copyLibrary(library.path(), c.missing, c.replaced);
        // The capture begins before the window exists, because the failure may be logged as soon
        // as the window is first drawn.
        test::LogCapture log;
        LightWindow w(TavrinLight::Pass::Combined, library.path());
        w.feed.show(sideFrame(1));
        const QImage image = w.grab();
        QStringList failures;
        for (const QString& line : log.lines()) {
            if (line.startsWith(prefix)) {
                failures.append(line.mid(prefix.size()));
            }
        }
        // Exactly one line is expected although the window can be drawn several times, so a failed
        // load must not be tried and logged again with each frame.
        ASSERT_EQ(failures.size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
        if (c.reasonStartsWith) {
            EXPECT_TRUE(failures[0].startsWith(c.reason)) << failures[0].toStdString();
            // The words of the compiler differ between drivers, so the test asks only that
            // something follows the fixed start.
            EXPECT_GT(failures[0].size(), c.reason.size()); // the compiler's own words follow
        } else {
            EXPECT_EQ(failures[0], c.reason);
        }
        // The lit frame that lights the left edge with the built-in library leaves it black here.
        for (const QPoint p : {QPoint(0, kHeight / 2), QPoint(kWidth / 4, kHeight / 2), QPoint(kWidth - 1, 0)}) {
            EXPECT_EQ(brightness(image, p.x(), p.y()), 0) << p.x() << "," << p.y();
        }
    }
}

// A header 40 points in from the surface's left side, holding the header light.
const char* const kHeaderOverSurface = R"(
import QtQuick
import tavrin.surface
Rectangle {
    width: 120; height: 200; color: "black"
    required property SurfaceLights lights
    Item {
        x: 40; width: 80; height: 60
        TavrinHeaderLight { anchors.fill: parent; lights: parent.parent.lights }
    }
}
)";

// The same header placed by a row, as layouts place items: after it was made, and again when the
// spacer before it grows.
const char* const kHeaderInRow = R"(
import QtQuick
import tavrin.surface
Rectangle {
    width: 120; height: 200; color: "black"
    required property SurfaceLights lights
    property alias spacer: spacer
    Row {
        Item { id: spacer; width: 20; height: 60 }
        Item {
            width: 80; height: 60
            TavrinHeaderLight { anchors.fill: parent; lights: parent.parent.parent.lights }
        }
    }
}
)";

// The header light is a child of the header but has to line up with the surface, so it must allow
// for the header's own position. The cases put the header at x 40 or in a row, on both edges, and
// look at the same window points each time.
TEST(TavrinHeaderLight, LinesUpWithTheSurfaceWhereverTheHeaderPlacesItAndLightsOnlyTheHeaderRows) {
    SKIP_WITHOUT_DISPLAY();
    struct Case {
        const char* name;
        bool rightEdge;
        const char* source;
    };
    const Case cases[] = {
        {"left edge", false, kHeaderOverSurface},
        {"right edge", true, kHeaderOverSurface},
        {"left edge, placed by a row", false, kHeaderInRow},
        {"right edge, placed by a row", true, kHeaderInRow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool rightEdge = c.rightEdge;
        SurfaceLights lights;
        SurfaceFrame frame;
        frame.effects.frame = sideFrame(1);
        // The header rows are the top 50 of 200, so row 25 is lit and row 100 is dark.
        frame.effects.frame.headerLightFraction = 0.25F;
        frame.effects.surfaceBounds = QRectF(0, 0, kWidth, kHeight);
        frame.effects.rightEdge = rightEdge;
        // The frame is shown before the QML is made, so the header light has to pick up what the
        // lights already hold.
        lights.show(frame, true);

        // The engine is declared before the objects it makes and so outlives them.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(c.source, QUrl());
        std::unique_ptr<QObject> root(
            component.createWithInitialProperties({{QStringLiteral("lights"), QVariant::fromValue(&lights)}}));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        QQuickWindow window;
        window.resize(kWidth, kHeight);
        // This sets the visual parent only; the unique pointer still owns the root item.
        qobject_cast<QQuickItem*>(root.get())->setParentItem(window.contentItem());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        // On the right edge the picture is mirrored, so the lit and the dark column change places.
        const int litX = rightEdge ? kWidth - 1 : 0;
        const int darkX = rightEdge ? 0 : kWidth - 1;
        const auto expectLinedUp = [&] {
            const QImage image = window.grabWindow().convertToFormat(QImage::Format_RGB32);
            // On the left edge the header starts at x 40, 20 or 30, so the light at x 0 has to
            // reach beyond the item that holds it.
            EXPECT_GT(brightness(image, litX, 25), 300); // the surface's own edge, outside the header's box
            EXPECT_EQ(brightness(image, darkX, 25), 0);
            EXPECT_EQ(brightness(image, litX, 100), 0); // below the header's rows
        };
        expectLinedUp();
        // Only the source with the row has a spacer; for the other one the property is empty, the
        // pointer is null and the step is left out.
        if (auto* spacer = root->property("spacer").value<QQuickItem*>()) {
            // The spacer grows from 20 to 30 and the row moves the header by 10. The light must
            // shift the other way to stay on the surface's edge, without a new frame from the
            // lights.
            spacer->setWidth(30);
            expectLinedUp();
        }
    }
}

// A striped tile at the surface's left edge, drawn through the ripple while it reaches the tile.
const char* const kStripedTile = R"(
import QtQuick
import tavrin.surface
Rectangle {
    width: 120; height: 200; color: "black"
    property alias tile: tile
    TavrinRefracted {
        id: tile
        width: 100; height: 100
        Row {
            Repeater { model: 10; Rectangle { width: 10; height: 100; color: index % 2 ? "white" : "red" } }
        }
    }
}
)";

// Holds a window with one striped tile and the ripple state it listens to. The tile starts with an
// unlit ripple, so a grab taken before light() gives the picture to compare with.
struct StripedTileWindow {
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickItem* tile = nullptr;
    TavrinRippleState state;
    QQuickWindow window;

    StripedTileWindow() {
        QQmlComponent component(&engine);
        component.setData(kStripedTile, QUrl());
        root.reset(component.create());
        EXPECT_TRUE(root) << component.errorString().toStdString();
        tile = root->property("tile").value<QQuickItem*>();
        // The tile receives a pointer to the state, so publishing to the state is enough to change
        // the tile.
        tile->setProperty("ripple", QVariant::fromValue(&state));
        window.resize(120, 200);
        qobject_cast<QQuickItem*>(root.get())->setParentItem(window.contentItem());
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Publishes a ripple over the whole 120 × 200 window, with the frame's intensity at its full
    // 1.
    void light() {
        EffectFrame frame;
        frame.geometry.w = 1;
        frame.pulsePhase = 0.7F;
        state.publish(rippleOf(QRectF(0, 0, 120, 200), 1, frame, false, false));
    }
    // What the tile draws beyond its content: the ripple's shader over its offscreen pass.
    int effectItems() const {
        int count = 0;
        for (const QQuickItem* item : tile->findChildren<QQuickItem*>()) {
            // The class is matched by its name because Qt keeps it in a private header.
            count += item->inherits("QQuickShaderEffect") ? 1 : 0;
        }
        return count;
    }
    bool refracting() const { return tile->property("refracting").toBool(); }
};

TEST(TavrinRefracted, ALitEdgeBendsTheTileAndNoLightLeavesItAsItIsWithoutAnExtraPass) {
    SKIP_WITHOUT_DISPLAY();
    StripedTileWindow w;
    const QImage plain = w.window.grabWindow();
    // Stripe 0 covers x 0 to 9 and is red, stripe 1 covers x 10 to 19 and is white, so the two
    // points show that the tile is drawn undistorted.
    EXPECT_EQ(plain.pixelColor(5, 50), QColor(Qt::red));
    EXPECT_EQ(plain.pixelColor(15, 50), QColor(Qt::white));
    // An unlit tile must cost nothing extra, so the effect may not exist at all, not merely be
    // hidden.
    EXPECT_EQ(w.effectItems(), 0);

    w.light();
    ASSERT_TRUE(w.refracting());
    EXPECT_EQ(w.effectItems(), 1);
    const QImage bent = w.window.grabWindow();
    int moved = 0;
    for (int x = 0; x < 100; ++x) {
        // The row is compared pixel by pixel with the plain picture; a shifted stripe border shows
        // up as changed pixels.
        moved += bent.pixelColor(x, 50) != plain.pixelColor(x, 50) ? 1 : 0;
    }
    EXPECT_GT(moved, 5);
    // The tile keeps its place and size: its far side is still its own stripes, and far below it
    // nothing is drawn.
    EXPECT_EQ(bent.pixelColor(95, 50), plain.pixelColor(95, 50));
    EXPECT_EQ(bent.pixelColor(50, 150), QColor(Qt::black));

    // A default ripple carries no light, which is how the tile is told to go back to plain
    // drawing.
    w.state.publish(PhoneTavrinRipple{});
    EXPECT_FALSE(w.refracting());
    // The effect goes as the loader lets go of it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.effectItems(), 0);
    // The whole picture must match again, so no trace of the bending may stay behind.
    EXPECT_EQ(w.window.grabWindow(), plain);
}

TEST(TavrinRefracted, AnInactiveTabIsNeverRefractedAndFollowsNoFrames) {
    SKIP_WITHOUT_DISPLAY();
    StripedTileWindow w;
    const QImage plain = w.window.grabWindow();
    // The tab is made inactive before the light comes on, so the tile never has a chance to start
    // refracting.
    w.tile->setProperty("active", false);
    w.light();
    EXPECT_FALSE(w.refracting());
    EXPECT_EQ(w.effectItems(), 0);
    EXPECT_EQ(w.window.grabWindow(), plain);
    // Nothing of the tile listens to the light's frames.
    auto* refraction = w.tile->findChild<TavrinRefraction*>();
    ASSERT_NE(refraction, nullptr);
    // The inactive tile has let go of the state altogether, so a running light causes it no work
    // on each frame.
    EXPECT_EQ(refraction->state(), nullptr);

    // Nothing new is published here: on becoming active the tile takes up the ripple the state
    // already holds and bends at once.
    w.tile->setProperty("active", true);
    EXPECT_TRUE(w.refracting());
    EXPECT_NE(w.window.grabWindow(), plain);
}

} // namespace
} // namespace tavrin::surface
