#include "platform/gestures/Recognizers.h"
#include "ui/GestureArea.h"
#include "ui/PointerInput.h"

#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrin::ui {
namespace {

using gestures::GestureRecognizer;
using gestures::GestureState;

// A hold of 0.145 s within 11 points and a tap that waits for it, logging what they report.
class HoldAndTap final : public GestureHandler {
public:
    HoldAndTap() {
        auto& hold = set_.add<gestures::LongPressRecognizer>(0.145, 11);
        auto& tap = set_.add<gestures::TapRecognizer>();
        set_.requireToFail(tap, hold);
        hold.onAction = [this](const GestureRecognizer& r) { log.push_back(describe("hold", r)); };
        tap.onAction = [this](const GestureRecognizer& r) { log.push_back(describe("tap", r)); };
    }

    gestures::GestureSet& gestureSet() override { return set_; }
    Scheduler& scheduler() override { return clock; }

    ManualScheduler clock;
    std::vector<std::string> log;

private:
    static std::string describe(const char* name, const GestureRecognizer& r) {
        const char* states[] = {"possible", "began", "changed", "ended", "cancelled", "failed"};
        return std::string(name) + " " + states[static_cast<int>(r.state())] + " " +
               std::to_string(qRound(r.location().x())) + "," + std::to_string(qRound(r.location().y()));
    }
    gestures::GestureSet set_;
};

template <class Handler = HoldAndTap> struct Stage {
    QQuickWindow window;
    GestureArea area;
    Handler handler;

    Stage() {
        window.resize(300, 300);
        area.setParentItem(window.contentItem());
        area.setPosition({50, 50});
        area.setSize({200, 200});
        area.setHandler(&handler);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

using Log = std::vector<std::string>;

TEST(GestureArea, MouseHoldBeginsAfterItsDurationInWindowCoordinates) {
    Stage<> stage;
    QTest::mousePress(&stage.window, Qt::LeftButton, {}, QPoint(100, 120));
    stage.handler.clock.advance(0.144);
    EXPECT_TRUE(stage.handler.log.empty());
    stage.handler.clock.advance(0.001);
    QTest::mouseMove(&stage.window, QPoint(130, 120));
    QTest::mouseRelease(&stage.window, Qt::LeftButton, {}, QPoint(130, 120));
    EXPECT_EQ(stage.handler.log, (Log{"hold began 100,120", "hold changed 130,120", "hold ended 130,120"}));
}

// A busy window hears the moves of a hold before its timer for the hold's deadline runs: the hold began
// by then, so they drag it instead of failing it as a touch that wandered off too early. For touch, whose
// moves come at their own pace, and for the mouse.
TEST(GestureArea, AHoldWhoseDeadlinePassedWhileTheWindowWasBusyBeginsBeforeItsMoves) {
    struct Case {
        const char* what;
        bool touch;
        double busy; // seconds the handler's clock runs on with its work left waiting
    };
    for (const Case& c : {Case{"touch, the moves after the deadline by the clock", true, 0.3},
                          Case{"mouse, the moves after the deadline by the clock", false, 0.3},
                          Case{"touch, the moves after the deadline by their timestamps only", true, 0.0}}) {
        Stage<> stage;
        const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
        if (c.touch) {
            QTest::touchEvent(&stage.window, device.get()).press(0, QPoint(100, 120));
        } else {
            QTest::mousePress(&stage.window, Qt::LeftButton, {}, QPoint(100, 120));
        }
        stage.handler.clock.manualClock().advance(c.busy);
        // Touch events carry the time they are sent; these are sent 0.3 s after the press.
        QTest::qWait(300);
        if (c.touch) {
            QTest::touchEvent(&stage.window, device.get()).move(0, QPoint(130, 120));
            QTest::touchEvent(&stage.window, device.get()).release(0, QPoint(130, 120));
        } else {
            QTest::mouseMove(&stage.window, QPoint(130, 120));
            QTest::mouseRelease(&stage.window, Qt::LeftButton, {}, QPoint(130, 120));
        }
        EXPECT_EQ(stage.handler.log, (Log{"hold began 100,120", "hold changed 130,120", "hold ended 130,120"}))
            << c.what;
    }
}

TEST(GestureArea, TouchTapAndCancelledTouch) {
    Stage<> stage;
    // Ours to delete: the test library leaves the devices it makes to the caller.
    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    QPointingDevice* screen = device.get();
    QTest::touchEvent(&stage.window, screen).press(0, QPoint(80, 80));
    stage.handler.clock.advance(0.05);
    QTest::touchEvent(&stage.window, screen).release(0, QPoint(80, 80));
    EXPECT_EQ(stage.handler.log, (Log{"tap ended 80,80"}));

    QTest::touchEvent(&stage.window, screen).press(1, QPoint(90, 90));
    stage.handler.clock.advance(0.2);
    stage.area.setHandler(nullptr);
    EXPECT_EQ(stage.handler.log, (Log{"tap ended 80,80", "hold began 90,90", "hold cancelled 90,90"}))
        << "a handler taken away hears its gestures cancelled";
}

// A hold whose recognizers live in a handler that can go before the clock it runs on does.
class GoneHold final : public GestureHandler {
public:
    explicit GoneHold(Scheduler& scheduler) : scheduler_(scheduler) {
        auto& hold = set_.add<gestures::LongPressRecognizer>(0.145, 11);
        hold.onAction = [this](const GestureRecognizer&) { ++actions; };
    }

    gestures::GestureSet& gestureSet() override { return set_; }
    Scheduler& scheduler() override { return scheduler_; }

    int actions = 0;

private:
    Scheduler& scheduler_;
    gestures::GestureSet set_;
};

// A handler destroyed while its hold waits for its deadline takes the deadline with it: the clock that
// outlives it never runs the hold's recognizers again.
TEST(GestureArea, AHandlerThatGoesTakesItsDeadlineWithIt) {
    ManualScheduler clock;
    QQuickWindow window;
    window.resize(300, 300);
    GestureArea area;
    area.setParentItem(window.contentItem());
    area.setSize({300, 300});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto handler = std::make_unique<GoneHold>(clock);
    area.setHandler(handler.get());

    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(100, 120));
    handler.reset();
    clock.advance(1.0);
    EXPECT_EQ(area.handler(), nullptr);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(100, 120));

    // A handler set again, the area still serves it.
    GoneHold next(clock);
    area.setHandler(&next);
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(100, 120));
    clock.advance(0.145);
    EXPECT_EQ(next.actions, 1);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(100, 120));
}

