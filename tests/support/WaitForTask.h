#pragma once

#include "platform/runtime/Async.h"
#include "support/TestFolder.h"

#include <exception>
#include <gtest/gtest.h>
#include <optional>

namespace tavrin::test {

// Runs the event loop until the task is done; returns its value or rethrows its failure.
template <class T> T wait(Task<T> task) {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto body = [&]() -> Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = body();
    EXPECT_TRUE(runEventLoopUntil([&] { return done; })) << "the task did not end";
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*result);
}

} // namespace tavrin::test
