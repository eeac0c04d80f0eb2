/*
 * Puts an unusable bus address in the environment when it names none and the runtime folder holds
 * no `bus` entry.
 */
#include "SessionBusAddress.h"

#include <QFileInfo>
#include <QString>
#include <QtGlobal>

namespace tavrin::dbus {

void leaveAMissingSessionBusMissing() {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        !QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus"))) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }
}

} // namespace tavrin::dbus
