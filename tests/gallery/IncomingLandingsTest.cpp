/*
 * Drives IncomingLandings with a clock moved by hand and checks when each batch of arrived photos
 * begins, lands, fades and leaves the list. The fixture owns the arrivals and passes in fakes for
 * the tiles, the library and the controls of both edges; their main calls go into one shared log,
 * so tests can compare order and time together. When a batch reports that it landed, the fixture
 * removes it from the front of the arrivals and calls follow() again, which starts the next one. A
 * typical test sets arrivals, makes their tiles ready, calls follow() and only then advances the
 * scheduler.
 */
#include "gallery/IncomingLandings.h"

#include <QImage>
#include <gtest/gtest.h>
#include <map>

namespace tavrin::gallery {
namespace {

using link::PreviewArrival;
using Edge = link::TavrinFilePreview::Edge;
using photostore::AuthorizationStatus;

// The number fills the last twelve digits with leading zeros, so id(7) ends in 000000000007 and
// the same number gives the same id anywhere in a test.
QUuid id(int n) { return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'))); }
QString asset(int n) { return QStringLiteral("asset-%1").arg(n); }

QImage thumbnail() {
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return image;
}

// startsAt is on the scheduler's clock, which begins at 100, so arrival(1, 100) starts at the very
// moment a fresh fixture does.
PreviewArrival arrival(int n, double startsAt, Edge edge = Edge::Left) {
    PreviewArrival a;
    a.preview.id = id(n);
    a.destination = link::Destination::Photos;
    a.assetID = asset(n);
    a.startsAt = startsAt;
    a.edge = edge;
    return a;
}

struct Tiles final : LandingTiles {
    std::map<QString, QRectF> settled;
    std::map<QString, QImage> images;
    std::vector<QString> filled;
    std::optional<QRectF> settledFrame(const QString& a) const override {
        const auto found = settled.find(a);
        return found != settled.end() ? std::optional(found->second) : std::nullopt;
    }
    // The rectangle is ignored: a tile far outside the gallery still reports its raw frame, so a
    // clamped frame in a test is the work of IncomingLandings.
    std::optional<QRectF> frame(const QString& a, const QRectF&) const override { return settledFrame(a); }
    QImage image(const QString& a) const override {
        const auto found = images.find(a);
        return found != images.end() ? found->second : QImage();
    }
    void fillImage(const QImage& image, const QString& a) override {
        // Every fill is noted, even for a tile that already has a picture; emplace then keeps the
        // older picture.
        filled.push_back(a);
        images.emplace(a, image);
    }
};

struct Library final : LandingLibrary {
    QSet<QString> listed;
    AuthorizationStatus status = AuthorizationStatus::Authorized;
    std::vector<QSet<QString>> resolving;
    int resolvesCancelled = 0;
    Scheduler* scheduler = nullptr;
    // Plays a lookup that does not finish by itself during a test: it sleeps 1000 s, so there it
    // ends when its token is cancelled.
    Task<> resolveArrivals(QSet<QString> ids, CancellationToken token) override {
        resolving.push_back(ids);
        try {
            co_await sleepFor(*scheduler, 1000, token);
        } catch (const CancellationError&) {
            // The cancellation is counted and goes no further, so the task ends normally and tests
            // can tell how many lookups were cut short.
            ++resolvesCancelled;
        }
    }
    bool lists(const QString& a) const override { return listed.contains(a); }
    AuthorizationStatus authorization() const override { return status; }
};

const QRectF kGallery(0, 0, 393, 852);

struct LandingsFixture : ::testing::Test {
    ManualScheduler scheduler{100};
    Tiles tiles;
    Library library;
    std::vector<PreviewArrival> arrivals;
    std::vector<std::string> log;
    bool reduceMotion = false;
    std::unique_ptr<IncomingLandings> landings;

    void SetUp() override {
        // Needed before any landing starts, because resolveArrivals dereferences this pointer.
        library.scheduler = &scheduler;
        landings = std::make_unique<IncomingLandings>(IncomingLandings::Parts{
            scheduler, tiles, library, [this]() -> const std::vector<PreviewArrival>& { return arrivals; },
            [this](std::size_t count) {
                log.push_back("landed " + std::to_string(count) + " at " + stamp());
                // The landed batch is the first count entries. They must be gone before follow()
                // runs, or the same photos would be handed over again.
                arrivals.erase(arrivals.begin(), arrivals.begin() + std::ptrdiff_t(count));
                follow();
            },
            [] { return true; }, [] { return GridInsets{59, 96}; },
            [this](Edge edge) {
                surface::TavrinControls controls;
                // The log calls the left edge mac and the right edge phone.
                const std::string side = edge == Edge::Left ? "mac" : "phone";
                controls.beginArrival = [this, side](double at) {
                    log.push_back(side + " begin " + std::to_string(at));
                    // One fixed receipt is enough, since landArrival below ignores it. The log
                    // therefore shows which side was closed and when, not which receipt.
                    return id(999);
                };
                controls.landArrival = [this, side](const QUuid&, double at) {
                    log.push_back(side + " land " + std::to_string(at));
                };
                return controls;
            },
            [this] { return reduceMotion; }, [] { return QSet<QUuid>(); }});
        // Logged with the number of records at that moment. The same number can appear twice for
        // one batch: when the landing is written and again when it starts to fade.
        QObject::connect(landings.get(), &IncomingLandings::landingsChanged, [this] {
            log.push_back("landings " + std::to_string(landings->landings().size()) + " at " + stamp());
        });
    }
    void TearDown() override {
        // Whatever still waits unwinds before the scheduler goes.
        landings.reset();
        // 2000 s outlasts the 1000 s sleep in resolveArrivals, so even a lookup that nobody
        // cancelled ends while the scheduler still exists.
        scheduler.advance(2000);
    }
    // Milliseconds since the fixture began, rounded because sums of doubles are not exact: a clock
    // at 100.656667 gives 657.
    std::string stamp() const { return std::to_string(int(std::lround((scheduler.clock().mediaTime() - 100) * 1000))); }
    void follow() { landings->follow(true, kGallery); }
    // Every arrival's photo is listed, its tile measured and showing a thumbnail.
    void ready(int n, QRectF frame = QRectF(263, 600, 127, 127)) {
        library.listed.insert(asset(n));
        tiles.settled[asset(n)] = frame;
        tiles.images[asset(n)] = thumbnail();
    }
};

TEST_F(LandingsFixture, NothingArrivedNothingHappens) {
    follow();
    scheduler.advance(2);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(library.resolving.empty());
}

// Arrivals 1 to 3 share start and edge and form one batch; 4 differs by edge and 5 by start, so
// each lands alone. The first batch is written at 0.12 s, flies for 0.52 s until 0.64, changes one
// frame later at 0.657 and is gone at 0.81.
TEST_F(LandingsFixture, BatchesLandOneAfterAnotherSplitByStartAndEdge) {
    arrivals = {arrival(1, 100), arrival(2, 100), arrival(3, 100), arrival(4, 100, Edge::Right), arrival(5, 101)};
    for (int n = 1; n <= 5; ++n) {
        ready(n);
    }
    follow();
    scheduler.advance(0.5);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "mac begin 100.000000");
    EXPECT_EQ(log[1], "landings 3 at 120"); // the first pass finds every tile ready
    EXPECT_EQ(library.resolving.front(), (QSet<QString>{asset(1), asset(2), asset(3)}));
    // The second batch begins with its own startsAt of 100 although its turn comes at 810 ms; its
    // flight counts from that turn, 0.81 + 0.52 = 1.33. Only the front of the log is compared, as
    // the last batch runs on within these 2 s.
    scheduler.advance(2);
    const std::vector<std::string> expected = {
        "mac begin 100.000000", "landings 3 at 120", "mac land 100.640000", "landings 3 at 657",
        "mac land 100.810000", "landings 0 at 810", "landed 3 at 810",
        // The arrival from the other phone is the next batch, on its own edge.
        "phone begin 100.000000", "landings 1 at 810", "phone land 101.330000", "landings 1 at 1347",
        "phone land 101.500000", "landings 0 at 1500", "landed 1 at 1500",
        "mac begin 101.000000", "landings 1 at 1500"};
    ASSERT_GE(log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + std::ptrdiff_t(expected.size())), expected);
    // A batch that ends cancels its lookup, and at least the first two have ended by now.
    EXPECT_GE(library.resolvesCancelled, 2);
}

TEST_F(LandingsFixture, AnArrivalWithArtworkFromTheOtherPhoneOpensNoReceipt) {
    auto cube = arrival(1, 100, Edge::Right);
    // The path is the only difference from an ordinary arrival on the right edge, which does log
    // phone lines in the batch test above.
    cube.localArtworkPath = QStringLiteral("/cube.png");
    arrivals = {cube};
    ready(1);
    follow();
    scheduler.advance(2);
    for (const auto& line : log) {
        EXPECT_EQ(line.find("phone"), std::string::npos) << line;
    }
    // Without a receipt the batch must still land and leave the list.
    EXPECT_TRUE(arrivals.empty());
}

// The gallery is 852 high and a tile 127: a top of 3000 is held at 852 + 127 = 979, one of -900 at
// -2 * 127 = -254, and 400 stays as it is. The x of each frame is unchanged.
TEST_F(LandingsFixture, LandingFramesStayWithinTwoTilesAboveAndOneBelow) {
    arrivals = {arrival(1, 100), arrival(2, 100), arrival(3, 100)};
    ready(1, QRectF(10, 3000, 127, 127));
    ready(2, QRectF(140, -900, 127, 127));
    ready(3, QRectF(270, 400, 127, 127));
    follow();
    // Just past the 0.12 s at which landings with ready tiles are written.
    scheduler.advance(0.13);
    const auto& written = landings->landings();
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written[id(1)].frame, QRectF(10, 852 + 127, 127, 127));
    EXPECT_EQ(written[id(2)].frame, QRectF(140, -254, 127, 127));
    EXPECT_EQ(written[id(3)].frame, QRectF(270, 400, 127, 127));
    EXPECT_FALSE(written[id(1)].tileImage.isNull());
    EXPECT_DOUBLE_EQ(written[id(1)].duration, 0.52);
}