// What falls through the area to the item under it.
class Beneath final : public QQuickItem {
public:
    Beneath() {
        setAcceptedMouseButtons(Qt::LeftButton);
        setAcceptTouchEvents(true);
    }
    std::set<int> touches; // ids of the points pressed on it (Qt may bring a press twice)
    int clicks = 0;

protected:
    void touchEvent(QTouchEvent* event) override {
        for (const QEventPoint& point : event->points()) {
            if (point.state() == QEventPoint::Pressed) {
                touches.insert(point.id());
            }
        }
        event->accept();
    }
    void mousePressEvent(QMouseEvent* event) override {
        ++clicks;
        event->accept();
    }
};

// The viewer over the grid while a photo lifted out of it travels: the finger that holds it goes on in the
// viewer, a second one taps the grid beneath.
TEST(GestureArea, NewPressesFallThroughWhilePassedAndThePointsDownGoOn) {
    QQuickWindow window;
    window.resize(300, 300);
    Beneath beneath;
    beneath.setParentItem(window.contentItem());
    beneath.setSize({300, 300});
    GestureArea area;
    HoldAndTap handler;
    area.setParentItem(window.contentItem());
    area.setSize({300, 300});
    area.setHandler(&handler);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());

    QTest::touchEvent(&window, device.get()).press(0, QPoint(100, 120));
    area.setPassesNewPresses(true);
    QTest::touchEvent(&window, device.get()).stationary(0).press(1, QPoint(200, 200));
    handler.clock.advance(0.145);
    QTest::touchEvent(&window, device.get()).move(0, QPoint(130, 120)).stationary(1);
    QTest::touchEvent(&window, device.get()).release(0, QPoint(130, 120)).release(1, QPoint(200, 200));
    EXPECT_EQ(beneath.touches, (std::set<int>{1}));
    EXPECT_EQ(handler.log, (Log{"hold began 100,120", "hold changed 130,120", "hold ended 130,120"}))
        << "the second finger never reached the area's gestures";

    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(150, 150));
    EXPECT_EQ(beneath.clicks, 1);
    area.setPassesNewPresses(false);
    QTest::touchEvent(&window, device.get()).press(2, QPoint(150, 150));
    QTest::touchEvent(&window, device.get()).release(2, QPoint(150, 150));
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(150, 150));
    EXPECT_EQ(beneath.touches, (std::set<int>{1}));
    EXPECT_EQ(beneath.clicks, 1);
    EXPECT_EQ(handler.log.size(), 5u) << "the tap and the click are the area's again";
}

