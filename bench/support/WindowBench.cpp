#include "WindowBench.h"

#include "CpuTime.h"
#include "LinkBench.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

namespace tavrin::bench {

void prepareWindowBench() {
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
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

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
    check.start(5);
    loop.exec();
}

FrameCost measureFrames(QQuickWindow& window, const std::function<void()>& act) {
    FrameCost cost;
    auto counting = QObject::connect(&window, &QQuickWindow::frameSwapped, [&cost] { ++cost.frames; });
    const double before = callingThreadCpuSeconds() + namedThreadsCpuSeconds("QSGRenderThread");
    act();
    cost.cpu = callingThreadCpuSeconds() + namedThreadsCpuSeconds("QSGRenderThread") - before;
    QObject::disconnect(counting);
    return cost;
}

void sendMouse(QQuickWindow& window, QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, at, window.mapToGlobal(at.toPoint()), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}

WindowRound measureWindow(QQuickWindow& window, double seconds) {
    WindowRound round;
    QElapsedTimer sinceLast;
    auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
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

void drawOnce(QQuickWindow& window) {
    QEventLoop loop;
    bool swapped = false;
    auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    window.update();
    if (!swapped) {
        loop.exec();
    }
    QObject::disconnect(connection);
}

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
            line[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
        }
    }
    return picture.save(path);
}

} // namespace tavrin::bench
