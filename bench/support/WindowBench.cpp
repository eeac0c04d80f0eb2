/*
 * Sets up the environment for window benchmarks, turns the event loop in measured stretches and
 * compares a full-window effect with a plain textured quad. The frame figures rest on the window's
 * frameSwapped signal: some functions count it during a stretch, while drawOnce() waits for a
 * single one. millisecondsPerFrame() builds on drawOnce(), and compare() on
 * millisecondsPerFrame(). The environment has to be prepared before the application object is
 * made, and a window has to be shown before frames are awaited.
 */
#include "WindowBench.h"

#include "CpuTime.h"
#include "LinkBench.h"
#include "Median.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace tavrin::bench {

void prepareWindowBench() {
    // A value already set by the caller is written back unchanged; unset or empty becomes 2.
    qputenv("LP_NUM_THREADS", qgetenv("LP_NUM_THREADS").isEmpty() ? QByteArray("2") : qgetenv("LP_NUM_THREADS"));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

bool hasWindowDisplay(const char* benchmark) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        std::fprintf(stderr, "%s needs a display: run it under xvfb-run -a\n", benchmark);
        return false;
    }
    return true;
}

// The order matters: buffering and the program's name come first so that they cover all later
// output, the environment precedes the application that reads it, and the display check needs the
// platform name that exists only afterwards.
std::unique_ptr<QGuiApplication> startWindowBench(int& argc, char** argv, const char* benchmark) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    setProgramName(benchmark);
    prepareWindowBench();
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    if (!hasWindowDisplay(benchmark)) {
        return nullptr;
    }
    return app;
}

void runFor(double seconds) {
    QEventLoop loop;
    // The timer takes whole milliseconds and the cast drops the rest, so 0.0125 seconds runs for
    // 12 ms.
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// Returns the same way whether the condition came true or the limit passed, so a caller that needs
// to know must test the condition again. A condition that already holds costs no turn of the loop.
void waitUntil(const std::function<bool()>& done, double limit) {
    if (done()) {
        return;
    }
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || timer.elapsed() > limit * 1000) {
            loop.quit();
        }
    });
    // The condition is polled every 5 ms, so the return can lag the event by about that much.
    check.start(5);
    loop.exec();
}

FrameCost measureFrames(QQuickWindow& window, const std::function<void()>& act) {
    FrameCost cost;
    auto counting = QObject::connect(&window, &QQuickWindow::frameSwapped, [&cost] { ++cost.frames; });
    // Both readings add the GUI thread and the threads of that name, so work done on either side
    // during `act` falls into the difference.
    const double before = callingThreadCpuSeconds() + namedThreadsCpuSeconds("QSGRenderThread");
    act();
    cost.cpu = callingThreadCpuSeconds() + namedThreadsCpuSeconds("QSGRenderThread") - before;
    QObject::disconnect(counting);
    return cost;
}

void sendMouse(QQuickWindow& window, QEvent::Type type, QPointF at) {
    // The first button is the one that changed, the second the set still held: on release the left
    // button changed but nothing is held any more.
    QMouseEvent event(type, at, at, window.mapToGlobal(at.toPoint()), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}

WindowRound measureWindow(QQuickWindow& window, double seconds) {
    WindowRound round;
    QElapsedTimer sinceLast;
    auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
        // The first frame has no predecessor and only starts the timer, so 10 frames give 9
        // intervals.
        if (round.frames++ > 0) {
            round.intervals.push_back(double(sinceLast.nsecsElapsed()) / 1e6);
        }
        sinceLast.restart();
    });
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(seconds);
    round.cpuSeconds = processCpuSeconds() - cpuBefore;
    round.wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    QObject::disconnect(connection);
    return round;
}

// Leaves as soon as one swap is signalled. The window must be on screen, because the loop has no
// time limit and ends only with a swap.
void drawOnce(QQuickWindow& window) {
    QEventLoop loop;
    bool swapped = false;
    auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    window.update();
    // Had the swap been signalled already, entering the loop would wait for another frame.
    if (!swapped) {
        loop.exec();
    }
    QObject::disconnect(connection);
}

// The mean over all frames, with the time spent in `step` included; `frames` must be above zero.
double millisecondsPerFrame(QQuickWindow& window, int frames, const std::function<void(int)>& step) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i) {
        step(i);
        drawOnce(window);
    }
    return double(timer.nsecsElapsed()) / 1e6 / frames;
}

bool saveDetailedPicture(const QString& path, QSize pixels) {
    QImage picture(pixels, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // Each channel keeps the low 8 bits, so the pattern repeats every 256 pixels: x = 300,
            // y = 10 gives red 44, green 10, blue 38. Format_RGB32 stores one 32-bit value per
            // pixel, which is what allows the line to be written as QRgb.
            line[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
        }
    }
    return picture.save(path);
}

void preparePhoneWindowBench() {
    prepareWindowBench();
    // With a scale of 3 the 393 x 852 point window covers 1179 x 2556 pixels.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(kPhoneScale));
    qputenv("QSG_RENDER_LOOP", "basic");
}

