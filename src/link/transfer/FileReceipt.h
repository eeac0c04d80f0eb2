#pragma once

#include "link/transfer/FileTransferError.h"
#include "platform/runtime/MainThread.h"

#include <coroutine>
#include <optional>
#include <variant>

namespace tavrin::link {

// The one answer a file send waits for: the receiver's confirmation time (or none), or the error that
// ended the send. Only the first completion counts. The waiter resumes on a later turn of the main
// thread, never inside the code that completed it, which is often disconnect().
class FileReceipt {
public:
    FileReceipt() = default;
    FileReceipt(const FileReceipt&) = delete;
    FileReceipt& operator=(const FileReceipt&) = delete;

    void succeed(std::optional<double> confirmation) { complete(confirmation); }
    void fail(FileTransferError error) { complete(error); }

    // co_await receipt.wait(): the confirmation, or FileTransferFailure.
    class Awaiter {
    public:
        explicit Awaiter(FileReceipt& receipt) : receipt_(receipt) {}
        bool await_ready() const { return receipt_.outcome_.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) { receipt_.waiter_ = waiter; }
        std::optional<double> await_resume() const {
            if (const auto* error = std::get_if<FileTransferError>(&*receipt_.outcome_)) {
                throw FileTransferFailure(*error);
            }
            return std::get<std::optional<double>>(*receipt_.outcome_);
        }

    private:
        FileReceipt& receipt_;
    };
    Awaiter wait() { return Awaiter(*this); }

private:
    using Outcome = std::variant<std::optional<double>, FileTransferError>;

    void complete(Outcome outcome) {
        if (outcome_) {
            return;
        }
        outcome_ = outcome;
        if (auto waiter = std::exchange(waiter_, nullptr)) {
            postToMain([waiter] { waiter.resume(); });
        }
    }

    std::optional<Outcome> outcome_;
    std::coroutine_handle<> waiter_;
};

} // namespace tavrin::link
