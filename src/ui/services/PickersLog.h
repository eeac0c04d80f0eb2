#pragma once

#include "platform/runtime/Log.h"

namespace tavrin::ui {

// The logger of the document and camera pickers.
const Logger& pickersLog();

} // namespace tavrin::ui
