/*
 * Drives the Qt Quick item in a shown window with synthetic mouse and wheel events, and checks the
 * delegates, scroll offset and pixels that result. Screen fills the collection view first, then
 * hands it to the item, which makes a QML delegate for a displayed cell when it is polished.
 * Scrolling runs on the manual scheduler, so a glide of seconds takes no real waiting. After
 * changing the offset or the delegates, a test calls ensurePolished() before it looks at delegate
 * items or grabs the window.
 */
#include "CollectionFixture.h"
#include "ui/ScreenShooter.h"
#include "ui/collection/CollectionViewItem.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace tavrin::ui::collection::testing {
namespace {

// The real item in a real window: 390 x 500 at (5, 50), over 40 rows drawn as blue rectangles, on
// virtual time. Mouse events go to the window; time moves only when the test says.
struct Screen {
    // The order of the members matters: each is built after those it refers to and destroyed
    // before them. The item thus goes before the window, engine and view it uses, and the view
    // before its clock.
    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    CollectionView view{scheduler, frames, std::make_unique<RowLayout>()};
    Recorder recorder;
    Source source{view, [](CollectionView& shown, const IndexPath& indexPath, const std::string& id) -> CollectionCell& {
                      auto& cell = static_cast<TextCell&>(shown.dequeueReusableCell(QStringLiteral("Text"), indexPath));
                      cell.item = id;
                      return cell;
                  }};
    QQmlEngine engine;
    QQmlComponent delegate{&engine};
    QQuickWindow window;
    CollectionViewItem item;

    Screen() {
        view.registerCell(QStringLiteral("Text"), [] { return std::make_unique<TextCell>(); });
        view.setDelegate(&recorder);
        // Leaves the log to the scrolling callbacks, so tests can compare it whole.
        recorder.logDisplay = false;
        source.apply(Stage::numbered(40), false);
        // Since `cell` is a required property, the delegate cannot be created unless the item
        // supplies it.
        delegate.setData("import QtQuick\nRectangle { required property QtObject cell; color: \"#2060c0\" }", QUrl());
        window.setColor(Qt::white);
        // Larger than the item on each side, so white window shows around it for the pixel checks.
        window.resize(400, 600);
        item.setParentItem(window.contentItem());
        item.setPosition({5, 50});
        item.setSize({390, 500});
        item.setDelegate(&delegate);
        item.setView(&view);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Places the delegates now instead of with the next rendered frame.
        item.ensurePolished();
    }

    // Moves the mouse in 10-point steps 5 ms apart, the button held.
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(&window, Qt::LeftButton, {}, from);
        // Counts steps along the longer axis: 450 to 250 gives 20 moves in 0.1 s, about 2000
        // points a second. A drag shorter than 10 points has no moves, just a press and a release.
        const int steps = std::max(std::abs(to.y() - from.y()), std::abs(to.x() - from.x())) / 10;
        for (int step = 1; step <= steps; ++step) {
            scheduler.advance(0.005);
            // Multiplies before it divides, so each point is rounded from the exact path and
            // errors do not add up. Step 1 of 20 from 450 to 250 is at 440.
            QTest::mouseMove(&window, from + (to - from) * step / steps);
        }
        QTest::mouseRelease(&window, Qt::LeftButton, {}, to);
    }

    // Every displayed cell's delegate covers the cell's frame in the window.
    void expectDelegatesOnTheirCells() {
        item.ensurePolished();
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_FALSE(view.visibleCells().empty());
        for (CollectionCell* cell : view.visibleCells()) {
            QQuickItem* shown = item.delegateItem(*cell);
            ASSERT_NE(shown, nullptr);
            EXPECT_TRUE(shown->isVisible());
            // In Qt Quick the scene's coordinates are those of the window, so both rectangles are
            // measured from the same origin.
            EXPECT_EQ(shown->mapRectToScene(shown->boundingRect()), view.windowFrame(*cell));
        }
    }
};

