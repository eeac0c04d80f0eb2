#pragma once

#include <QObject>
#include <avahi-common/watch.h>

namespace tavrin::dnssd {

// Avahi's event loop interface over the Qt main event loop, so that every Avahi callback runs on the main
// thread from the event loop (socket notifiers for the D-Bus connection, single-shot timers for timeouts).
// Must outlive every Avahi client that uses it.
class QtAvahiPoll {
public:
    QtAvahiPoll();
    QtAvahiPoll(const QtAvahiPoll&) = delete;
    QtAvahiPoll& operator=(const QtAvahiPoll&) = delete;

    const AvahiPoll* api() const { return &api_; }

private:
    AvahiPoll api_;
    // Parent of the notifiers and timers, so that any still pending deletion goes with the poll.
    QObject owner_;
};

} // namespace tavrin::dnssd
