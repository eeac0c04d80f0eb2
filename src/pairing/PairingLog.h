#pragma once

#include "platform/runtime/Log.h"

namespace tavrin::pairing {

// The logger of phone-to-phone pairing.
const Logger& pairingLog();

} // namespace tavrin::pairing
