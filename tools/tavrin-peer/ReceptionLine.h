#pragma once

#include "link/transfer/FileReception.h"

#include <QString>

namespace tavrin::peer {

// The line the peer prints for an event of a reception; `prefix` names the link it came on ("" for the
// peer's own, "share " for the desktop's share receiver).
QString receptionLine(const link::FileReception& event, const QString& prefix = {});

} // namespace tavrin::peer
