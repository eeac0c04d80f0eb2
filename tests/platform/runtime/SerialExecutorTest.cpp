#include "platform/runtime/SerialExecutor.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace tavrin {
namespace {

TEST(SerialExecutor, RunsWorkInOrderOnOneThreadAndDrainsOnDestruction) {
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    {
        SerialExecutor executor("ordered");
        for (int i = 0; i < 100; ++i) {
            executor.post([&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        }
    }
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    }
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    EXPECT_EQ(std::count(threads.begin(), threads.end(), threads.front()), 100);
}

TEST(SerialExecutor, PostsFromManyThreadsAllRun) {
    std::atomic<int> count = 0;
    {
        SerialExecutor executor("many");
        std::vector<std::thread> posters;
        for (int t = 0; t < 4; ++t) {
            posters.emplace_back([&] {
                for (int i = 0; i < 250; ++i) {
                    executor.post([&] { ++count; });
                }
            });
        }
        for (auto& poster : posters) {
            poster.join();
        }
    }
    EXPECT_EQ(count.load(), 1000);
}

// Waiting for the posted work, as an owner does that cannot destroy an actor others still hold: the work
// posted before has run when it returns; asked from the worker itself, it returns at once.
TEST(SerialExecutor, WaitForPostedReturnsOnceEarlierWorkRanAndAtOnceOnItsWorker) {
    SerialExecutor executor("waited");
    std::atomic<int> ran = 0;
    for (int i = 0; i < 3; ++i) {
        executor.post([&ran] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++ran;
        });
    }
    executor.waitForPosted();
    EXPECT_EQ(ran.load(), 3);

    std::promise<void> returned;
    auto fromWorker = returned.get_future();
    executor.post([&executor, &returned] {
        executor.waitForPosted();
        returned.set_value();
    });
    EXPECT_EQ(fromWorker.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// An actor whose last owner lets go of it in its own work (work that held it to hand it elsewhere, as at
// the end of a process where nothing takes it any more) ends without waiting for itself; what was posted
// after that work is dropped with its owner.
TEST(SerialExecutor, DestroyedByItsOwnWorkItEndsAndDropsTheRest) {
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::promise<bool> destroyed;
    auto laterDropped = destroyed.get_future();
    auto later = std::make_shared<int>(0);
    std::weak_ptr<int> watched = later;

    auto* executor = new SerialExecutor("self");
    executor->post([opened] { opened.wait(); });
    executor->post([executor, watched, &destroyed] {
        delete executor;
        destroyed.set_value(watched.expired());
    });
    executor->post([later = std::move(later)] { ++*later; });
    gate.set_value();
    ASSERT_EQ(laterDropped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(laterDropped.get());
}

} // namespace
} // namespace tavrin
