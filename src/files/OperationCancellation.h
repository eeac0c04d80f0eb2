#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace tavrin::files {

// The cancellation of one library operation. The caller's task cancels it on the main thread while the
// operation runs on the library's executor, so unlike CancellationToken it may be used from any thread.
class OperationCancellation {
public:
    OperationCancellation() = default;
    OperationCancellation(const OperationCancellation&) = delete;
    OperationCancellation& operator=(const OperationCancellation&) = delete;

    // Marks the operation cancelled and runs the registered handlers once, on the calling thread. They
    // run under the lock, so a registration that goes away waits for its handler to finish; a handler
    // must therefore only signal (cancel a coordinator), never use this object.
    void cancel();
    bool isCancelled() const;
    // Throws CancellationError once cancelled.
    void check() const;

    // Keeps a handler registered while it lives. The handler runs at once if already cancelled.
    class Registration {
    public:
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration();

    private:
        friend class OperationCancellation;
        Registration(const OperationCancellation& owner, std::uint64_t id) : owner_(owner), id_(id) {}
        const OperationCancellation& owner_;
        std::uint64_t id_;
    };

    [[nodiscard]] Registration onCancel(std::function<void()> handler) const;

private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    mutable std::uint64_t nextId_ = 1;
    mutable std::map<std::uint64_t, std::function<void()>> handlers_;
};

} // namespace tavrin::files
