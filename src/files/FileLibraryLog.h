#pragma once

#include "platform/runtime/Log.h"

namespace tavrin::files {

// The file library's log ("local.tavrin-vask.FileLibrary").
const Logger& fileLibraryLog();

} // namespace tavrin::files
