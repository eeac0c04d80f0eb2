#pragma once

#include <QLoggingCategory>

namespace tavrin::app {

// The application's log: what it opened and the link's state as its window shows it.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
// The push notifications' set-up and their answers.
Q_DECLARE_LOGGING_CATEGORY(lcNotifications)

} // namespace tavrin::app
