#pragma once

// What the benchmarks of a window share: llvmpipe pinned and OpenGL chosen before the application
// object exists, the check for a display, running the event loop for a while or until something
// happened, the CPU a window's frames cost, and mouse input sent to a window.

#include <QEvent>
#include <QPointF>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QGuiApplication;
class QQuickWindow;

namespace tavrin::bench {

// Before the QGuiApplication: llvmpipe uses every core by default; pinned (to 2 threads unless
// LP_NUM_THREADS says otherwise) the figures do not depend on the machine's size.
void prepareWindowBench();

// After it: false, having said so, when there is no display to show windows on.
bool hasWindowDisplay(const char* benchmark);

// Both around the application object of `benchmark`, which it returns; none, having said why, without
// a display. Failures name `benchmark`, and standard output is line-buffered so that each round's line
// shows as it is measured.
std::unique_ptr<QGuiApplication> startWindowBench(int& argc, char** argv, const char* benchmark);

// Runs the event loop for `seconds`.
void runFor(double seconds);
// Runs the event loop (sleeping between events, so that the CPU it costs is the work's) until `done`,
// at most `limit` seconds.
void waitUntil(const std::function<bool()>& done, double limit = 30);

// CPU of the GUI thread and the scene graph's render thread, and the frames a window drew.
struct FrameCost {
    double cpu = 0;
    int frames = 0;
    // CPU per frame as a share of a frame's 1/60 s.
    double perFrameRatio() const { return frames ? cpu / frames / (1.0 / 60) : 0; }
};
// What `act` costs, called on the GUI thread.
FrameCost measureFrames(QQuickWindow& window, const std::function<void()>& act);

// A press, move or release of the left button at `at` in window coordinates.
void sendMouse(QQuickWindow& window, QEvent::Type type, QPointF at);

// One round of a window: the frames it swapped, the intervals between them (ms) and the process's CPU.
struct WindowRound {
    int frames = 0;
    std::vector<double> intervals;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    // CPU in % of one core.
    double cpuPercent() const { return wallSeconds > 0 ? 100 * cpuSeconds / wallSeconds : 0; }
};

// Runs the event loop for `seconds`, counting the window's frames and the process's CPU.
WindowRound measureWindow(QQuickWindow& window, double seconds);

// Asks the window for a frame and runs the event loop until it has shown it.
void drawOnce(QQuickWindow& window);
// Milliseconds per frame of `frames` frames, each after `step(i)` changed what the window shows.
double millisecondsPerFrame(QQuickWindow& window, int frames, const std::function<void(int)>& step);
// Saves, as `path`, a picture of `pixels` with detail everywhere, so that a textured quad of it is not
// trivially cached: the floor of a full-window effect.
bool saveDetailedPicture(const QString& path, QSize pixels);

} // namespace tavrin::bench
