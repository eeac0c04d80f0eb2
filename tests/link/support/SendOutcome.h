#pragma once

#include "link/core/TavrinLink.h"

#include <optional>

namespace tavrin::link::test {

// How a send ended, filled in by runSend.
struct SendOutcome {
    bool finished = false;
    std::optional<double> confirmation;
    std::optional<FileTransferError> error;
    bool cancelled = false;
};

// Sends and records the outcome; keep the task until `outcome.finished`.
inline Task<> runSend(TavrinLink& link, FileSend request, CancellationToken token, SendOutcome& outcome) {
    try {
        auto sending = link.sendFile(std::move(request), std::move(token));
        outcome.confirmation = co_await std::move(sending);
    } catch (const FileTransferFailure& failure) {
        outcome.error = failure.error();
    } catch (const CancellationError&) {
        outcome.cancelled = true;
    }
    outcome.finished = true;
}

} // namespace tavrin::link::test