TEST_F(LandingsFixture, ATileWithoutAPictureWaitsUntilTwentyEightHundredthsUnlessTheCardsPictureCame) {
    for (const bool recorded : {false, true}) {
        arrivals = {arrival(1, scheduler.clock().mediaTime())};
        // The clock runs on from one round to the next, so times are measured from each round's
        // own start.
        const double start = arrivals[0].startsAt;
        ready(1);
        // ready() also supplies a thumbnail. It is taken away again so that only the recorded card
        // picture can end the wait early.
        tiles.images.clear();
        tiles.filled.clear();
        if (recorded) {
            landings->recordIncomingBitmap(id(1), thumbnail());
        }
        log.clear();
        follow();
        scheduler.advance(0.5);
        ASSERT_GE(log.size(), 2u);
        // The line ends in its time, as in "landings 1 at 280"; the number after the last space is
        // counted from the fixture's start, so the round's own offset is subtracted.
        const int landedAt = std::stoi(log[1].substr(log[1].rfind(' ') + 1)) - int(std::lround((start - 100) * 1000));
        if (recorded) {
            EXPECT_EQ(landedAt, 120);
            EXPECT_EQ(tiles.filled, std::vector<QString>{asset(1)}); // the tile shows the card's picture
        } else {
            // The range leaves room for one frame at 60 Hz, about 16.7 ms, after the limit of 280.
            EXPECT_GE(landedAt, 280);
            EXPECT_LT(landedAt, 297);
            EXPECT_TRUE(tiles.filled.empty());
        }
        scheduler.advance(1);
        EXPECT_TRUE(arrivals.empty());
    }
}

