#pragma once

#include "files/FileCoordinator.h"
#include "files/OperationCancellation.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace tavrin::files {

// One coordinated read of a file, cancellable from another thread through the operation's
// cancellation. Every cancellation ends it with CancellationError, whether noticed before, inside or
// after the coordination or reported by the coordinator; the coordinator's other failures and the
// reader's own are thrown unchanged; a coordination that never ran the reader gives SourceUnavailable.
class TavrinCoordinatedRead {
public:
    explicit TavrinCoordinatedRead(std::unique_ptr<FileCoordinator> coordinator)
        : coordinator_(std::move(coordinator)) {}

    // Runs `reader(path to read)` inside the coordination, on the calling thread, and returns its result.
    template <class Reader>
    auto read(const QString& path, ReadingOptions options, const OperationCancellation& cancellation,
              Reader&& reader) -> std::invoke_result_t<Reader&, const QString&> {
        using Result = std::invoke_result_t<Reader&, const QString&>;
        using Stored = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
        std::optional<Stored> result;
        std::exception_ptr error;
        coordinate(path, options, cancellation, [&](const QString& handed) {
            try {
                if constexpr (std::is_void_v<Result>) {
                    reader(handed);
                    result.emplace();
                } else {
                    result.emplace(reader(handed));
                }
            } catch (...) {
                error = std::current_exception();
            }
        });
        if (error) {
            std::rethrow_exception(error);
        }
        if (!result) {
            throw FileFailure(TavrinFileLibraryError::SourceUnavailable);
        }
        if constexpr (!std::is_void_v<Result>) {
            return std::move(*result);
        }
    }

private:
    // Runs the coordination with the cancellation rules; `body` runs only when not cancelled.
    void coordinate(const QString& path, ReadingOptions options, const OperationCancellation& cancellation,
                    const std::function<void(const QString&)>& body);

    std::unique_ptr<FileCoordinator> coordinator_;
};

} // namespace tavrin::files
