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

#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(tavrin_surfacePlugin)

namespace {

using namespace tavrin::surface;

constexpr int kFrames = 300;
using tavrin::bench::drawOnce;
using tavrin::bench::kPhonePoints;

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
    tavrin::bench::preparePhoneWindowBench();
    QGuiApplication app(argc, argv);
    if (!tavrin::bench::hasWindowDisplay("edge_render")) {
        return 2;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    EffectFrameFeed feed;
    const auto bench = tavrin::bench::EffectBesideQuad::make(QStringLiteral("tavrin.surface"), QStringLiteral("TavrinLight"),
                                                              QStringLiteral("pass: TavrinLight.Combined"));
    if (!bench) {
        return 1;
    }
    auto* light = qobject_cast<TavrinLight*>(&bench->effect());
    light->setFeed(&feed);
    bench->show();
    QQuickWindow& window = bench->window();

    const auto drag = bench->compare("light", rounds, kFrames, [&](int i) { feed.show(dragFrame(i)); }, [&] {
        feed.show(idleEffectFrame());
        drawOnce(window);
    });
    std::printf("drag: light %.2f ms/frame, textured quad %.2f ms/frame, median ratio %.2f (goal <= 3)\n", drag.effectMs,
                drag.quadMs, drag.ratio);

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
