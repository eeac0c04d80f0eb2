/*
 * Drives the burn queue through virtual time and checks when a dropped batch can be taken back,
 * when it goes to the trash and which files stay hidden meanwhile. queue() opens or grows a batch,
 * and restore() ends it before its deadline. Otherwise the timer, or a later queue() call, hands
 * it to the fixture's trash coroutine, and the outcome comes back through callbacks into removed
 * and issues. The tests move time either with the scheduler, which also runs due timers, or by
 * setting its clock alone, which leaves those timers waiting until runDue.
 */
#include "FileTestEntries.h"
#include "filestab/FileBurnQueue.h"

#include <gtest/gtest.h>

namespace tavrin::filestab {
namespace {

using files::TavrinFileEntry;
using filetest::entry;
using filetest::names;

// Timers fall due at sums of the same times, which may differ in the last bit.
constexpr double kEdge = 1e-9;

// The queue over virtual time, with a trash that takes `trashDelay` seconds and fails the files named in
// `failing`.
struct BurnFixture {
    ManualScheduler scheduler;
    bool reduceMotion = false;
    double trashDelay = 0.5;
    QSet<QString> failing;
    std::vector<std::vector<QString>> trashCalls;
    QSet<TavrinFileEntry::ID> removed;
    std::vector<QString> issues;
    // Declared last, so that the members its callbacks reach through `this` are built before it
    // and destroyed after it.
    FileBurnQueue queue{{scheduler,
                         [this](std::vector<TavrinFileEntry> files) -> Task<files::FileBurner::Result> {
                             std::vector<QString> called;
                             for (const auto& file : files) {
                                 called.push_back(file.name);
                             }
                             // Recorded before the sleep, so a test can see a call that is still
                             // running; its result follows `trashDelay` seconds later.
                             trashCalls.push_back(called);
                             co_await sleepFor(scheduler, trashDelay);
                             files::FileBurner::Result result;
                             for (const auto& file : files) {
                                 if (failing.contains(file.name)) {
                                     // A failed file gives an error line and no id in `removed`,
                                     // which tells the files that stay from those that went.
                                     result.errors << file.name + QStringLiteral(" — This file changed before it "
                                                                                 "could be moved to the trash.");
                                 } else {
                                     result.removed.insert(file.id);
                                 }
                             }
                             co_return result;
                         },
                         [this] { return reduceMotion; },
                         [this](const QSet<TavrinFileEntry::ID>& ids) { removed.unite(ids); },
                         [this](const QString& text) { issues.push_back(text); }}};

    // Gives an empty list when no batch is pending, so a comparison with expected names fails
    // without reading an absent batch.
    std::vector<QString> pendingNames() const {
        std::vector<QString> result;
        if (queue.pending()) {
            for (const auto& file : queue.pending()->files) {
                result.push_back(file.name);
            }
        }
        return result;
    }
};

TEST(FileBurnQueue, TheWindowOpensAfterTheDropAndLastsFiveSeconds) {
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion);
        BurnFixture f;
        f.reduceMotion = reduceMotion;
        const double dropped = f.scheduler.now();
        f.queue.queue({entry("a.pdf"), entry("b.txt")});
        EXPECT_TRUE(f.queue.hides(entry("a.pdf").id));
        // Dropped at t, the window is open from t + 0.64 to t + 5.64, or from t + 0.30 to t + 5.30
        // with reduced motion.
        const double revealsAt = dropped + (reduceMotion ? 0.30 : 0.64);
        EXPECT_NEAR(f.queue.pending()->revealsAt(), revealsAt, 1e-9);
        EXPECT_NEAR(f.queue.pending()->deadline(), revealsAt + 5, 1e-9);

