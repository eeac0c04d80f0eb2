/*
 * Hands out one logger, built at the first call and shared by later ones.
 */
#include "FileLibraryLog.h"

namespace tavrin::files {

const Logger& fileLibraryLog() {
    static const Logger logger("local.tavrin-vask", "FileLibrary");
    return logger;
}

} // namespace tavrin::files
