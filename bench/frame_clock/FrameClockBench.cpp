// The frame clock's cadence in a phone-sized Qt Quick window, under a display (Xvfb: `xvfb-run -a
// frame_clock`): one spring moved by the frame clock at 1/60 s, against a Qt Quick NumberAnimation in the
// same window (Qt's own animation driver) as the baseline, in interleaved rounds: frames drawn per second,
// the median interval between frames, and the median of per-round ratios ours / baseline. What the
// application's window costs at rest is ui_idle's, measured on the application itself.
//
//     frame_clock [ROUND_SECONDS]    (2.5 by default)

#include "Median.h"
#include "WindowBench.h"
#include "platform/animation/AnimatedValue.h"
#include "platform/animation/FrameClock.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Scheduler.h"
#include "ui/WindowFrameDriver.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace tavrin;
using namespace tavrin::animation;

// One spring that swings between two places for as long as it runs.
class SwingingModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double offset READ offset NOTIFY offsetChanged)

public:
    SwingingModel(Scheduler& scheduler, FrameClock& clock) : value_(scheduler, 0) {
        frames_ = clock.subscribe(FrameClock::kSixtyHertz, [this](double now) {
            offset_ = value_.value(now);
            Q_EMIT offsetChanged();
            return value_.isAnimating(now);
        });
    }

    double offset() const { return offset_; }

    void setSwinging(bool swinging) {
        swinging_ = swinging;
        if (swinging) {
            swing();
        }
    }

Q_SIGNALS:
    void offsetChanged();

private:
    void swing() {
        value_.set(value_.target() > 100 ? 20 : 280, Animation::spring(0.55, 0.58), [this] {
            if (swinging_) {
                swing();
            }
        });
        frames_.wake();
    }

    AnimatedValue value_;
    FrameClock::Subscription frames_;
    double offset_ = 0;
    bool swinging_ = false;
};

const char* const kScene = R"(
import QtQuick
Item {
    id: root
    property bool qtAnimating: false
    Rectangle { x: swinging.offset; y: 100; width: 60; height: 60; color: "tomato" }
    Rectangle {
        y: 300; width: 60; height: 60; color: "steelblue"
        NumberAnimation on x { from: 20; to: 280; duration: 800; loops: Animation.Infinite; running: root.qtAnimating }
    }
}
)";

using tavrin::bench::median;
using tavrin::bench::runFor;

using Round = bench::WindowRound;
using bench::measureWindow;

} // namespace

int main(int argc, char** argv) {
    const auto app = bench::startWindowBench(argc, argv, "frame_clock");
    if (!app) {
        return 2;
    }
    const double roundSeconds = argc > 1 ? std::atof(argv[1]) : 2.5;

    SystemClock systemClock;
    QtScheduler scheduler(systemClock);
    FrameClock frameClock(scheduler);
    QQuickWindow window;
    window.resize(390, 844);
    tavrin::ui::WindowFrameDriver driver(window, frameClock);
    SwingingModel swinging(scheduler, frameClock);

    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("swinging"), &swinging);
    QQmlComponent component(&engine);
    component.setData(kScene, QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto* scene = qobject_cast<QQuickItem*>(root.get());
    if (!scene) {
        std::fprintf(stderr, "scene: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    scene->setParentItem(window.contentItem());

    // Settle: the first frames of a new window are not the measured ones.
    window.show();
    runFor(1.5);
    std::printf("animating, rounds of %.1f s (A: our spring at 1/60 s; B: Qt Quick NumberAnimation)\n", roundSeconds);
    std::vector<double> ratios, ourIntervals, ourRates, qtRates;
    for (int r = 0; r < 2; ++r) {
        swinging.setSwinging(true);
        const Round ours = measureWindow(window, roundSeconds);
        swinging.setSwinging(false);
        runFor(1.5); // the last swing settles and the clock pauses
        root->setProperty("qtAnimating", true);
        const Round qt = measureWindow(window, roundSeconds);
        root->setProperty("qtAnimating", false);
        runFor(0.2);
        const double ourRate = ours.frames / roundSeconds;
        const double qtRate = qt.frames / roundSeconds;
        ourRates.push_back(ourRate);
        qtRates.push_back(qtRate);
        ratios.push_back(qtRate > 0 ? ourRate / qtRate : 0);
        ourIntervals.insert(ourIntervals.end(), ours.intervals.begin(), ours.intervals.end());
        std::printf("  round %d: spring %.1f frames/s (%.2f %% CPU), Qt %.1f frames/s (%.2f %% CPU), ratio %.3f\n", r + 1,
                    ourRate, ours.cpuPercent(), qtRate, qt.cpuPercent(), ratios.back());
    }
    std::printf("spring: median frame interval %.2f ms (frame clock interval %.2f ms), %.1f frames/s; median "
                "ratio to Qt's animation %.3f\n",
                median(ourIntervals), FrameClock::kSixtyHertz * 1000, median(ourRates), median(ratios));
    std::printf("frame clock after the swings: %s\n", frameClock.isRunning() ? "running" : "paused");
    return 0;
}

#include "FrameClockBench.moc"