        f.scheduler.advanceTo(revealsAt - 0.001);
        EXPECT_FALSE(f.queue.unburnShown());
        f.scheduler.advanceTo(revealsAt + kEdge);
        EXPECT_TRUE(f.queue.unburnShown());
        EXPECT_EQ(f.queue.countdown(revealsAt).seconds, 5);
        EXPECT_EQ(f.queue.countdown(revealsAt).progress, 1);
        // Seconds round up: with half a second left it still reads 1. It reaches 0 at the deadline
        // itself, the moment the control stops being tappable.
        EXPECT_EQ(f.queue.countdown(revealsAt + 4.5).seconds, 1);
        EXPECT_TRUE(f.queue.countdown(revealsAt + 4.999).tappable);
        EXPECT_EQ(f.queue.countdown(revealsAt + 5).seconds, 0);
        EXPECT_FALSE(f.queue.countdown(revealsAt + 5).tappable);

        f.scheduler.advanceTo(revealsAt + 4.999);
        EXPECT_TRUE(f.trashCalls.empty()) << "nothing is trashed inside the window";
        f.scheduler.advanceTo(revealsAt + 5 + kEdge);
        ASSERT_EQ(f.trashCalls.size(), 1u);
        EXPECT_FALSE(f.queue.pending());
        // The batch has left pending() by now, so the file stays hidden on account of trashing()
        // until the call returns half a second later.
        EXPECT_TRUE(f.queue.hides(entry("a.pdf").id)) << "hidden while its trash call runs";
        f.scheduler.advance(0.5);
        EXPECT_TRUE(f.queue.trashing().isEmpty());
        EXPECT_EQ(f.removed, (QSet{entry("a.pdf").id, entry("b.txt").id}));
        EXPECT_TRUE(f.issues.empty());
    }
}

TEST(FileBurnQueue, ASecondBurnGrowsTheBatchAndOneUnburnReturnsAll) {
    BurnFixture f;
    f.queue.queue({entry("a.pdf")});
    const QUuid first = f.queue.pending()->id;
    f.scheduler.advance(1.0);
    ASSERT_TRUE(f.queue.unburnShown());
    f.scheduler.advance(1.0);
    // Two seconds after the first drop. The first batch would have been due at 5.64; the grown one
    // is due at 2 + 5.64 = 7.64.
    const double second = f.scheduler.now();
    f.queue.queue({entry("b.txt"), entry("c.png")});
    // Growing changes the id, so a restore asked for with the one-file batch's id can't act on the
    // three files.
    EXPECT_NE(f.queue.pending()->id, first);
    EXPECT_EQ(f.pendingNames(), names({"a.pdf", "b.txt", "c.png"}));
    EXPECT_FALSE(f.queue.unburnShown()) << "the control goes away for the grown batch";
    EXPECT_FALSE(f.queue.restore(first)) << "the old batch id no longer restores";

    f.scheduler.advanceTo(second + 0.64 - 0.001);
    EXPECT_FALSE(f.queue.unburnShown());
    f.scheduler.advanceTo(second + 0.64 + kEdge);
    EXPECT_TRUE(f.queue.unburnShown());
    EXPECT_EQ(f.queue.countdown(f.scheduler.now()).seconds, 5);
    // The first batch's deadline passes: its timer commits nothing.
    f.scheduler.advanceTo(second + 4);
    EXPECT_TRUE(f.trashCalls.empty());
    EXPECT_TRUE(f.queue.restore(f.queue.pending()->id));
    EXPECT_FALSE(f.queue.pending());
    EXPECT_FALSE(f.queue.hides(entry("a.pdf").id));
    // A minute goes well past 7.64 too, so the restored batch must leave nothing for its own timer
    // to commit.
    f.scheduler.advance(60);
    EXPECT_TRUE(f.trashCalls.empty());
}

