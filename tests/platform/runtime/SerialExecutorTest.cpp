#include "platform/runtime/SerialExecutor.h"

#include <atomic>
#include <gtest/gtest.h>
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

} // namespace
} // namespace tavrin
