/*
 * Defines the application's two logging categories, each under its own filter name.
 */
#include "AppLog.h"

namespace tavrin::app {

Q_LOGGING_CATEGORY(lcApp, "local.tavrin-vask.App")
Q_LOGGING_CATEGORY(lcNotifications, "Tavrin.Notifications")

} // namespace tavrin::app
