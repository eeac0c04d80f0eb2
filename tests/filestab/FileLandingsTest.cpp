/*
 * Checks how arriving cards land in the file grid: the files' cells are concealed, the list is
 * refreshed, the cards fly to their cells, and the cells show again before the cards fade away.
 * The fixture stands in for the tab and the workspace around FileLandings, with callbacks that
 * read its members at the time of the call, so a test can change the grid or the arrivals between
 * steps. follow(true) starts a run over the waiting arrivals and follow(false) ends it. Each
 * finished batch is reported through `landed`, which also removes it from the arrivals.
 */
#include "FileTestEntries.h"
#include "filestab/FileLandings.h"

#include <gtest/gtest.h>

namespace tavrin::filestab {
namespace {

using files::TavrinFileEntry;
using link::PreviewArrival;
using link::TavrinFilePreview;
using filetest::entries;
using filetest::entry;

// Each arrival gets a fresh preview id. Its path under /docs is what ties it to the list entry of
// the same name.
PreviewArrival arrival(const char* name, double startsAt, TavrinFilePreview::Edge edge = TavrinFilePreview::Edge::Left) {
    PreviewArrival result;
    result.preview.id = QUuid::createUuid();
    result.filePath = QStringLiteral("/docs/") + QString::fromUtf8(name);
    result.startsAt = startsAt;
    result.edge = edge;
    return result;
}

// The grid of the tab as the landing reads it: the refresh brings in `afterRefresh`, laid out at once
// where `frames` says, each with a thumbnail unless it is named in `withoutThumbnail`.
struct LandingFixture {
    ManualScheduler scheduler;
    std::vector<PreviewArrival> arrivals;
    std::vector<TavrinFileEntry> shown = entries({"old.txt"});
    std::vector<TavrinFileEntry> afterRefresh;
    // Keyed by name and set before the refresh; grid() gives a frame out once its file is in
    // `shown`. The centre of old.txt, (50, 630), is the point other cells are measured from.
    std::map<std::string, QRectF> frames{{"old.txt", QRectF(20, 600, 60, 60)}};
    QSet<QString> withoutThumbnail;
    bool reduceMotion = false;
    std::vector<std::string> calls;
    std::vector<std::vector<QUuid>> landed;
    std::vector<std::pair<std::string, double>> arrivalCalls;

    LandingGrid grid() {
        LandingGrid g;
        g.entries = [this]() -> const std::vector<TavrinFileEntry>& { return shown; };
        g.iconFrame = [this](const TavrinFileEntry::ID& id) -> std::optional<QRectF> {
            for (const auto& e : shown) {
                if (e.id == id && frames.count(e.name.toStdString())) {
                    return frames.at(e.name.toStdString());
                }
            }
            return std::nullopt;
        };
        g.thumbnail = [this](const TavrinFileEntry& e) -> std::optional<QImage> {
            if (withoutThumbnail.contains(e.name)) {
                return std::nullopt;
            }
            // Red for a thumbnail and blue for a symbol, so a test can tell from one pixel which
            // picture a card landed with.
            QImage image(40, 20, QImage::Format_ARGB32);
            image.fill(Qt::red);
            return image;
        };
        g.symbolImage = [](const TavrinFileEntry&) {
            QImage image(10, 10, QImage::Format_ARGB32);
            image.fill(Qt::blue);
            return image;
        };
        g.reflowing = [] { return false; };
        return g;
    }

    // Each call is recorded with its side and its time, so the tests can check both which edge
    // played and when.
    surface::TavrinControls controls(TavrinFilePreview::Edge edge) {
        surface::TavrinControls table;
        const std::string side = edge == TavrinFilePreview::Edge::Left ? "mac" : "phone";
        table.beginArrival = [this, side](double at) {
            arrivalCalls.push_back({side + " begin", at});
            return QUuid::createUuid();
        };
        table.landArrival = [this, side](const QUuid&, double at) { arrivalCalls.push_back({side + " land", at}); };
        return table;
    }

