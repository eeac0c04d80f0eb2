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

Q_IMPORT_QML_PLUGIN(tavrin_cardsPlugin)
Q_IMPORT_QML_PLUGIN(tavrin_previewPlugin)

namespace tavrin::cards {
namespace {

using namespace fixtures;

struct Reader final : CardPictureReader {
    void decode(QByteArray, Wanted, std::function<void(std::optional<QImage>)> done) override {
        QImage image(120, 160, QImage::Format_RGB32);
        image.fill(QColor(220, 90, 40));
        done(image);
    }
    void readFile(QString, Wanted, std::function<void(std::optional<QImage>)> done) override { done(std::nullopt); }
};

// A stack waiting at the left edge of a real window, drawn by TransferCards; the finger takes it by its
// strip and pulls it out of the edge.
TEST(TransferCardsScreen, AWaitingStackPulledOutOfTheEdgeByItsStripIsTakenBack) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    SystemClock clock;
    QtScheduler scheduler(clock);
    animation::FrameClock frames(scheduler);
    auto queue = outgoing::PhoneOutgoingTransfer::create(scheduler);
    outgoing::FakeOutgoingLink link(QStringLiteral("peer"));
    link.setStatus(link::Status::Disconnected); // the send waits
    outgoing::OutgoingSend send;
    send.link = &link;
    send.tavrin.release = [&scheduler] { return scheduler.clock().mediaTime() - 1; };
    send.tavrin.beginSending = [](QPointF) {};
    send.tavrin.finish = [](bool, std::optional<double>) {};
    send.snapshot = stack(1, 2);
    send.snapshot->items[0].image = QByteArray("picture");
    send.send = [](outgoing::OutgoingSend::Acknowledge, CancellationToken) -> Task<std::optional<double>> {
        co_return std::nullopt;
    };
    send.completion = [](std::exception_ptr) {};
    ASSERT_TRUE(queue->enqueue(std::move(send)));

    std::vector<std::string> tracked;
    surface::TavrinControls controls;
    controls.isOutsideFileDropZone = [](double x) { return x > 100; };
    controls.trackRetraction = [&tracked](std::optional<double> x, std::optional<QUuid>) {
        tracked.push_back(x ? "track" : "none");
    };
    controls.commitRetraction = [&tracked] { tracked.push_back("commit"); };
    Reader reader;
    PreviewOverlay overlay({scheduler, frames, *queue, nullptr, [&controls] { return controls; }, reader, Edge::Left,
                            link::Destination::Photos, {}, {}});
    PreviewOverlay::Inputs inputs;
    inputs.tabActive = true;
    inputs.bounds = QRectF(0, 0, 393, 852);
    inputs.bottomInset = 34;
    overlay.setInputs(inputs);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import tavrin.cards\nTransferCards { width: 393; height: 852 }\n", QUrl());
    std::unique_ptr<QQuickItem> cardsItem(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(cardsItem) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(393, 852);
    cardsItem->setParentItem(window.contentItem());
    cardsItem->setProperty("cards", QVariant::fromValue<QObject*>(&overlay));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The strip of the top card, where the card meets the 44 points along the edge.
    ASSERT_TRUE(test::runEventLoopUntil([&] {
        return overlay.rowCount() == 2 && !overlay.data(overlay.index(1), PreviewOverlay::StripRole).toRectF().isEmpty();
    }));
    const QRectF strip = overlay.data(overlay.index(1), PreviewOverlay::StripRole).toRectF();
    EXPECT_LE(strip.right(), 44);
    const QPoint start = strip.center().toPoint();
    QTest::mousePress(&window, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 10; ++step) {
        QTest::mouseMove(&window, start + QPoint(15 * step, 3 * step), 10);
    }
    // Both cards of the stack follow the finger.
    for (const auto& drawn : overlay.drawn()) {
        EXPECT_TRUE(overlay.pullBack().pullFor(drawn.card).heldLayoutTime.has_value());
    }
    QTest::mouseRelease(&window, Qt::LeftButton, {}, start + QPoint(150, 30), 10);

    ASSERT_TRUE(queue->retraction());
    EXPECT_EQ(queue->retraction()->stackIndices.size(), 2u);
    EXPECT_NEAR(queue->retraction()->offset.width(), 150, 1);
    EXPECT_NEAR(queue->retraction()->offset.height(), 30, 1);
    ASSERT_GE(tracked.size(), 2u);
    EXPECT_EQ(tracked.front(), "track");
    EXPECT_EQ(tracked.back(), "commit");
    // The cards fly home (no tile to find here: they fade) and the pull-back ends.
    EXPECT_TRUE(test::runEventLoopUntil([&] { return !queue->retraction() && queue->jobs().empty(); }));
    EXPECT_TRUE(test::runEventLoopUntil([&] { return !overlay.shown(); }));
    cardsItem.reset();
}

} // namespace
} // namespace tavrin::cards
