#pragma once

#include "files/TavrinFileLibraryError.h"
#include "platform/runtime/Async.h"

#include <QString>
#include <exception>
#include <optional>

namespace tavrin::filestab {

// How an awaited library call ended: its value, the text of its failure, or a cancellation.
template <class T> struct TaskOutcome {
    std::optional<T> value;
    std::optional<QString> failure;
    // The library's own error, when the failure was one.
    std::optional<files::TavrinFileLibraryError> libraryError;
    bool cancelled = false;
};

template <class T> Task<TaskOutcome<T>> outcomeOf(Task<T> task) {
    TaskOutcome<T> outcome;
    try {
        outcome.value.emplace(co_await std::move(task));
    } catch (const CancellationError&) {
        outcome.cancelled = true;
    } catch (const files::FileFailure& failure) {
        outcome.failure = failure.description();
        outcome.libraryError = failure.libraryError();
    } catch (const std::exception& error) {
        outcome.failure = QString::fromUtf8(error.what());
    }
    co_return outcome;
}

} // namespace tavrin::filestab