    // Declared last, because its callbacks read the members above, which must exist before it and
    // outlive it.
    FileLandings landings{{scheduler, grid(), [] { return FileGridLayout{300, 82}; },
                           [this]() -> const std::vector<PreviewArrival>& { return arrivals; },
                           [this](TavrinFilePreview::Edge edge) { return controls(edge); },
                           [this](CancellationToken token) -> Task<> {
                               calls.push_back("refresh");
                               co_await sleepFor(scheduler, 0.05, token);
                               // An empty `afterRefresh` stands for a refresh that brings nothing
                               // new; the list stays as it was.
                               if (!afterRefresh.empty()) {
                                   shown = afterRefresh;
                               }
                           },
                           [this] { calls.push_back("scroll"); }, [this] { return reduceMotion; },
                           [this](const std::vector<QUuid>& ids) {
                               landed.push_back(ids);
                               // Does the workspace's part: a reported batch leaves the arrivals,
                               // so the next follow(true) doesn't find it again.
                               std::erase_if(arrivals, [&ids](const PreviewArrival& a) {
                                   return std::find(ids.begin(), ids.end(), a.preview.id) != ids.end();
                               });
                           }}};
};

TEST(FileLandings, ThreeFilesFromTheDesktopLandTogether) {
    LandingFixture f;
    // The cards start 0.2 s from now, which leaves time for the 0.05 s refresh before any of them
    // can land.
    const double start = f.scheduler.now() + 0.2;
    f.arrivals = {arrival("a.pdf", start), arrival("b.txt", start), arrival("c.png", start)};
    f.afterRefresh = entries({"old.txt", "a.pdf", "b.txt", "c.png"});
    f.frames["a.pdf"] = QRectF(100, 600, 60, 30);
    f.frames["b.txt"] = QRectF(200, 600, 60, 30);
    f.frames["c.png"] = QRectF(300, 600, 60, 30);
    f.landings.follow(true);
    f.scheduler.runDue();
    for (const auto& a : f.arrivals) {
        // The refresh is still under way, so the cells are concealed before they exist and can't
        // flash up when the list changes.
        EXPECT_TRUE(f.landings.conceals(TavrinFileEntry::ID::document(*a.filePath)));
    }
    // The grid is ready once the cards' start plus 0.12 s has passed.
    f.scheduler.advanceTo(start + 0.12 + 1e-6);
    ASSERT_EQ(f.landings.landings().size(), 3u);
    const double landingStart = f.landings.landings().at(f.arrivals[0].preview.id).startsAt;
    EXPECT_NEAR(landingStart, start + 0.12, 1e-5);
    for (const auto& a : f.arrivals) {
        const auto& landing = f.landings.landings().at(a.preview.id);
        // The cards of a batch share one start time, so they move as a group.
        EXPECT_EQ(landing.startsAt, landingStart);
        EXPECT_EQ(landing.duration, 0.52);
        // Set later, when the flight is over; until then the card covers its concealed cell.
        EXPECT_FALSE(landing.fadeStartsAt);
        EXPECT_EQ(landing.tileImage.pixelColor(0, 0), QColor(Qt::red));
    }
    EXPECT_EQ(f.landings.landings().at(f.arrivals[1].preview.id).frame, QRectF(200, 600, 60, 30));
    // Copied now, because `landed` removes these arrivals from the fixture and the indexes would
    // no longer be valid.
    const auto ids = std::vector<QUuid>{f.arrivals[0].preview.id, f.arrivals[1].preview.id, f.arrivals[2].preview.id};

    // The flight takes 0.52 s and the cells show one frame of 1/60 s later, while the cards still
    // lie over them and begin to fade.
    f.scheduler.advance(0.52 + 1.0 / 60 + 1e-6);
    EXPECT_TRUE(f.landings.concealed().isEmpty());
    EXPECT_TRUE(f.landings.landings().at(ids[0]).fadeStartsAt);
    f.scheduler.advance(0.16);
    EXPECT_TRUE(f.landings.landings().empty());
    EXPECT_EQ(f.landed, std::vector<std::vector<QUuid>>{ids});
    // Three cards play one receipt between them: a single begin at their start, then two land
    // calls, the first for the end of the flight.
    ASSERT_EQ(f.arrivalCalls.size(), 3u);
    EXPECT_EQ(f.arrivalCalls[0], (std::pair<std::string, double>{"mac begin", start}));
    EXPECT_EQ(f.arrivalCalls[1].first, "mac land");
    EXPECT_NEAR(f.arrivalCalls[1].second, landingStart + 0.52, 1e-9);
    EXPECT_EQ(f.arrivalCalls[2].first, "mac land");
    // One refresh serves the whole batch, and the scroll comes after it, when the new files are in
    // the list.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"refresh", "scroll"}));
}

TEST(FileLandings, BatchesLandOneAfterTheOther) {
    LandingFixture f;
    const double start = f.scheduler.now();
    // Different starts and edges make two batches. The first is done after about 0.12 + 0.52 +
    // 0.02 + 0.16 = 0.82 s.
    f.arrivals = {arrival("a.pdf", start), arrival("b.txt", start + 0.5, TavrinFilePreview::Edge::Right)};
    f.afterRefresh = entries({"old.txt", "a.pdf", "b.txt"});
    f.frames["a.pdf"] = QRectF(100, 600, 60, 30);
    f.frames["b.txt"] = QRectF(200, 600, 60, 30);
    f.landings.follow(true);
    f.scheduler.advance(1.5);
    // b.txt's start has long passed, yet it waits: the next batch begins when the tab is told to
    // follow again.
    ASSERT_EQ(f.landed.size(), 1u);
    // The workspace removed the first batch and tells the tab.
    f.landings.follow(true);
    f.scheduler.advance(1.5);
    ASSERT_EQ(f.landed.size(), 2u);
    EXPECT_EQ(f.landed[0].size(), 1u);
    EXPECT_EQ(f.arrivalCalls[0].first, "mac begin");
    // The first batch made three calls, a begin and two lands, so index 3 is where the second
    // batch starts, on the other edge.
    EXPECT_EQ(f.arrivalCalls[3].first, "phone begin");
}

TEST(FileLandings, NoCellStaysHiddenAfterARunThatDidNotLand) {
    LandingFixture f;
    // A start 0.3 s away keeps the run waiting at 0.1 s, when the tab goes away.
    f.arrivals = {arrival("a.pdf", f.scheduler.now() + 0.3)};
    f.afterRefresh = entries({"old.txt", "a.pdf"});
    f.landings.follow(true);
    f.scheduler.advance(0.1);
    ASSERT_TRUE(f.landings.conceals(TavrinFileEntry::ID::document(QStringLiteral("/docs/a.pdf"))));
    // The tab goes away while the card waits: the run ends its playback...
    f.landings.follow(false);
    f.scheduler.runDue();
    // The begin was already given out for a time ahead, so leaving has to match it with a land at
    // the present moment.
    ASSERT_EQ(f.arrivalCalls.size(), 2u);
    EXPECT_EQ(f.arrivalCalls[1], (std::pair<std::string, double>{"mac land", f.scheduler.now()}));
    // ... and the workspace drops the arrival meanwhile; the file must show when the tab is back.
    f.arrivals.clear();
    f.landings.follow(true);
    f.scheduler.advance(1);
    // With no arrival left there is no run to uncover the cell, so following again must itself
    // clear what the broken-off run concealed.
    EXPECT_TRUE(f.landings.concealed().isEmpty());
    EXPECT_TRUE(f.landings.landings().empty());
}

TEST(FileLandings, CardsWithoutALaidOutCellLandOnTheGridsOffset) {
    LandingFixture f;
    const double start = f.scheduler.now();
    // a.pdf comes into the list but is not laid out; gone.txt never comes.
    f.arrivals = {arrival("a.pdf", start), arrival("gone.txt", start)};
    f.afterRefresh = entries({"old.txt", "x.txt", "y.txt", "a.pdf"});
    f.withoutThumbnail = {QStringLiteral("a.pdf")};
    f.landings.follow(true);
    // Without a frame the landing waits for the cells to be laid out. By 0.77 s it has stopped
    // waiting and both cards are on their way.
    f.scheduler.advance(0.12 + 0.6 + 0.05);
    ASSERT_EQ(f.landings.landings().size(), 2u);
    const auto& placed = f.landings.landings().at(f.arrivals[0].preview.id);
    // From old.txt (slot 2: row 0, column 2) to a.pdf (slot 5: row 1, column 2): one row down.
    const FileGridLayout layout{300, 82};
    // a.pdf has no thumbnail to take proportions from, so its frame has the page size, 39.312 by
    // 49.92.
    const QSizeF page = layout.iconSize({});
    ASSERT_TRUE(placed.frame);
    // The centre of old.txt moved by the grid's offset: (50, 630) becomes (50, 798.4).
    EXPECT_NEAR(placed.frame->center().x(), 50, 1e-9);
    EXPECT_NEAR(placed.frame->center().y(), 630 + layout.rowStep(), 1e-9);
    EXPECT_NEAR(placed.frame->width(), page.width(), 1e-9);
    EXPECT_EQ(placed.tileImage.pixelColor(0, 0), QColor(Qt::blue)) << "a file without a thumbnail lands with its symbol";
    const auto& unknown = f.landings.landings().at(f.arrivals[1].preview.id);
    // A file missing from the list has no slot to compute an offset to, so its card gets neither a
    // place nor a picture.
    EXPECT_FALSE(unknown.frame);
    EXPECT_TRUE(unknown.tileImage.isNull());
    f.scheduler.advance(0.52 + 1.0 / 60 + 1e-6);
    // A fade uncovers a cell below the card, so the placed card has one and the card without a
    // place has none.
    EXPECT_TRUE(f.landings.landings().at(f.arrivals[0].preview.id).fadeStartsAt);
    EXPECT_FALSE(f.landings.landings().at(f.arrivals[1].preview.id).fadeStartsAt);
    f.scheduler.advance(1);
    // Both cards belong to one batch and are reported together, although one of them had nowhere
    // to land.
    EXPECT_EQ(f.landed.size(), 1u);
}

// However an arrival handed to the tab ends, the tab reports it, so that the workspace lets it go and
// the tabs are free: landed in its cell, without a file to land, or with a file that never got a cell.
TEST(FileLandings, EveryArrivalIsReportedHoweverItEnds) {
    struct Case {
        const char* name;
        bool withFile;
        bool listed;
    };
    for (const Case& c : {Case{"landed in its cell", true, true}, Case{"no file", false, false},
                          Case{"no cell", true, false}}) {
        SCOPED_TRACE(c.name);
        LandingFixture f;
        // A copy, because the one in `arrivals` is gone by the time its id is compared.
        PreviewArrival sent = arrival("a.pdf", f.scheduler.now());
        if (!c.withFile) {
            sent.filePath.reset();
        }
        f.arrivals = {sent};
        if (c.listed) {
            f.afterRefresh = entries({"old.txt", "a.pdf"});
            f.frames["a.pdf"] = QRectF(100, 600, 60, 30);
        }
        f.landings.follow(true);
        // Long enough for the slowest case, where the run first waits in vain for a cell and then
        // plays the flight.
        f.scheduler.advance(3);
        // Exactly one report with exactly this id: a second would release the arrival twice, none
        // would leave it waiting.
        EXPECT_EQ(f.landed, std::vector<std::vector<QUuid>>{{sent.preview.id}});
        EXPECT_TRUE(f.arrivals.empty());
        EXPECT_TRUE(f.landings.concealed().isEmpty());
    }
}

TEST(FileLandings, ReduceMotionAndLocalArtwork) {
    LandingFixture f;
    f.reduceMotion = true;
    auto fromPhone = arrival("a.pdf", f.scheduler.now(), TavrinFilePreview::Edge::Right);
    // With local artwork the receipt isn't played, so neither the begin nor the land call may
    // come.
    fromPhone.localArtworkPath = QStringLiteral("/tmp/art.png");
    f.arrivals = {fromPhone};
    f.afterRefresh = entries({"old.txt", "a.pdf"});
    f.frames["a.pdf"] = QRectF(100, 600, 60, 30);
    f.landings.follow(true);
    f.scheduler.advance(0.12 + 1e-6);
    ASSERT_EQ(f.landings.landings().size(), 1u);
    EXPECT_EQ(f.landings.landings().begin()->second.duration, 0.18);
    // 0.18 s of flight and one frame of 1/60 s make 0.19667 s; the cell is still concealed a
    // millisecond before and shown a millisecond after.
    f.scheduler.advance(0.19666666666666666 - 0.001);
    EXPECT_FALSE(f.landings.concealed().isEmpty());
    f.scheduler.advance(0.002);
    EXPECT_TRUE(f.landings.concealed().isEmpty());
    f.scheduler.advance(0.2);
    EXPECT_EQ(f.landed.size(), 1u);
    EXPECT_TRUE(f.arrivalCalls.empty()) << "an arrival drawn from local artwork plays no receipt";
}

} // namespace
} // namespace tavrin::filestab
