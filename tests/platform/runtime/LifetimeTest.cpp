/*
 * Wraps callbacks with Lifetime::guard and calls them before and after the lifetime ends or is
 * renewed, then checks the order in which postToMain runs queued work. The two meet where a
 * guarded callback is already in the main queue when its owner goes. Posted work needs a running
 * event loop, so those tests turn it with runEventLoopUntil before they look at results.
 */
#include "platform/runtime/Lifetime.h"

#include "platform/runtime/MainThread.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace tavrin {
namespace {

struct Target {
    Lifetime lifetime;
    int calls = 0;
};

TEST(Lifetime, StaleCallbackOfAGoneObjectDoesNothing) {
    int calls = 0;
    std::function<void(int)> late;
    {
        Lifetime lifetime;
        late = lifetime.guard([&](int amount) { calls += amount; });
        late(1);
    }
    // The guard outlives its lifetime here. The first call added 1; a total of 11 would mean this
    // one still ran.
    late(10);
    EXPECT_EQ(calls, 1);
}

TEST(Lifetime, RenewExpiresEarlierGuardsOnly) {
    Lifetime lifetime;
    int calls = 0;
    auto old = lifetime.guard([&] { calls += 1; });
    lifetime.renew();
    auto fresh = lifetime.guard([&] { calls += 10; });
    old();
    fresh();
    EXPECT_EQ(calls, 10);
}

TEST(Lifetime, CallbackPostedFromAnotherThreadForAGoneObjectIsDropped) {
    auto target = std::make_unique<Target>();
    int delivered = 0;
    auto callback = target->lifetime.guard([&] { ++delivered; });
    // The join puts the callback in the queue before the target is destroyed, and the loop has not
    // turned yet.
    std::thread([callback] { postToMain(callback); }).join();
    target.reset();
    bool marker = false;
    // Posted behind the callback, so once the marker is set the callback has had its turn and a
    // count of 0 means it was dropped.
    postToMain([&] { marker = true; });
    ASSERT_TRUE(test::runEventLoopUntil([&] { return marker; }));
    EXPECT_EQ(delivered, 0);
}

TEST(MainThread, PostedWorkNeverRunsInsideThePostingCall) {
    std::vector<int> order;
    postToMain([&] { order.push_back(2); });
    order.push_back(1);
    ASSERT_TRUE(test::runEventLoopUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// Work from every thread runs in the order it was posted; work posted by work that runs waits for a
// later turn, behind what was already waiting.
TEST(MainThread, PostedWorkRunsInPostingOrderAndWhatItPostsComesLater) {
    std::vector<int> order;
    postToMain([&] {
        order.push_back(1);
        postToMain([&] { order.push_back(4); });
        EXPECT_EQ(order, (std::vector<int>{1})) << "not inside the posting work";
    });
    // Joining fixes this post between those of 1 and 3; otherwise the threads would race.
    std::thread([&] { postToMain([&] { order.push_back(2); }); }).join();
    postToMain([&] { order.push_back(3); });
    ASSERT_TRUE(test::runEventLoopUntil([&] { return order.size() == 4; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

} // namespace
} // namespace tavrin
