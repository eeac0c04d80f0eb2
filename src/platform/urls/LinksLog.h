#pragma once

#include "platform/runtime/Log.h"

namespace tavrin::urls {

// The logger of links out: the web addresses, settings and files handed to other programs.
const Logger& linksLog();

} // namespace tavrin::urls
