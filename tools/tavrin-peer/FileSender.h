#pragma once

#include "link/TavrinLink.h"
#include "platform/runtime/Lifetime.h"

#include <QStringList>
#include <functional>

namespace tavrin::peer {

// Sends files over a link one after another as one batch, reporting each outcome as a line.
class FileSender {
public:
    using Say = std::function<void(const QString&)>;

    FileSender(link::TavrinLink& link, Say say) : link_(link), say_(std::move(say)) {}

    // Ignored, with a line saying so, while an earlier batch is still being sent.
    void send(const QStringList& paths);

private:
    Task<> sendBatch(QStringList paths);

    link::TavrinLink& link_;
    Say say_;
    bool sending_ = false;
    Lifetime lifetime_;
};

// The paths of a "send PATH..." line (separated by spaces), or nothing for another line.
std::optional<QStringList> sendCommandPaths(const QString& line);

} // namespace tavrin::peer
