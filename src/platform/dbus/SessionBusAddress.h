#pragma once

namespace tavrin::dbus {

// Without a session bus the desktop's services are simply missing. With no address in the environment
// and no bus in the user's runtime folder, D-Bus would launch one for the display as Qt's platform
// starts, which can leave every later use of the bus, and so the start, waiting for ever; the address
// is then set to one that fails at once. Call before the application object is made.
void leaveAMissingSessionBusMissing();

} // namespace tavrin::dbus
