/*
 * Hands out one shared logger, built on the first call.
 */
#include "DesktopServicesLog.h"

namespace tavrin::dbus {

const Logger& desktopServicesLog() {
    static const Logger logger("local.tavrin-vask", "DesktopServices");
    return logger;
}

} // namespace tavrin::dbus