// Builds the scene from QML text, in which the module, type and properties are inserted as
// written, then parents it to a new window. Nothing is shown yet, and both items start invisible
// so that compare() decides which one is drawn.
std::unique_ptr<EffectBesideQuad> EffectBesideQuad::make(const QString& module, const QString& effectType,
                                                         const QString& properties) {
    std::unique_ptr<EffectBesideQuad> bench(new EffectBesideQuad);
    bench->folder_ = std::make_unique<QTemporaryDir>();
    const QString picturePath = bench->folder_->filePath(QStringLiteral("quad.png"));
    // The picture has exactly the window's pixel size, one texel per pixel, so the quad is drawn
    // without scaling.
    if (!saveDetailedPicture(picturePath, kPhonePoints * kPhoneScale)) {
        std::fprintf(stderr, "could not save the quad's picture as %s\n", qPrintable(picturePath));
        return nullptr;
    }
    const QString scene = QStringLiteral("import QtQuick\nimport %1\nItem {\n"
                                         "    property alias effect: effect\n"
                                         "    property alias quad: quad\n"
                                         "    Image { id: quad; anchors.fill: parent; visible: false; smooth: true }\n"
                                         "    %2 { id: effect; anchors.fill: parent; visible: false; %3 }\n"
                                         "}\n")
                              .arg(module, effectType, properties);
    bench->engine_ = std::make_unique<QQmlEngine>();
    QQmlComponent component(bench->engine_.get());
    component.setData(scene.toUtf8(), QUrl());
    bench->scene_.reset(component.create());
    if (!bench->scene_) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    // Found through the aliases of the scene's root. Both pointers belong to the scene and are
    // valid only as long as scene_ is.
    bench->effect_ = bench->scene_->property("effect").value<QObject*>();
    bench->quad_ = bench->scene_->property("quad").value<QQuickItem*>();
    bench->quad_->setProperty("source", QUrl::fromLocalFile(picturePath));
    bench->window_ = std::make_unique<QQuickWindow>();
    bench->window_->resize(kPhonePoints);
    auto* root = qobject_cast<QQuickItem*>(bench->scene_.get());
    // This sets only the visual parent; scene_ keeps ownership of the root item.
    root->setParentItem(bench->window_->contentItem());
    root->setSize(kPhonePoints);
    return bench;
}

// The window goes first, while the items it shows still exist, then the scene and its engine.
EffectBesideQuad::~EffectBesideQuad() {
    window_.reset();
    scene_.reset();
    engine_.reset();
}

void EffectBesideQuad::show() {
    window_->show();
    drawOnce(*window_);
}

// Call show() first, since each frame waits for a swap. Alternating effect and quad within a round
// exposes both to the same drift in the machine's speed, which the round's ratio then largely
// cancels.
EffectBesideQuad::Comparison EffectBesideQuad::compare(const char* name, int rounds, int frames,
                                                       const std::function<void(int)>& step,
                                                       const std::function<void()>& settle) {
    const double scale = window_->devicePixelRatio();
    std::printf("window %dx%d points at scale %.0f (%dx%d pixels), LP_NUM_THREADS=%s, %d frames per round\n",
                kPhonePoints.width(), kPhonePoints.height(), scale, int(kPhonePoints.width() * scale),
                int(kPhonePoints.height() * scale), qgetenv("LP_NUM_THREADS").constData(), frames);
    auto* effectItem = qobject_cast<QQuickItem*>(effect_);
    std::vector<double> effectTimes;
    std::vector<double> quadTimes;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        effectItem->setVisible(true);
        // The counter is read before and after, so the printed draws are this round's alone and
        // show whether the effect was really redrawn for each frame.
        const int drawsBefore = effect_->property("drawCount").toInt();
        const double effectMs = millisecondsPerFrame(*window_, frames, step);
        const int draws = effect_->property("drawCount").toInt() - drawsBefore;
        if (settle) {
            settle();
        }
        // Hidden before the quad appears, so that neither time includes drawing the other.
        effectItem->setVisible(false);

        quad_->setVisible(true);
        // A change of opacity redraws the quad each frame.
        const double quadMs = millisecondsPerFrame(*window_, frames, [this](int i) { quad_->setOpacity(i % 2 ? 0.999 : 1.0); });
        quad_->setVisible(false);

        effectTimes.push_back(effectMs);
        quadTimes.push_back(quadMs);
        ratios.push_back(effectMs / quadMs);
        std::printf("round %d: %s %.2f ms/frame (%d draws), quad %.2f ms/frame, ratio %.2f\n", round + 1, name, effectMs,
                    draws, quadMs, effectMs / quadMs);
    }
    // The last value is the median of the ratios, not the ratio of the medians: effect times 10,
    // 12, 20 against quad times 5, 4, 10 give ratios 2, 3, 2 and so 2, where the medians 12 and 5
    // would give 2.4.
    return {median(effectTimes), median(quadTimes), median(ratios)};
}

} // namespace tavrin::bench
