#include "LinksLog.h"

namespace tavrin::urls {

const Logger& linksLog() {
    static const Logger logger("local.tavrin-vask", "Links");
    return logger;
}

} // namespace tavrin::urls
