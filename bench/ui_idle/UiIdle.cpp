// A phone-sized Qt Quick window on our frame clock, under a display (Xvfb: `xvfb-run -a ui_idle`).
//  1. Idle: the window shown with nothing animating, against the same process with no window shown, in
//     interleaved rounds (A, B, A, B) that give the window 10 s in all: CPU in % of one core, frames drawn.
//  2. Animating: one spring moved by the frame clock at 1/60 s, against a Qt Quick NumberAnimation in the
//     same window (Qt's own animation driver) as the baseline, interleaved: frames drawn per second, the
//     median interval between frames, and the median of per-round ratios ours / baseline.
//  3. After a reception: an edge surface on the same frame clock receives a file without a drag preview
//     that no tab lands; once its light has closed the window is measured idle again against no window,
//     interleaved: CPU, and the frames the frame clock still delivered (none when the light closed).
//
//     ui_idle [ROUND_SECONDS]    (2.5 by default)

#include "CpuTime.h"
#include "Median.h"
#include "WindowBench.h"
#include "app/UnlinkedEdge.h"
#include "outgoing/PhoneOutgoingTransfer.h"
#include "platform/haptics/NoHapticDevice.h"
#include "surface/FeedbackSink.h"
#include "surface/SurfaceHaptics.h"
#include "surface/SurfaceModel.h"
#include "surface/ui/SurfaceView.h"
#include "platform/animation/AnimatedValue.h"
#include "platform/animation/FrameClock.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Scheduler.h"
#include "ui/WindowFrameDriver.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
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
    const auto app = bench::startWindowBench(argc, argv, "ui_idle");
    if (!app) {
        return 2;
    }
    const double roundSeconds = argc > 1 ? std::atof(argv[1]) : 2.5;
    const int idleRounds = std::max(1, static_cast<int>(10.0 / roundSeconds + 0.5));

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

    // Settle: the first frames of a new window are not idle ones.
    window.show();
    runFor(1.0);

    std::printf("idle, %d rounds of %.1f s each way (A: window shown, nothing animating; B: no window)\n",
                idleRounds, roundSeconds);
    std::vector<double> idleCpu, bareCpu;
    int idleFrames = 0;
    for (int r = 0; r < idleRounds; ++r) {
        window.show();
        runFor(0.2);
        const Round shown = measureWindow(window, roundSeconds);
        window.hide();
        const Round bare = measureWindow(window, roundSeconds);
        idleCpu.push_back(shown.cpuPercent());
        bareCpu.push_back(bare.cpuPercent());
        idleFrames += shown.frames;
        std::printf("  round %d: window %.3f %% of one core, %d frames; no window %.3f %%\n", r + 1, shown.cpuPercent(),
                    shown.frames, bare.cpuPercent());
    }
    double idleMean = 0;
    for (double cpu : idleCpu) {
        idleMean += cpu / idleRounds;
    }
    std::printf("idle window: %.3f %% of one core over %.1f s (median round %.3f %%, no window %.3f %%), %d frames "
                "drawn, frame clock %s\n",
                idleMean, idleRounds * roundSeconds, median(idleCpu), median(bareCpu), idleFrames,
                frameClock.isRunning() ? "running" : "paused");

    window.show();
    runFor(0.5);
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

    // An edge surface that draws on the same frame clock, receiving one file without a preview.
    haptics::NoHapticDevice device;
    surface::TavrinHaptics hapticDriver(device, systemClock);
    surface::DriverHaptics haptics(hapticDriver);
    surface::HapticFeedbackSink feedback(device);
    app::UnlinkedSurfaceLink edgeLink;
    app::UnlinkedOutgoingLink queueLink;
    const auto queue = outgoing::PhoneOutgoingTransfer::create(scheduler);
    surface::SurfaceModel edge({scheduler, edgeLink, *queue, queueLink, feedback, haptics, false, 14});
    surface::SurfaceView edgeView(edge, frameClock, scheduler);
    edge.setGeometry(QRectF(0, 0, 390, 844), QSizeF(390, 844));
    edge.appear();
    edge.receiving(link::Destination::Files);
    edge.receptionEvent(link::FileReception::started(std::nullopt));
    runFor(0.5);
    edge.receptionEvent(link::FileReception::saved(QStringLiteral("notes.txt"), link::Destination::Files, {},
                                                   std::nullopt, true));
    runFor(1.0); // nothing lands it: the light fades over 0.56 s

    std::printf("after a reception, %d rounds of %.1f s each way (A: window shown; B: no window)\n", idleRounds,
                roundSeconds);
    std::vector<double> receivedCpu, receivedBareCpu;
    std::uint64_t receivedFrames = 0;
    for (int r = 0; r < idleRounds; ++r) {
        window.show();
        runFor(0.2);
        const std::uint64_t before = frameClock.framesDelivered();
        const Round shown = measureWindow(window, roundSeconds);
        receivedFrames += frameClock.framesDelivered() - before;
        window.hide();
        const Round bare = measureWindow(window, roundSeconds);
        receivedCpu.push_back(shown.cpuPercent());
        receivedBareCpu.push_back(bare.cpuPercent());
        std::printf("  round %d: window %.3f %% of one core; no window %.3f %%\n", r + 1, shown.cpuPercent(),
                    bare.cpuPercent());
    }
    std::printf("idle window after a reception: median round %.3f %% of one core (no window %.3f %%), %llu frames "
                "of the frame clock over %.1f s, edge light %s, frame clock %s\n",
                median(receivedCpu), median(receivedBareCpu), static_cast<unsigned long long>(receivedFrames),
                idleRounds * roundSeconds, edge.isAnimating() ? "still lit" : "closed",
                frameClock.isRunning() ? "running" : "paused");
    return 0;
}

#include "UiIdle.moc"
