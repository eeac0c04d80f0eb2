/*
 * Checks how a warm-up fills the shared file list and has the first thumbnails prepared, with a
 * fake library, a fake grid layout and virtual time. The warm-up runs up to the library's
 * one-second wait as soon as it is started, so a test can change the state, cancel or set a
 * failure before it advances the scheduler. After that second the results show in the loaded
 * entries, the issue text, the counted listings and the recorded thumbnail requests.
 */
#include "app/models/FilesWarmUp.h"
#include "files/TavrinFileLibraryError.h"

#include <gtest/gtest.h>
#include <memory>

namespace tavrin::app {
namespace {

using files::TavrinFileEntry;
using files::ThumbnailKey;

// The id is a path made from the name, so two calls with the same name give entries that can stand
// for the same file, as in the key comparison for a.pdf below.
TavrinFileEntry entry(const char* name) {
    return TavrinFileEntry{TavrinFileEntry::ID::document(QStringLiteral("/d/") + QString::fromUtf8(name)),
                           QString::fromUtf8(name),
                           std::nullopt,
                           UTType::data(),
                           files::FileDate{0},
                           std::nullopt,
                           true};
}

// The library answers one second after it was asked, on virtual time.
class FakeSource final : public FilesSource {
public:
    explicit FakeSource(Scheduler& scheduler) : scheduler_(scheduler) {}
    Task<std::vector<TavrinFileEntry>> list(CancellationToken token) override {
        ++listings;
        co_await sleepFor(scheduler_, 1, token);
        // The flag is read after the wait, so a failure also arrives a second late and a test can
        // cancel before it.
        if (fails) {
            throw files::FileFailure(files::TavrinFileLibraryError::SourceUnavailable);
        }
        co_return entries;
    }
    Task<> prepareThumbnails(std::vector<ThumbnailKey> keys, CancellationToken) override {
        // Keeps one element per call rather than one flat list, so the outer size counts requests
        // and the inner size counts keys.
        prepared.push_back(std::move(keys));
        co_return;
    }

    std::vector<TavrinFileEntry> entries{entry("a.pdf"), entry("b.txt"), entry("c.zip")};
    bool fails = false;
    int listings = 0;
    std::vector<std::vector<ThumbnailKey>> prepared;

private:
    Scheduler& scheduler_;
};

// The first screenful is the first two entries; it remembers what it was asked with.
class FakeLayout final : public FilesGridLayout {
public:
    std::vector<ThumbnailKey> initialKeys(const std::vector<TavrinFileEntry>& entries, double width,
                                          double captionHeight, double viewportHeight, double scale) const override {
        // The order here is the order of these parameters, not that of the warm-up's own
        // arguments, which pass the caption height 82 last.
        asked = {width, captionHeight, viewportHeight, scale};
        std::vector<ThumbnailKey> keys;
        for (std::size_t i = 0; i < std::min<std::size_t>(2, entries.size()); ++i) {
            keys.push_back({entries[i], scale});
        }
        return keys;
    }
    // Mutable because the const call above records into it.
    mutable std::vector<double> asked;
};

// The flag is set after the awaited task has ended without an exception, so a true value also
// proves that the warm-up let none out. The flag is held by reference and must outlive the task.
Task<> marking(Task<> task, bool& done) {
    co_await std::move(task);
    done = true;
}

class FilesWarmUpTest : public ::testing::Test {
protected:
    // Starts the warm-up for a 393-point width and a 600-point viewport at scale 3.
    void start() { running = marking(loaded.prepare(source, layout, 393, 600, 3, 82, cancel.token()), done); }

    ManualScheduler scheduler;
    FakeSource source{scheduler};
    FakeLayout layout;
    LoadedFiles loaded;
    CancellationSource cancel;
    // Keeps the suspended warm-up alive between its start and the moment the scheduler moves on.
    // It is declared after the objects the warm-up works on, so it is destroyed before them.
    std::optional<Task<>> running;
    bool done = false;
};

TEST_F(FilesWarmUpTest, ListsOnceAndPreparesTheFirstScreenful) {
    start();
    // The listing is still waiting, so there is no list yet, which differs from an empty list.
    EXPECT_FALSE(loaded.entries());
    scheduler.advance(1);
    ASSERT_TRUE(done);
    ASSERT_TRUE(loaded.entries());
    EXPECT_EQ(loaded.entries()->size(), 3u);
    EXPECT_EQ(layout.asked, (std::vector<double>{393, 82, 600, 3}));
    ASSERT_EQ(source.prepared.size(), 1u);
    ASSERT_EQ(source.prepared.front().size(), 2u);
    EXPECT_EQ(source.prepared.front().front(), (ThumbnailKey{entry("a.pdf"), 3}));

    // The workspace appears again: nothing is listed or prepared twice.
    done = false;
    start();
    // True without any advance of the scheduler: with entries present the warm-up ends before its
    // first wait.
    EXPECT_TRUE(done);
    EXPECT_EQ(source.listings, 1);
    EXPECT_EQ(source.prepared.size(), 1u);
}

TEST_F(FilesWarmUpTest, EntriesTheFilesScreenLoadedMeanwhileAreKept) {
    start();
    // Stands for another loader that finishes first. When the library's three entries arrive a
    // second later, they are dropped and no thumbnails are asked for.
    loaded.setEntries({entry("mine.txt")});
    scheduler.advance(1);
    ASSERT_TRUE(done);
    ASSERT_EQ(loaded.entries()->size(), 1u);
    EXPECT_EQ(loaded.entries()->front().name, QStringLiteral("mine.txt"));
    EXPECT_TRUE(source.prepared.empty());
}

TEST_F(FilesWarmUpTest, AFailedListingLeavesAnEmptyListAndTheReason) {
    source.fails = true;
    start();
    scheduler.advance(1);
    ASSERT_TRUE(done);
    // A failed listing still sets a list, though an empty one, so a reader can tell it from one
    // that has not ended.
    ASSERT_TRUE(loaded.entries());
    EXPECT_TRUE(loaded.entries()->empty());
    EXPECT_EQ(loaded.issue(), files::description(files::TavrinFileLibraryError::SourceUnavailable));
    EXPECT_TRUE(source.prepared.empty());
}

TEST_F(FilesWarmUpTest, ACancelledWarmUpChangesNothing) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        source.fails = fails;
        // The source of the first turn stays cancelled, so the second turn needs a new one. Both
        // turns share the loaded files, which works because a cancelled warm-up leaves them unset.
        cancel = CancellationSource();
        done = false;
        start();
        cancel.cancel();
        scheduler.advance(1);
        EXPECT_TRUE(done);
        EXPECT_FALSE(loaded.entries());
        EXPECT_FALSE(loaded.issue());
    }
}

} // namespace
} // namespace tavrin::app
