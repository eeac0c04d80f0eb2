/*
 * Shows a waiting stack in a real window and pulls it out of the left edge with mouse events, to
 * check the path from the QML item through the overlay to the outgoing queue. The fixture queues
 * one send that cannot go out, puts an overlay over the queue and gives that overlay to a
 * TransferCards item. A test finds the strip, presses, moves and releases; the queue must then
 * hold a retraction, which ends once the cards have flown home. Clock and scheduler are real, so
 * results that take time are awaited by running the event loop.
 */
#include "../outgoing/FakeOutgoingLink.h"
#include "CardFixtures.h"
#include "cards/PreviewOverlay.h"
#include "support/TestFolder.h"
#include "ui/ScreenShooter.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>
#include <gtest/gtest.h>

// With statically linked plugins, nothing else refers to these modules. The macros keep them in
// the program, so that the import of tavrin.cards in SetUp can be resolved.
Q_IMPORT_QML_PLUGIN(tavrin_cardsPlugin)
Q_IMPORT_QML_PLUGIN(tavrin_previewPlugin)

namespace tavrin::cards {
namespace {

using namespace fixtures;

// Answers at once with the same portrait picture whatever the bytes are, so the size of the cards
// does not depend on real image data.
struct Reader final : CardPictureReader {
    void decode(QByteArray, Wanted, std::function<void(std::optional<QImage>)> done) override {
        QImage image(120, 160, QImage::Format_RGB32);
        image.fill(QColor(220, 90, 40));
        done(image);
    }
    void readFile(QString, Wanted, std::function<void(std::optional<QImage>)> done) override { done(std::nullopt); }
};

// A stack waiting at the left edge of a real window, drawn by TransferCards.
struct CardsScreen : ::testing::Test {
    // Members are destroyed in reverse order, so the clock and the scheduler outlive the frame
    // clock, the queue and the overlay built on them.
    SystemClock clock;
    QtScheduler scheduler{clock};
    animation::FrameClock frames{scheduler};
    std::shared_ptr<outgoing::PhoneOutgoingTransfer> queue = outgoing::PhoneOutgoingTransfer::create(scheduler);
    outgoing::FakeOutgoingLink link{QStringLiteral("peer")};
    std::vector<std::string> tracked;
    surface::TavrinControls controls;
    Reader reader;
    std::unique_ptr<PreviewOverlay> overlay;
    PreviewOverlay::Inputs inputs;
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> cardsItem;
    QQuickWindow window;