// ready() is not called, so the photo is neither listed nor measured. With Authorized the batch
// waits until 840 ms; with Denied it goes ahead at 120.
TEST_F(LandingsFixture, APhotoNotYetListedHoldsTheLandingOnlyWithInteractiveAccess) {
    for (const auto status : {AuthorizationStatus::Authorized, AuthorizationStatus::Denied}) {
        library.status = status;
        arrivals = {arrival(1, scheduler.clock().mediaTime())};
        const double start = arrivals[0].startsAt;
        log.clear();
        follow();
        scheduler.advance(1);
        ASSERT_GE(log.size(), 2u);
        const int landedAt = std::stoi(log[1].substr(log[1].rfind(' ') + 1)) - int(std::lround((start - 100) * 1000));
        if (status == AuthorizationStatus::Authorized) {
            EXPECT_GE(landedAt, 840);
            EXPECT_LT(landedAt, 857);
        } else {
            EXPECT_EQ(landedAt, 120);
        }
        // Gives a landing that began only at 840 ms time to end before the next round replaces the
        // arrivals.
        scheduler.advance(1);
    }
}

// The flight takes 0.18 s instead of 0.52, from 0.12 to 0.30, and one frame later the batch is
// gone. The whole log is compared, so a second "landings 1" line for a fade would fail the test.
TEST_F(LandingsFixture, WithReducedMotionTheLandingIsShortAndNeverFades) {
    reduceMotion = true;
    arrivals = {arrival(1, 100)};
    ready(1);
    follow();
    scheduler.advance(1);
    EXPECT_EQ(log, (std::vector<std::string>{"mac begin 100.000000", "landings 1 at 120", "mac land 100.300000",
                                             "mac land 100.316667", "landings 0 at 317", "landed 1 at 317"}));
}