TEST(FileBurnQueue, ABurnAfterTheDeadlineCommitsTheOldBatchFirst) {
    BurnFixture f;
    f.queue.queue({entry("a.pdf")});
    const double deadline = f.queue.pending()->deadline();
    // Past the deadline, before the timer has had its turn.
    f.scheduler.manualClock().setNow(deadline + 0.01);
    // queue() itself has to notice that the deadline has passed: joining b.txt to the old batch
    // would give a.pdf a second window.
    f.queue.queue({entry("b.txt")});
    ASSERT_EQ(f.trashCalls.size(), 1u);
    EXPECT_EQ(f.trashCalls[0], names({"a.pdf"}));
    EXPECT_EQ(f.pendingNames(), names({"b.txt"}));
    // Hidden by its running trash call, no longer by the pending batch, which holds b.txt.
    EXPECT_TRUE(f.queue.hides(entry("a.pdf").id));
    f.scheduler.runDue();
    EXPECT_EQ(f.trashCalls.size(), 1u) << "the old timer commits nothing more";
    // b.txt's deadline and both half-second trash calls fall within these ten seconds, so no call
    // is left waiting when the fixture goes away.
    f.scheduler.advance(10);
}

TEST(FileBurnQueue, UnburnAtTheDeadlineDoesNothing) {
    BurnFixture f;
    f.queue.queue({entry("a.pdf")});
    const QUuid batch = f.queue.pending()->id;
    const double deadline = f.queue.pending()->deadline();
    f.scheduler.manualClock().setNow(deadline - 0.001);
    // Still in time, but an id that isn't the batch's restores nothing.
    EXPECT_FALSE(f.queue.restore(QUuid::createUuid()));
    f.scheduler.manualClock().setNow(deadline);
    // The timer hasn't run, so the batch is still pending and the refusal comes from the time
    // alone. The deadline itself already counts as too late, as it does for the countdown.
    EXPECT_FALSE(f.queue.restore(batch));
    EXPECT_TRUE(f.queue.pending());
    f.scheduler.runDue();
    EXPECT_EQ(f.trashCalls.size(), 1u);
    f.scheduler.advance(1);
}

TEST(FileBurnQueue, FilesThatStayReappearWithTheirLines) {
    BurnFixture f;
    f.failing = {QStringLiteral("b.txt"), QStringLiteral("c.png")};
    f.queue.queue({entry("a.pdf"), entry("b.txt"), entry("c.png")});
    // 0.64 + 5 reaches the deadline and starts the trash call; the next half second lets it
    // return.
    f.scheduler.advance(5.64);
    f.scheduler.advance(0.5);
    EXPECT_EQ(f.removed, QSet{entry("a.pdf").id});
    EXPECT_TRUE(f.queue.trashing().isEmpty());
    EXPECT_FALSE(f.queue.hides(entry("b.txt").id));
    // The two errors arrive as one text, joined by a newline in the order of the files.
    ASSERT_EQ(f.issues.size(), 1u);
    EXPECT_EQ(f.issues[0], QStringLiteral("b.txt — This file changed before it could be moved to the trash.\n"
                                          "c.png — This file changed before it could be moved to the trash."));
}

TEST(FileBurnQueue, OverlappingCommitsClearOnlyTheirOwnFiles) {
    BurnFixture f;
    // At three seconds a call, a.pdf is still being trashed when b.txt is queued at 5.64. b.txt's
    // own call then runs from 11.28 to 14.28.
    f.trashDelay = 3;
    f.queue.queue({entry("a.pdf")});
    f.scheduler.advance(5.64); // a.pdf's call runs until +8.64
    f.queue.queue({entry("b.txt")});
    f.scheduler.advance(5.64); // b.txt's call starts; a.pdf's has ended
    EXPECT_FALSE(f.queue.trashing().contains(entry("a.pdf").id));
    EXPECT_TRUE(f.queue.trashing().contains(entry("b.txt").id));
    f.scheduler.advance(3);
    EXPECT_TRUE(f.queue.trashing().isEmpty());
    EXPECT_EQ(f.trashCalls.size(), 2u);
}

} // namespace
} // namespace tavrin::filestab
