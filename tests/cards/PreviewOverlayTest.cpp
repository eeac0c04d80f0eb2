#include "CardFixtures.h"
#include "cards/PreviewOverlay.h"
#include "preview/CardSizes.h"

#include <gtest/gtest.h>

namespace tavrin::cards {
namespace {

using namespace fixtures;

struct ImmediateReader final : CardPictureReader {
    void decode(QByteArray data, Wanted, std::function<void(std::optional<QImage>)> done) override {
        if (data == "bad") {
            done(std::nullopt);
            return;
        }
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::green);
        done(image);
    }
    void readFile(QString, Wanted, std::function<void(std::optional<QImage>)> done) override { done(std::nullopt); }
};

struct OverlayFixture : ::testing::Test {
    ManualScheduler scheduler{100};
    animation::FrameClock frames{scheduler};
    std::shared_ptr<outgoing::PhoneOutgoingTransfer> queue = outgoing::PhoneOutgoingTransfer::create(scheduler);
    link::RemotePreview remote;
    ImmediateReader reader;
    std::vector<std::pair<QUuid, QSize>> reported;
    std::unique_ptr<PreviewOverlay> overlay;

    void SetUp() override {
        overlay = std::make_unique<PreviewOverlay>(PreviewOverlay::Parts{
            scheduler, frames, *queue, &remote, [] { return surface::TavrinControls{}; }, reader, Edge::Left,
            link::Destination::Photos, {},
            [this](const QUuid& card, const QImage& image) { reported.emplace_back(card, image.size()); }});
    }

    PreviewOverlay::Inputs inputs(std::vector<link::PreviewArrival> arrivals) {
        PreviewOverlay::Inputs in;
        in.tabActive = true;
        in.arrivals = std::move(arrivals);
        in.bounds = QRectF(0, 59, 393, 759);
        in.bottomInset = 96;
        return in;
    }
};

TEST_F(OverlayFixture, ArrivalsAreDrawnBottomFirstOnTheFrameClockUntilTheyAreGone) {
    auto first = arrival(1, 100);
    first.preview.image = QByteArray("picture");
    auto second = arrival(2, 100);
    second.preview.image = QByteArray("bad");
    overlay->setInputs(inputs({first, second}));
    EXPECT_TRUE(overlay->shown());
    ASSERT_EQ(overlay->rowCount(), 2);
    // The topmost card is drawn last.
    EXPECT_EQ(overlay->data(overlay->index(1), PreviewOverlay::IdRole).toString(), id(1).toString(QUuid::WithoutBraces));
    EXPECT_EQ(overlay->data(overlay->index(0), PreviewOverlay::IdRole).toString(), id(2).toString(QUuid::WithoutBraces));
    // The picture that could be read is reported by card id; the other card shows its document icon.
    EXPECT_EQ(reported, (std::vector<std::pair<QUuid, QSize>>{{id(1), QSize(40, 30)}}));
    EXPECT_FALSE(overlay->data(overlay->index(0), PreviewOverlay::ImageRole).value<QImage>().isNull());
    EXPECT_FALSE(overlay->data(overlay->index(0), PreviewOverlay::CroppedRole).toBool());
    EXPECT_TRUE(overlay->data(overlay->index(1), PreviewOverlay::CroppedRole).toBool());
    EXPECT_EQ(overlay->shadowStrength(), 1);

    const double x0 = overlay->drawn()[0].geometry.center.x();
    scheduler.advance(0.1);
    EXPECT_TRUE(frames.isRunning());
    EXPECT_NE(overlay->drawn()[0].geometry.center.x(), x0); // the cards hop away from the edge

    overlay->setInputs(inputs({}));
    EXPECT_FALSE(overlay->shown());
    EXPECT_EQ(overlay->rowCount(), 0);
    const auto delivered = frames.framesDelivered();
    scheduler.advance(1);
    EXPECT_LE(frames.framesDelivered(), delivered + 1); // an empty overlay stops asking for frames
    EXPECT_FALSE(frames.isRunning());
}

TEST_F(OverlayFixture, TheLeadsSizeIsHandedToTheOtherCardsOfItsStack) {
    auto first = arrival(1, 100);
    first.preview.image = QByteArray("picture");
    auto second = arrival(2, 100);
    second.stackIndex = 1;
    overlay->setInputs(inputs({first, second}));
    const auto& drawn = overlay->drawn();
    ASSERT_EQ(drawn.size(), 2u);
    // The second card has no picture of its own yet, but takes the lead's size, not a page's.
    const QSizeF lead = drawn[0].geometry.size;
    EXPECT_EQ(drawn[1].geometry.size, lead * (1 - 0.09 * 0.25));
}

TEST_F(OverlayFixture, ALandingStartsFromTheSizeTheCardHadAndTheShadowFadesWithIt) {
    auto first = arrival(1, 100);
    first.preview.image = QByteArray("picture");
    overlay->setInputs(inputs({first}));
    const QSizeF before = overlay->drawn()[0].geometry.size;
    auto landing = inputs({first});
    landing.landings.insert(id(1), PhotoLanding{QRectF(263, 600, 127, 127), {}, 100, 0.52, std::nullopt});
    overlay->setInputs(landing);
    EXPECT_EQ(overlay->drawn()[0].geometry.size, before);
    scheduler.advance(0.26);
    overlay->drawAt(scheduler.clock().mediaTime());
    EXPECT_NEAR(overlay->shadowStrength(), 0.5, 1e-9);
    scheduler.advance(0.3);
    overlay->drawAt(scheduler.clock().mediaTime());
    EXPECT_EQ(overlay->drawn()[0].geometry.center, QPointF(326.5, 663.5 - 59));
    EXPECT_EQ(overlay->shadowStrength(), 0);
}

TEST_F(OverlayFixture, ACardFirstSeenAlreadyLandingStartsFromItsDragSize) {
    // As when the tab becomes active in the middle of a landing.
    auto first = arrival(1, 100);
    first.preview.image = QByteArray("picture");
    auto landing = inputs({first});
    landing.landings.insert(id(1), PhotoLanding{QRectF(263, 600, 127, 127), {}, 100, 0.52, std::nullopt});
    overlay->setInputs(landing);
    const QSizeF size = overlay->drawn()[0].geometry.size;
    EXPECT_EQ(size, preview::photoCardDragSize(QSizeF(40, 30), QSizeF(393, 759)));
}

} // namespace
} // namespace tavrin::cards
