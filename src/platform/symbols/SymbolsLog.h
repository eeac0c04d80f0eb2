#pragma once

#include "platform/runtime/Log.h"

namespace tavrin::symbols {

// The logger of the system symbols and the images drawn from them.
const Logger& symbolsLog();

} // namespace tavrin::symbols