TEST_F(LandingsFixture, AReplacedFirstArrivalAbortsTheBatchAndLeavesItsRecords) {
    arrivals = {arrival(1, 100)};
    ready(1);
    follow();
    scheduler.advance(0.2); // landing
    const auto written = landings->landings();
    ASSERT_EQ(written.size(), 1);
    log.clear();
    arrivals = {arrival(7, 100.2)};
    follow(); // a new list empties the records
    EXPECT_TRUE(landings->landings().empty());
    scheduler.advance(0.001);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "landings 0 at 200");
    EXPECT_EQ(log[1], "mac land 100.200000"); // the old batch's receipt closes at once
    EXPECT_EQ(library.resolvesCancelled, 1);
    // The aborted batch must not report a landing, because the callback would then erase arrival
    // 7, which has not landed.
    EXPECT_EQ(arrivals.size(), 1u);

    // The same during the passes, with the list changed behind the landing's back.
    arrivals = {arrival(8, scheduler.clock().mediaTime())};
    follow();
    // Still within the 0.12 s before a landing can be written.
    scheduler.advance(0.05);
    log.clear();
    // follow() is not called here, so the batch can learn of the change only by looking at the
    // arrivals itself.
    arrivals.front().preview.id = id(9);
    scheduler.advance(1);
    // The batch noticed the change when its passes ended: no landings written, the receipt closed.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("mac land", 0), 0u);
    // One from the first part, one when arrival 8 took the place of 7, and one for the batch of 8
    // itself.
    EXPECT_EQ(library.resolvesCancelled, 3);
    EXPECT_EQ(arrivals.size(), 1u);
}

// A second photo announced a moment after the first, while the first card flies into its tile: the
// running landing keeps its record (its card does not jump back to the edge) and ends as it would have.
TEST_F(LandingsFixture, AnArrivalAnnouncedDuringALandingLeavesTheRunningLandingAlone) {
    arrivals = {arrival(1, 100)};
    ready(1);
    follow();
    scheduler.advance(0.3); // landing since 0.12 s
    ASSERT_EQ(landings->landings().size(), 1);
    // A copy, so that it still holds the old values if follow() rewrites the record.
    const cards::PhotoLanding running = landings->landings().value(id(1));
    arrivals.push_back(arrival(2, 100.3));
    ready(2);
    follow();
    ASSERT_EQ(landings->landings().size(), 1);
    EXPECT_EQ(landings->landings().value(id(1)).startsAt, running.startsAt);
    EXPECT_EQ(landings->landings().value(id(1)).frame, running.frame);
    log.clear();
    scheduler.advance(2);
    ASSERT_GE(log.size(), 5u);
    // The first batch fades and lands; then the second one begins.
    EXPECT_EQ(log[0], "landings 1 at 657");
    EXPECT_EQ(log[1], "mac land 100.810000");
    EXPECT_EQ(log[2], "landings 0 at 810");
    EXPECT_EQ(log[3], "landed 1 at 810");
    EXPECT_EQ(log[4], "mac begin 100.300000");
    EXPECT_TRUE(arrivals.empty());
}

// 47 pictures without an arrival and the one of arrival 1 make 48, and all stay. The next call
// finds 48 present and prunes: the 47 go, arrival 1 keeps its picture and id(2) is added, which
// leaves 2.
TEST_F(LandingsFixture, TheCardPicturesArePrunedOnlyOnceTheyReachFortyEight) {
    arrivals = {arrival(1, 100)};
    for (int n = 0; n < 47; ++n) {
        landings->recordIncomingBitmap(id(500 + n), thumbnail());
    }
    landings->recordIncomingBitmap(id(1), thumbnail());
    EXPECT_EQ(landings->incomingPictures().size(), 48);
    landings->recordIncomingBitmap(id(2), thumbnail());
    EXPECT_EQ(landings->incomingPictures().size(), 2); // those still in use, and the new one
    EXPECT_TRUE(landings->incomingPictures().contains(id(1)));
}

} // namespace
} // namespace tavrin::gallery
