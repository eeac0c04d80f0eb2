/*
 * Plays a share's link in memory: the owner's calls set the status and the destination name, and
 * notify() hands both to the one observer. Sending only records the request, reports part of the
 * file's size as progress and waits on the scheduler.
 */
#include "ScriptedShareLink.h"

#include "link/transfer/FileTransferError.h"

#include <QFileInfo>
#include <cmath>

namespace tavrin::share {

void ScriptedShareLink::setActive(bool value) {
    active = value;
    ++activations;
    if (!value) {
        status_ = paired ? link::Status::Disconnected : link::Status::Unpaired;
        name_.reset();
    } else if (!paired) {
        status_ = link::Status::Unpaired;
    }
    notify();
}

Task<std::optional<double>> ScriptedShareLink::sendFile(link::FileSend request, CancellationToken token) {
    sent.push_back({request.name, request.final, request.allowEmpty});
    // With a fraction of 0.5, a file of 1001 bytes reports 500; a missing file has size 0 and
    // reports nothing.
    const auto handedOver = static_cast<std::int64_t>(std::floor(QFileInfo(request.path).size() * handedOverFraction));
    if (handedOver > 0) {
        request.onChunkProcessed(handedOver);
    }
    co_await sleepFor(scheduler_, confirmDelay, token);
    // Checked after the wait, so a drop during the delay fails a file whose bytes were already
    // reported.
    if (status_ != link::Status::Connected) {
        throw link::FileTransferFailure(link::FileTransferError::Disconnected);
    }
    co_return std::nullopt;
}

void ScriptedShareLink::observe(std::function<void(link::Status, std::optional<QString>)> observer) {
    observer_ = std::move(observer);
}

void ScriptedShareLink::connectDesk(const QString& name) {
    status_ = link::Status::Connected;
    name_ = name;
    notify();
}

void ScriptedShareLink::dropDesk() {
    status_ = link::Status::Disconnected;
    name_.reset();
    notify();
}

void ScriptedShareLink::notify() {
    if (observer_) {
        observer_(status_, name_);
    }
}

} // namespace tavrin::share
