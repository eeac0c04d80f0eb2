/*
 * Builds one logger on first use, thread-safely, and shares it afterwards.
 */
#include "PhotoStoreLog.h"

namespace tavrin::photostore {

const Logger& photoStoreLog() {
    static const Logger logger("local.tavrin-vask", "PhotoStore");
    return logger;
}

} // namespace tavrin::photostore
