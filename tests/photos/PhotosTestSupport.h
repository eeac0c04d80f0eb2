#pragma once

#include "photos/IdentifierBox.h"
#include "platform/photostore/PhotoStore.h"
#include "platform/runtime/Async.h"
#include "support/TestFolder.h"

#include <exception>
#include <gtest/gtest.h>
#include <optional>
#include <type_traits>
#include <variant>

namespace tavrin::photos::test {

// What a task ended with: its value or what it threw.
template <class T> struct Outcome {
    // A finished Task<> holds std::monostate.
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;

    template <class Error> std::optional<Error> errorAs() const {
        try {
            if (error) {
                std::rethrow_exception(error);
            }
        } catch (const Error& thrown) {
            return thrown;
        } catch (...) {
        }
        return std::nullopt;
    }

    // What was thrown, for failure messages.
    std::string message() const {
        const auto thrown = errorAs<std::exception>();
        return thrown ? thrown->what() : (error ? "unknown exception" : "none");
    }
};

template <class T> Task<> capture(Task<T> task, Outcome<T>& outcome, bool& done) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome.value.emplace();
        } else {
            outcome.value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    done = true;
}

// Runs the event loop until `task` ends.
template <class T> Outcome<T> finish(Task<T> task) {
    Outcome<T> outcome;
    bool done = false;
    auto runner = capture(std::move(task), outcome, done);
    EXPECT_TRUE(tavrin::test::runEventLoopUntil([&] { return done; })) << "task did not end";
    return outcome;
}

// Runs `start(done)` and the event loop until `done` is called; its value.
template <class T, class Start> T waitFor(Start start) {
    std::optional<T> result;
    start([&result](T value) { result = std::move(value); });
    EXPECT_TRUE(tavrin::test::runEventLoopUntil([&] { return result.has_value(); })) << "no answer";
    return result ? std::move(*result) : T{};
}

// A library in memory with the user's own store (to arrange it) and the application's.
struct Library {
    explicit Library(photostore::PhotoStore::Options options = {})
        : owner(photostore::PhotoStore::open(memory, {.client = photostore::Client::Owner})),
          app(photostore::PhotoStore::open(memory, std::move(options))) {}

    void setStatus(photostore::AccessLevel level, photostore::AuthorizationStatus status) {
        waitFor<std::optional<photostore::PhotoError>>(
            [&](auto done) { app->setAuthorizationStatus(level, status, std::move(done)); });
    }

    // Adds one asset made from `data` as the user would; the asset as the application's store sees it.
    photostore::AssetRef add(const QByteArray& data, photostore::ResourceCreationOptions options = {},
                             photostore::ResourceType type = photostore::ResourceType::Photo) {
        auto box = std::make_shared<IdentifierBox>();
        const auto error = waitFor<std::optional<photostore::PhotoError>>([&](auto done) {
            owner->performChanges(
                [=](photostore::ChangeRequest& request) {
                    box->set(request.createAssetFromData(type, data, options).placeholder().localIdentifier);
                },
                std::move(done));
        });
        EXPECT_FALSE(error);
        return asset(box->get().value_or(QString()));
    }

    // The asset as the application's store sees it, once that store has heard of the commit that made
    // it (a change by the owner reaches it a little later).
    photostore::AssetRef asset(const QString& identifier) {
        photostore::AssetRef found;
        tavrin::test::runEventLoopUntil([&] {
            auto result = waitFor<photostore::FetchResultRef>(
                [&](auto done) { app->fetchAssets(QStringList{identifier}, std::move(done)); });
            found = result && !result->isEmpty() ? (*result)[0] : nullptr;
            return found != nullptr;
        });
        return found;
    }

    photostore::MemoryLibrary memory;
    std::unique_ptr<photostore::PhotoStore> owner;
    std::unique_ptr<photostore::PhotoStore> app;
};

} // namespace tavrin::photos::test
