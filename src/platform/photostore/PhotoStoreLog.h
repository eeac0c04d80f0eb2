#pragma once

#include "platform/runtime/Log.h"

namespace tavrin::photostore {

// The logger of the photo library: its catalogs, its workers and its face.
const Logger& photoStoreLog();

} // namespace tavrin::photostore
