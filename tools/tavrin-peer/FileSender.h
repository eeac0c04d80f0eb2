#pragma once

#include "PeerOutput.h"
#include "link/core/TavrinLink.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Lifetime.h"

#include <QStringList>
#include <optional>

namespace tavrin::peer {

// Sends files over a link one after another as one batch, showing each file's progress and reporting
// every file's outcome as a line: sent (with the time the peer took to confirm it), failed, or not sent
// and why. Files that cannot be sent at all are left out before the batch starts, so the peer never
// waits for a file that will not come.
class FileSender {
public:
    FileSender(link::TavrinLink& link, PeerOutput& output, const Clock& clock)
        : link_(link), output_(output), clock_(clock) {}

    // Ignored, with a line saying so, while an earlier batch is still being sent.
    void send(const QStringList& paths);

private:
    Task<> sendBatch(QStringList paths);

    link::TavrinLink& link_;
    PeerOutput& output_;
    const Clock& clock_;
    bool sending_ = false;
    Lifetime lifetime_;
};

// Why the file at `path` cannot be read, or nothing when it can (an empty file can).
std::optional<QString> unreadableReason(const QString& path);

} // namespace tavrin::peer
