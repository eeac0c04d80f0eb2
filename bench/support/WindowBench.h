#pragma once

// What the benchmarks of a window share: llvmpipe pinned and OpenGL chosen before the application
// object exists, the check for a display, running the event loop for a while or until something
// happened, the CPU a window's frames cost, and mouse input sent to a window.

#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QGuiApplication;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class QTemporaryDir;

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

// The phone window the full-window effects are measured in: its size in points and its display scale.
inline constexpr QSize kPhonePoints(393, 852);
inline constexpr double kPhoneScale = 3;

// Before the QGuiApplication of a benchmark in the phone window: prepareWindowBench, the phone's display
// scale, and the basic render loop, which draws each frame on the GUI thread when asked.
void preparePhoneWindowBench();

// A phone window holding a full-window effect and a full-window textured quad of a detailed picture (the
// floor of any full-window effect), one shown at a time, and the rounds that compare the two. What the
// effect is fed must outlive this window: declare it first.
class EffectBesideQuad {
public:
    // The effect is `effectType` of QML module `module`, with further `properties` ("name: value; ...").
    // None, having said why, when the scene does not load.
    static std::unique_ptr<EffectBesideQuad> make(const QString& module, const QString& effectType,
                                                  const QString& properties = QString());
    ~EffectBesideQuad();

    QObject& effect() { return *effect_; }
    QQuickWindow& window() { return *window_; }
    // Shows the window and draws its first frame.
    void show();

    // Medians of interleaved rounds (effect, quad, effect, quad, ...).
    struct Comparison {
        double effectMs = 0;
        double quadMs = 0;
        double ratio = 0; // of the per-round ratios effect / quad
    };
    // `rounds` rounds of `frames` frames each: the effect with `step(i)` before frame i, then `settle`,
    // then the quad redrawn as often; prints each round's line, the effect named `name`.
    Comparison compare(const char* name, int rounds, int frames, const std::function<void(int)>& step,
                       const std::function<void()>& settle = {});

private:
    EffectBesideQuad() = default;

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QObject> scene_;
    QObject* effect_ = nullptr;
    QQuickItem* quad_ = nullptr;
    std::unique_ptr<QQuickWindow> window_;
};

} // namespace tavrin::bench
