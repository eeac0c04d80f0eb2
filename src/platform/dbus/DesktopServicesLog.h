#pragma once

#include "platform/runtime/Log.h"

namespace tavrin::dbus {

// The logger of the desktop's services on the session bus and the portal's requests.
const Logger& desktopServicesLog();

} // namespace tavrin::dbus
