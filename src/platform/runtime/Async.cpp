/*
 * Logs a detached task's failure through one logger built on first use.
 */
#include "Async.h"

#include "Log.h"

namespace tavrin::detail {

void reportDetachedFailure(const char* what) {
    static const Logger log("local.tavrin-vask", "Tasks");
    log.error("A detached task failed: {}", what);
}

} // namespace tavrin::detail
