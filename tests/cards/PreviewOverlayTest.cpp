/*
 * Drives a PreviewOverlay as a list model without a window: each test hands it a full set of
 * inputs, then reads its rows, its drawn geometry and its shadow strength. Time stands still until
 * a test advances the manual scheduler, which also runs the frame clock, so positions in the
 * middle of a movement can be checked exactly. Pictures are answered inside the decode call, so
 * their effect is visible as soon as setInputs returns. Rows run from the bottom card to the top
 * one, while drawn() runs from the top card down.
 */
#include "CardFixtures.h"
#include "cards/PreviewOverlay.h"
#include "preview/CardSizes.h"

#include <QPersistentModelIndex>
#include <gtest/gtest.h>

#include <algorithm>

namespace tavrin::cards {
namespace {

using namespace fixtures;

// Calls back before decode returns, so no event loop is needed. The bytes only choose between
// failure and a fixed 40 by 30 image, a size that the tests below rely on.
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

// The overlay is declared last and so destroyed first, before the scheduler, frame clock, queue
// and reader it is built from.
struct OverlayFixture : ::testing::Test {
    // The clock starts at 100, which is why the arrivals and landings below are stamped 100: they
    // begin at the present moment.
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
        // The top of the bounds is not 0, so a mix-up between screen coordinates and coordinates
        // inside the bounds would show in the landing test.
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
    // The image is present even though decoding failed, because the icon stands in for it. Only a
    // real picture is cropped to its card, so the cropped flag tells the two apart.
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
    // One frame may already have been asked for when the cards went, so one more is allowed. A
    // clock still running would deliver many within the second.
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
    // The second card is one step down the stack and drawn smaller by 0.09 * 0.25 = 0.0225, that
    // is at 97.75 % of the lead's size. A default page size would not keep this ratio to a 40 by
    // 30 picture.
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
    // No time has passed, so the landing is at its very start and the card must not jump in size
    // when its inputs change.
    EXPECT_EQ(overlay->drawn()[0].geometry.size, before);
    scheduler.advance(0.26);
    // Draws for the exact current time instead of relying on when the last frame fell. The landing
    // is then 0.26 / 0.52 = half done, and the tolerance of 1e-9 leaves no room for a frame's
    // delay.
    overlay->drawAt(scheduler.clock().mediaTime());
    EXPECT_NEAR(overlay->shadowStrength(), 0.5, 1e-9);
    scheduler.advance(0.3);
    overlay->drawAt(scheduler.clock().mediaTime());
    // The landing has run 0.56 of its 0.52 seconds, so the card rests at the target's centre: 263
    // + 63.5 = 326.5 across and 600 + 63.5 = 663.5 down, less the 59 where the bounds begin.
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
    // No earlier size is on record for this card, so the start is worked out from the decoded
    // picture and the size of the bounds.
    EXPECT_EQ(size, preview::photoCardDragSize(QSizeF(40, 30), QSizeF(393, 759)));
}

// Cards coming, going and changing places around the others: a card listed before and after keeps its row
// (the view keeps the item drawing it), and the model never starts over.
TEST_F(OverlayFixture, ACardThatStaysKeepsItsRowWhileOthersComeAndGo) {
    // The steps cover insertion at the front, removal from the middle with an addition at the end,
    // a move (3 goes ahead of 4 and 1), removal on both sides of a card, insertion on both sides,
    // and emptying the list.
    const std::vector<std::vector<int>> steps = {
        {1, 2, 3}, {4, 1, 2, 3}, {4, 1, 3, 5}, {3, 4, 1, 5}, {1}, {6, 1, 7}, {},
    };
    // A reset would make a view rebuild all its items even if the resulting list were right, so
    // resets are counted separately from the contents.
    int resets = 0;
    QObject::connect(overlay.get(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    const auto rowID = [this](const QModelIndex& index) {
        return QUuid(overlay->data(index, PreviewOverlay::IdRole).toString());
    };
    // A persistent index follows its row through announced insertions, removals and moves, and
    // turns invalid when the row is removed. A card taken out and put back would therefore be
    // caught here although its id is listed again.
    std::vector<std::pair<QPersistentModelIndex, QUuid>> rows;
    for (const auto& step : steps) {
        std::vector<link::PreviewArrival> arrivals;
        for (const int number : step) {
            arrivals.push_back(arrival(number, 100));
        }
        overlay->setInputs(inputs(arrivals));
        std::vector<QUuid> listed;
        // Walks the rows from last to first, because the arrivals are given top card first.
        for (int row = overlay->rowCount() - 1; row >= 0; --row) {
            listed.push_back(rowID(overlay->index(row)));
        }
        std::vector<QUuid> expected;
        for (const int number : step) {
            expected.push_back(id(number));
        }
        EXPECT_EQ(listed, expected);
        for (const auto& [index, card] : rows) {
            if (std::find(expected.begin(), expected.end(), card) != expected.end()) {
                ASSERT_TRUE(index.isValid()) << card.toString().toStdString();
                EXPECT_EQ(rowID(index), card);
            } else {
                EXPECT_FALSE(index.isValid()) << card.toString().toStdString();
            }
        }
        // The indexes are taken afresh after each step, so the next one is judged only against the
        // list just before it.
        rows.clear();
        for (int row = 0; row < overlay->rowCount(); ++row) {
            rows.emplace_back(QPersistentModelIndex(overlay->index(row)), rowID(overlay->index(row)));
        }
    }
    EXPECT_EQ(resets, 0);
}

} // namespace
} // namespace tavrin::cards