// A pan and a hold that run together, keeping the pan's velocity as it ends and when the hold began.
class PanAndHold final : public GestureHandler {
public:
    PanAndHold() {
        auto& pan = set_.add<gestures::PanRecognizer>(10);
        auto& hold = set_.add<gestures::LongPressRecognizer>(0.145, 11);
        set_.allowSimultaneous(pan, hold);
        pan.onAction = [this](const GestureRecognizer& r) {
            if (r.state() == GestureState::Ended) {
                endVelocity = r.velocity();
            }
        };
        hold.onAction = [this](const GestureRecognizer& r) {
            if (r.state() == GestureState::Began) {
                holdBegan = clock.now();
            }
        };
    }

    gestures::GestureSet& gestureSet() override { return set_; }
    Scheduler& scheduler() override { return clock; }

    ManualScheduler clock;
    std::optional<QPointF> endVelocity;
    std::optional<double> holdBegan;

private:
    gestures::GestureSet set_;
};

// Moves that wait while the window is busy arrive all at once: they keep the pace of their timestamps,
// so a quick drag is as quick as the finger made it. A new press is timed when it arrives, however far
// the timestamps ran ahead.
TEST(GestureArea, EventsThatArriveBunchedUpKeepThePaceOfTheirTimestamps) {
    Stage<PanAndHold> stage;
    QQuickWindow& window = stage.window;
    PanAndHold& handler = stage.handler;

    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(60, 100));
    for (int step = 1; step <= 4; ++step) {
        // 16 ms apart by their timestamps; the handler's clock stands still while they arrive.
        QTest::mouseMove(&window, QPoint(60 + 20 * step, 100), 16);
    }
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(160, 100), 16);
    ASSERT_TRUE(handler.endVelocity);
    EXPECT_NEAR(handler.endVelocity->x(), 20 / 0.016, 1e-6) << "100 points in 80 ms";

    handler.clock.advance(0.01);
    const double pressedAt = handler.clock.now();
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(60, 100));
    handler.clock.advance(0.145);
    ASSERT_TRUE(handler.holdBegan);
    EXPECT_DOUBLE_EQ(*handler.holdBegan, pressedAt + 0.145);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(60, 100));
}

// The pointer clock alone: each event of a sequence, when it arrived, its timestamp and its time.
TEST(PointerClock, TimesBunchedEventsByTheirTimestampsAndEachNewSequenceByItsArrival) {
    using gestures::PointerPhase;
    struct Step {
        const char* what;
        PointerPhase phase;
        int point;
        double arrival;
        quint64 timestamp;
        double time;
    };
    const Step steps[] = {
        {"a press, on arrival", PointerPhase::Pressed, 1, 5.0, 1000, 5.0},
        {"a move at its pace", PointerPhase::Moved, 1, 5.016, 1016, 5.016},
        {"one that waited", PointerPhase::Moved, 1, 5.2, 1032, 5.2},
        {"bunched behind it", PointerPhase::Moved, 1, 5.2, 1048, 5.216},
        {"a second finger", PointerPhase::Pressed, 2, 5.2, 1064, 5.232},
        {"a timestamp that goes back", PointerPhase::Moved, 2, 5.2, 900, 5.232},
        {"a far jump, a second at most", PointerPhase::Moved, 2, 5.2, 90000, 6.232},
        {"one finger lifts", PointerPhase::Released, 1, 5.3, 90016, 6.248},
        {"the other", PointerPhase::Released, 2, 5.3, 90032, 6.264},
        {"a new press, on arrival", PointerPhase::Pressed, 1, 5.4, 91000, 5.4},
    };
    PointerClock clock;
    for (const Step& step : steps) {
        EXPECT_DOUBLE_EQ(clock.time(step.phase, step.point, step.arrival, step.timestamp), step.time) << step.what;
    }
}

} // namespace
} // namespace tavrin::ui
