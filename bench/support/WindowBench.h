#pragma once

// What the benchmarks of a window share: llvmpipe pinned and OpenGL chosen before the application
// object exists, the check for a display, and running the event loop for a while.

#include <vector>

class QQuickWindow;

namespace tavrin::bench {

// Before the QGuiApplication: llvmpipe uses every core by default; pinned (to 2 threads unless
// LP_NUM_THREADS says otherwise) the figures do not depend on the machine's size.
void prepareWindowBench();

// After it: false, having said so, when there is no display to show windows on.
bool hasWindowDisplay(const char* benchmark);

// Runs the event loop for `seconds`.
void runFor(double seconds);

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

} // namespace tavrin::bench
