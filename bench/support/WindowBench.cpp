#include "WindowBench.h"

#include "CpuTime.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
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

void runFor(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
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