    void SetUp() override {
        // Skipping here leaves the item and the overlay null. TearDown still runs, and resetting
        // an empty pointer does nothing.
        if (!ui::ScreenShooter::canRender()) {
            GTEST_SKIP() << "no display";
        }
        link.setStatus(link::Status::Disconnected); // the send waits
        outgoing::OutgoingSend send;
        send.link = &link;
        // Gives a moment one second in the past, so the drag that made this stack counts as
        // already released and the cards are simply waiting.
        send.tavrin.release = [this] { return scheduler.clock().mediaTime() - 1; };
        send.tavrin.beginSending = [](QPointF) {};
        send.tavrin.finish = [](bool, std::optional<double>) {};
        send.snapshot = stack(1, 2);
        send.snapshot->items[0].image = QByteArray("picture");
        send.send = [](outgoing::OutgoingSend::Acknowledge, CancellationToken) -> Task<std::optional<double>> {
            co_return std::nullopt;
        };
        send.completion = [](std::exception_ptr) {};
        // The send is queued before the overlay exists, so the first setInputs already finds the
        // stack's two cards.
        ASSERT_TRUE(queue->enqueue(std::move(send)));

        // The drag covers 150 points from a strip within the first 44, so it ends beyond 100,
        // where letting go takes the files back.
        controls.isOutsideFileDropZone = [](double x) { return x > 100; };
        // Only the kind and order of the calls are recorded; expectTakenBack reads them from the
        // first and the last entry.
        controls.trackRetraction = [this](std::optional<double> x, std::optional<QUuid>) {
            tracked.push_back(x ? "track" : "none");
        };
        controls.commitRetraction = [this] { tracked.push_back("commit"); };
        // There is no peer preview here, so the queue and the arrivals a test adds are the only
        // sources of cards.
        overlay = std::make_unique<PreviewOverlay>(PreviewOverlay::Parts{
            scheduler, frames, *queue, nullptr, [this] { return controls; }, reader, Edge::Left,
            link::Destination::Photos, {}, {}});
        inputs.tabActive = true;
        inputs.bounds = QRectF(0, 0, 393, 852);
        inputs.bottomInset = 34;
        overlay->setInputs(inputs);

        QQmlComponent component(&engine);
        component.setData("import tavrin.cards\nTransferCards { width: 393; height: 852 }\n", QUrl());
        cardsItem.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(cardsItem) << component.errorString().toStdString();
        window.resize(393, 852);
        // This sets only the visual parent. The item stays owned by cardsItem, which has to
        // release it before the window goes.
        cardsItem->setParentItem(window.contentItem());
        cardsItem->setProperty("cards", QVariant::fromValue<QObject*>(overlay.get()));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override {
        // The item holds a plain pointer to the overlay in its cards property, so it has to go
        // first.
        cardsItem.reset();
        overlay.reset();
    }

    // Where the finger takes the stack: the top card's strip, where the card meets the 44 points along
    // the edge.
    QPoint strip() {
        // The strip is empty until the cards have been laid out at the edge, so this waits for
        // both rows and a usable strip. Row 1 is the top card, since rows run from the bottom up.
        EXPECT_TRUE(test::runEventLoopUntil([&] {
            return overlay->rowCount() == 2 &&
                   !overlay->data(overlay->index(1), PreviewOverlay::StripRole).toRectF().isEmpty();
        }));
        const QRectF strip = overlay->data(overlay->index(1), PreviewOverlay::StripRole).toRectF();
        EXPECT_LE(strip.right(), 44);
        return strip.center().toPoint();
    }

    // The release took the stack back: the whole stack, as far as the finger pulled it.
    void expectTakenBack() {
        // The retraction is read right below, so the helper stops here if there is none.
        ASSERT_TRUE(queue->retraction());
        EXPECT_EQ(queue->retraction()->stackIndices.size(), 2u);
        // Ten steps of 15 by 3 points add up to 150 by 30. The tolerance of 1 allows for the start
        // being rounded to whole points.
        EXPECT_NEAR(queue->retraction()->offset.width(), 150, 1);
        EXPECT_NEAR(queue->retraction()->offset.height(), 30, 1);
        ASSERT_GE(tracked.size(), 2u);
        EXPECT_EQ(tracked.front(), "track");
        EXPECT_EQ(tracked.back(), "commit");
        // The cards fly home (no tile to find here: they fade) and the pull-back ends.
        EXPECT_TRUE(test::runEventLoopUntil([&] { return !queue->retraction() && queue->jobs().empty(); }));
        EXPECT_TRUE(test::runEventLoopUntil([&] { return !overlay->shown(); }));
    }
};

// The finger takes the stack by its strip and pulls it out of the edge.
TEST_F(CardsScreen, AWaitingStackPulledOutOfTheEdgeByItsStripIsTakenBack) {
    const QPoint start = strip();
    QTest::mousePress(&window, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 10; ++step) {
        // The 10 ms delay lets events run between the moves, so the pull arrives as a series of
        // small steps instead of one jump.
        QTest::mouseMove(&window, start + QPoint(15 * step, 3 * step), 10);
    }
    // Both cards of the stack follow the finger.
    for (const auto& drawn : overlay->drawn()) {
        // Checked before the release, while the pull still holds the cards. One grabbed strip must
        // move the whole stack, not just the top card.
        EXPECT_TRUE(overlay->pullBack().pullFor(drawn.card).heldLayoutTime.has_value());
    }
    // Releases at the point of the last move, so the final offset is the same as the one already
    // tracked.
    QTest::mouseRelease(&window, Qt::LeftButton, {}, start + QPoint(150, 30), 10);
    expectTakenBack();
}

// Cards of the same edge appear and go while the finger pulls the stack: the pull goes on, and the
// release takes the stack back.
TEST_F(CardsScreen, AStackPulledWhileOtherCardsComeAndGoIsStillTakenBack) {
    const QPoint start = strip();
    QTest::mousePress(&window, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 10; ++step) {
        // The rows change in the middle of the pull: two cards join at step 4, one leaves at step
        // 7 and the other at step 9. If a change rebuilt the pulled card's item, the item holding
        // the mouse would be lost and the later moves would no longer reach the pull.
        if (step == 4) {
            inputs.transitArrivals = {arrival(7, 100), arrival(8, 100)};
            // The fixture's inputs are reused with only the transit arrivals changed, so the
            // bounds and the stack stay the same and the new rows are the sole disturbance.
            overlay->setInputs(inputs);
            ASSERT_EQ(overlay->rowCount(), 4);
        } else if (step == 7) {
            inputs.transitArrivals = {arrival(8, 100)};
            overlay->setInputs(inputs);
            ASSERT_EQ(overlay->rowCount(), 3);
        } else if (step == 9) {
            inputs.transitArrivals = {};
            overlay->setInputs(inputs);
            ASSERT_EQ(overlay->rowCount(), 2);
        }
        QTest::mouseMove(&window, start + QPoint(15 * step, 3 * step), 10);
    }
    QTest::mouseRelease(&window, Qt::LeftButton, {}, start + QPoint(150, 30), 10);
    expectTakenBack();
}

} // namespace
} // namespace tavrin::cards
