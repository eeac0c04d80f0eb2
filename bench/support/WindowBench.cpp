#include "WindowBench.h"

#include "CpuTime.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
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

} // namespace tavrin::bench
