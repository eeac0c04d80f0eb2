// The edge light at the phone window's size and scale, under a display with Mesa (llvmpipe):
//  1. A scripted drag: 300 frames of the side light pulled from the edge to the drop zone with its
//     particles, against a full-window textured quad redrawn 300 times in the same window (the floor
//     for any full-screen effect), in interleaved rounds (A, B, A, B): milliseconds per frame of each
//     and the median of the per-round ratios light / quad.
//  2. Idle: the light fed an unlit frame on every tick of a 60 Hz clock for two seconds: the light's
//     draws and the window's frames per second (the goal is 0).
//
//     xvfb-run -a -s "-screen 0 1280x2600x24" edge_render [ROUNDS]    (5 by default)

#include "Median.h"
#include "WindowBench.h"
#include "surface/ui/TavrinLight.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(tavrin_surfacePlugin)

namespace {

using namespace tavrin::surface;

constexpr int kFrames = 300;
constexpr QSize kPhonePoints(393, 852);
constexpr double kPhoneScale = 3;

const char* const kScene = R"(
import QtQuick
import tavrin.surface
Item {
    property alias light: light
    property alias quad: quad
    Image { id: quad; anchors.fill: parent; visible: false; smooth: true }
    TavrinLight { id: light; anchors.fill: parent; pass: TavrinLight.Combined; visible: false }
}
)";

using tavrin::bench::drawOnce;
using tavrin::bench::median;

// Frame i of a drag from the edge into the drop zone during a transfer stream.
EffectFrame dragFrame(int i) {
    const float pull = static_cast<float>(i) / kFrames;
    EffectFrame frame;
    frame.geometry = {float(kPhonePoints.width()), float(kPhonePoints.height()), kPhonePoints.height() / 2.0F,
                      std::min(1.0F, 0.2F + pull)};
    frame.motion = {i / 60.0F, 1, 1, 1};
    frame.approach = pull;
    frame.pulsePhase = i * 0.1F;
    frame.pulsePull = pull;
    frame.gradient = {0, 0, 0, pull >= 0.75F ? 1.0F : 0.0F};
    frame.confirmation = {0, 0, i / 60.0F, 1};
    return frame;
}

} // namespace

int main(int argc, char** argv) {
    // llvmpipe uses every core by default; pin it so the figures do not depend on the machine's size.
    qputenv("LP_NUM_THREADS", qgetenv("LP_NUM_THREADS").isEmpty() ? QByteArray("2") : qgetenv("LP_NUM_THREADS"));
    qputenv("QT_SCALE_FACTOR", QByteArray::number(kPhoneScale));
    qputenv("QSG_RENDER_LOOP", "basic");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        std::fprintf(stderr, "edge_render needs a display: run it under xvfb-run\n");
        return 2;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    // The quad's texture: a full-window picture with detail, so sampling is not trivially cached.
    QTemporaryDir folder;
    const QString picturePath = folder.filePath(QStringLiteral("quad.png"));
    tavrin::bench::saveDetailedPicture(picturePath, kPhonePoints * kPhoneScale);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kScene, QUrl());
    std::unique_ptr<QObject> scene(component.create());
    if (!scene) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    auto* root = qobject_cast<QQuickItem*>(scene.get());
    auto* light = qobject_cast<TavrinLight*>(scene->property("light").value<QObject*>());
    auto* quad = scene->property("quad").value<QQuickItem*>();
    quad->setProperty("source", QUrl::fromLocalFile(picturePath));
    EffectFrameFeed feed;
    light->setFeed(&feed);

    QQuickWindow window;
    window.resize(kPhonePoints);
    root->setParentItem(window.contentItem());
    root->setSize(kPhonePoints);
    window.show();
    drawOnce(window);
    std::printf("window %dx%d points at scale %.0f (%dx%d pixels), LP_NUM_THREADS=%s, %d frames per round\n",
                kPhonePoints.width(), kPhonePoints.height(), window.devicePixelRatio(),
                int(kPhonePoints.width() * window.devicePixelRatio()), int(kPhonePoints.height() * window.devicePixelRatio()),
                qgetenv("LP_NUM_THREADS").constData(), kFrames);

    std::vector<double> ratios;
    std::vector<double> lightTimes;
    std::vector<double> quadTimes;
    for (int round = 0; round < rounds; ++round) {
        light->setVisible(true);
        const int drawsBefore = light->drawCount();
        const double lightMs = tavrin::bench::millisecondsPerFrame(window, kFrames, [&](int i) { feed.show(dragFrame(i)); });
        const int lightDraws = light->drawCount() - drawsBefore;
        feed.show(idleEffectFrame());
        drawOnce(window);
        light->setVisible(false);

        quad->setVisible(true);
        // A change of opacity redraws the quad each frame.
        const double quadMs =
            tavrin::bench::millisecondsPerFrame(window, kFrames, [&](int i) { quad->setOpacity(i % 2 ? 0.999 : 1.0); });
        quad->setVisible(false);

        lightTimes.push_back(lightMs);
        quadTimes.push_back(quadMs);
        ratios.push_back(lightMs / quadMs);
        std::printf("round %d: light %.2f ms/frame (%d draws), quad %.2f ms/frame, ratio %.2f\n", round + 1, lightMs,
                    lightDraws, quadMs, lightMs / quadMs);
    }
    std::printf("drag: light %.2f ms/frame, textured quad %.2f ms/frame, median ratio %.2f (goal <= 3)\n",
                median(lightTimes), median(quadTimes), median(ratios));

    // Idle: the surface keeps handing over unlit frames at 60 Hz; nothing should be drawn.
    light->setVisible(true);
    feed.show(idleEffectFrame());
    drawOnce(window);
    int windowFrames = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { ++windowFrames; });
    const int drawsBefore = light->drawCount();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { feed.show(idleEffectFrame()); });
    tick.start(16);
    QEventLoop loop;
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    std::printf("idle: %.1f light draws per second, %.1f window frames per second\n",
                (light->drawCount() - drawsBefore) / 2.0, windowFrames / 2.0);
    return 0;
}
