/*
 * Checks which of several overlapping refreshes may set the shown list, on a clock the tests move
 * by hand. Each refresh takes the next prepared listing, sleeps its delay, then returns its list
 * or throws; the callbacks store what was applied, count it and collect issue texts. A test queues
 * its listings, starts the refreshes and then advances the scheduler, since nothing sleeping
 * finishes before that.
 */
#include "FileTestEntries.h"
#include "filestab/FileListRefresh.h"
#include "platform/runtime/Scheduler.h"

#include <gtest/gtest.h>
#include <deque>

namespace tavrin::filestab {
namespace {

using files::TavrinFileEntry;
using filetest::entries;
using filetest::names;

// A library whose listings take the given virtual times and return the given lists, in call order.
struct RefreshFixture {
    struct Listing {
        double delay;
        std::vector<TavrinFileEntry> result;
        bool fails = false;
    };
    ManualScheduler scheduler;
    std::deque<Listing> listings;
    std::optional<std::vector<TavrinFileEntry>> loaded;
    int applies = 0;
    std::vector<QString> issues;
    // The listing leaves the queue before the sleep, so a second refresh started meanwhile gets
    // the next one and not the same again. The queue must hold one listing per refresh, as front()
    // on an empty deque is undefined.
    FileListRefresh refresh{{[this](CancellationToken token) -> Task<std::vector<TavrinFileEntry>> {
                                 Listing listing = listings.front();
                                 listings.pop_front();
                                 co_await sleepFor(scheduler, listing.delay, token);
                                 if (listing.fails) {
                                     throw std::runtime_error("The folder could not be read.");
                                 }
                                 co_return listing.result;
                             },
                             [this](std::vector<TavrinFileEntry> list) {
                                 loaded = std::move(list);
                                 ++applies;
                             },
                             [this]() -> const std::optional<std::vector<TavrinFileEntry>>& { return loaded; },
                             [this](const QString& text) { issues.push_back(text); }}};
};

TEST(FileListRefresh, AnOlderListNeverReplacesANewerOne) {
    RefreshFixture f;
    // The first refresh still lists a file the second one no longer has (it was trashed meanwhile).
    f.listings = {{2.0, entries({"a.txt", "trashed.pdf"})}, {0.5, entries({"a.txt"})}};
    // Both start at time 0. The second list arrives at 0.5 and is applied; the first arrives at
    // 2.0, within the step that ends at 3.0, and must be dropped, so the count stays at 1.
    detach(f.refresh.refresh());
    detach(f.refresh.refresh());
    f.scheduler.advance(1);
    EXPECT_EQ(f.loaded, entries({"a.txt"}));
    f.scheduler.advance(2);
    EXPECT_EQ(f.loaded, entries({"a.txt"}));
    EXPECT_EQ(f.applies, 1);
}

TEST(FileListRefresh, AnOlderListStillShowsUntilTheNewerArrives) {
    RefreshFixture f;
    f.listings = {{0.5, entries({"a.txt"})}, {2.0, entries({"a.txt", "b.txt"})}};
    detach(f.refresh.refresh());
    detach(f.refresh.refresh());
    f.scheduler.advance(1);
    EXPECT_EQ(f.loaded, entries({"a.txt"}));
    f.scheduler.advance(2);
    EXPECT_EQ(f.loaded, entries({"a.txt", "b.txt"}));
}

TEST(FileListRefresh, EqualListsFailuresAndCancellationsChangeNothing) {
    RefreshFixture f;
    // The second listing equals the first and is not applied, the third throws, and the fourth is
    // cancelled at 0.5 s of its 1 s sleep. Its empty list would clear `loaded` if it got through.
    f.listings = {{0.1, entries({"a.txt"})}, {0.1, entries({"a.txt"})}, {0.1, {}, true}, {1.0, {}}};
    detach(f.refresh.refresh());
    f.scheduler.advance(1);
    detach(f.refresh.refresh());
    f.scheduler.advance(1);
    EXPECT_EQ(f.applies, 1);
    detach(f.refresh.refresh());
    f.scheduler.advance(1);
    EXPECT_EQ(f.issues, names({"The folder could not be read."}));
    EXPECT_EQ(f.loaded, entries({"a.txt"}));
    CancellationSource cancel;
    detach(f.refresh.refresh(cancel.token()));
    f.scheduler.advance(0.5);
    cancel.cancel();
    f.scheduler.advance(1);
    EXPECT_EQ(f.loaded, entries({"a.txt"}));
    EXPECT_EQ(f.applies, 1);
}

} // namespace
} // namespace tavrin::filestab