TEST(CollectionViewItem, DrawsTheVisibleCellsWhereTheyAreAndPoolsTheirDelegates) {
    Screen screen;
    screen.expectDelegatesOnTheirCells();
    // The item starts at window y 50 and row 1 at content y 102, hence 152.
    EXPECT_EQ(screen.view.windowFrame(*screen.view.cellForItem({0, 1})), QRectF(5, 152, 390, 100));
    // Seventy-six small steps bring new rows in and push old ones out, so cells and their
    // delegates have to be reused.
    for (double y = 0; y <= 3000; y += 40) {
        screen.view.setContentOffset({0, y});
        screen.item.ensurePolished();
    }
    screen.expectDelegatesOnTheirCells();
    // No more delegates than cells: the pooled ones wait hidden.
    std::size_t delegates = 0;
    for (CollectionCell* cell : screen.view.allCells()) {
        // A cell need not have a delegate; one without is not counted.
        if (QQuickItem* shown = screen.item.delegateItem(*cell)) {
            ++delegates;
            EXPECT_EQ(shown->isVisible(), cell->isDisplayed());
        }
    }
    // Six rows are the most that 500 points can meet: at offset 90, row 0 still ends at 100 and
    // row 5 starts at 510.
    EXPECT_LE(delegates, 6u);

    // The checks so far need geometry alone. Skipping returns from the test here, with those
    // results kept.
    if (!ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    screen.view.setContentOffset({0, 0});
    screen.item.ensurePolished();
    const QImage image = screen.window.grabWindow();
    // Row 1 covers window y 152 to 252; the 2-point gap after it shows the window.
    EXPECT_EQ(image.pixelColor(100, 200), QColor("#2060c0"));
    EXPECT_EQ(image.pixelColor(100, 253), QColor(Qt::white));
    // Above the item nothing is drawn.
    EXPECT_EQ(image.pixelColor(100, 20), QColor(Qt::white));

    // A flash shows the indicator at the right edge, over the cells, at the top of its track.
    screen.view.flashScrollIndicators();
    screen.item.ensurePolished();
    const QImage flashed = screen.window.grabWindow();
    // x 390 is 5 points inside the item's right edge at 395, and y 70 lies within row 0. Only a
    // difference from the row's blue is asked for, so the indicator's own colour may change. The
    // point at x 380 must still be blue, which bounds the indicator's width.
    EXPECT_NE(flashed.pixelColor(390, 70), QColor("#2060c0"));
    EXPECT_EQ(flashed.pixelColor(380, 70), QColor("#2060c0"));
    // Keeps the picture for a look by eye when the variable names a folder; the result of the test
    // does not depend on it.
    if (const QString folder = qEnvironmentVariable("TAVRIN_SHOT_FOLDER"); !folder.isEmpty()) {
        flashed.save(folder + QStringLiteral("/collection-item.png"));
    }
}

TEST(CollectionViewItem, ACellsReuseIdentifierChoosesItsDelegate) {
    Screen screen;
    QQmlComponent named(&screen.engine);
    named.setData("import QtQuick\nItem { required property QtObject cell; objectName: \"named\" }", QUrl());
    // The key is the reuse identifier the cells were registered under. Delegates of the default
    // component are on screen already, so this also checks that they are replaced.
    screen.item.setDelegates({{QStringLiteral("Text"), QVariant::fromValue<QObject*>(&named)}});
    screen.item.ensurePolished();
    for (CollectionCell* cell : screen.view.visibleCells()) {
        ASSERT_NE(screen.item.delegateItem(*cell), nullptr);
        EXPECT_EQ(screen.item.delegateItem(*cell)->objectName(), QStringLiteral("named"));
        // Compares the object itself: the delegate must be bound to the very cell it is drawn for.
        EXPECT_EQ(screen.item.delegateItem(*cell)->property("cell").value<QObject*>(), cell);
    }
    // With no entry for "Text" the item falls back to its default delegate, whose Rectangle sets
    // no objectName.
    screen.item.setDelegates({});
    screen.item.ensurePolished();
    EXPECT_EQ(screen.item.delegateItem(*screen.view.visibleCells().front())->objectName(), QString());
}

TEST(CollectionViewItem, AMouseDragScrollsAndAFlingGlidesOnTheFrameClock) {
    Screen screen;
    screen.drag({100, 450}, {100, 250});
    EXPECT_TRUE(screen.view.isDecelerating());
    EXPECT_FALSE(screen.view.isTracking());
    // The finger went up 200 points; the first 10 only passed the pan's hysteresis.
    EXPECT_EQ(screen.view.contentOffset().y(), 190);
    EXPECT_EQ(screen.recorder.take(), (Log{"willBeginDragging", "willEndDragging", "didEndDragging decelerate",
                                           "willBeginDecelerating"}));
    // Six virtual seconds outlast the glide. With no retarget set, it must rest on the target that
    // was proposed when the drag ended.
    screen.scheduler.advance(6);
    EXPECT_EQ(screen.recorder.take(), (Log{"didEndDecelerating"}));
    EXPECT_EQ(screen.view.contentOffset().y(), screen.recorder.heardTarget.y());
    EXPECT_GT(screen.view.contentOffset().y(), 1000);
    screen.expectDelegatesOnTheirCells();
}

TEST(CollectionViewItem, AHoldInTheViewsGestureSetKeepsTheContentStill) {
    Screen screen;
    std::vector<std::string> hold;
    auto& press = screen.view.gestureSet().add<gestures::LongPressRecognizer>(0.145, 11);
    press.onAction = [&](const gestures::GestureRecognizer& r) {
        // Indexed by the recognizer's state, so the names must stay in the order of that enum.
        const char* states[] = {"possible", "began", "changed", "ended", "cancelled", "failed"};
        hold.push_back(std::string(states[static_cast<int>(r.state())]) + " " + std::to_string(qRound(r.location().x())) +
                       "," + std::to_string(qRound(r.location().y())));
    };
    // Window y 300 is content y 250, within row 2, which covers 204 to 304.
    QTest::mousePress(&screen.window, Qt::LeftButton, {}, QPoint(100, 300));
    // The mouse rests before it moves, so the hold begins first. The 100-point move then counts as
    // a change of the hold and does not start a scroll.
    screen.scheduler.advance(0.2);
    QTest::mouseMove(&screen.window, QPoint(100, 200));
    QTest::mouseRelease(&screen.window, Qt::LeftButton, {}, QPoint(100, 200));
    EXPECT_EQ(hold, (std::vector<std::string>{"began 100,300", "changed 100,200", "ended 100,200"}));
    EXPECT_EQ(screen.view.contentOffset().y(), 0);
    EXPECT_FALSE(screen.view.isDragging());
    // The press lands on the item whose window frame holds it.
    EXPECT_EQ(screen.view.indexPathForItem(*screen.view.convertFromWindow({100, 300}))->item, 2);
}

TEST(CollectionViewItem, TheMouseWheelScrollsANotchAtATime) {
    Screen screen;
    // Two notches toward the user show what is below.
    QWheelEvent wheel(QPointF(100, 300), QPointF(100, 300), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Sent to the window, not to the item, so the event takes Qt Quick's usual way to what lies
    // under the pointer. The angle of -240 is two notches of 120.
    QCoreApplication::sendEvent(&screen.window, &wheel);
    EXPECT_TRUE(screen.view.isDecelerating());
    // The wheel's scroll is a motion over time, not a jump, so the offset is read after it has
    // ended.
    screen.scheduler.advance(1);
    EXPECT_EQ(screen.view.contentOffset().y(), 2 * CollectionViewItem::kWheelNotch);
    screen.expectDelegatesOnTheirCells();
}

} // namespace
} // namespace tavrin::ui::collection::testing
