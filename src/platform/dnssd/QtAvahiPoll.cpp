#include "platform/dnssd/QtAvahiPoll.h"

#include "platform/runtime/MainThread.h"

#include <QSocketNotifier>
#include <QTimer>
#include <avahi-common/timeval.h>
#include <poll.h>

namespace tavrin::dnssd {

namespace {

// Our AvahiWatch and AvahiTimeout; Avahi only ever holds pointers to them.
struct Watch {
    int fd = -1;
    AvahiWatchEvent happened{};
    AvahiWatchCallback callback = nullptr;
    void* userdata = nullptr;
    QSocketNotifier* reader = nullptr;
    QSocketNotifier* writer = nullptr;
};

struct Timeout {
    QTimer* timer = nullptr;
    AvahiTimeoutCallback callback = nullptr;
    void* userdata = nullptr;
};

Watch* watchOf(AvahiWatch* watch) {
    return reinterpret_cast<Watch*>(watch);
}
Timeout* timeoutOf(AvahiTimeout* timeout) {
    return reinterpret_cast<Timeout*>(timeout);
}

// Avahi may free a watch or timeout from inside its own callback, so the Qt object that is signalling
// is never deleted on the spot.
void retire(QObject* object) {
    object->disconnect();
    object->deleteLater();
}

void dispatch(Watch* watch) {
    // The notifier says only "readable" or "writable"; poll tells the whole story, errors and hang-ups too.
    pollfd descriptor{watch->fd, 0, 0};
    descriptor.events = static_cast<short>((watch->reader->isEnabled() ? POLLIN : 0) |
                                           (watch->writer->isEnabled() ? POLLOUT : 0));
    if (::poll(&descriptor, 1, 0) <= 0 || descriptor.revents == 0) {
        return;
    }
    watch->happened = static_cast<AvahiWatchEvent>(descriptor.revents);
    // May free the watch.
    watch->callback(reinterpret_cast<AvahiWatch*>(watch), watch->fd, watch->happened, watch->userdata);
}

void watchUpdate(AvahiWatch* avahiWatch, AvahiWatchEvent events) {
    auto* watch = watchOf(avahiWatch);
    watch->reader->setEnabled((events & AVAHI_WATCH_IN) != 0);
    watch->writer->setEnabled((events & AVAHI_WATCH_OUT) != 0);
}

AvahiWatch* watchNew(const AvahiPoll* api, int fd, AvahiWatchEvent events, AvahiWatchCallback callback,
                     void* userdata) {
    Q_ASSERT(onMainThread());
    auto* owner = static_cast<QObject*>(api->userdata);
    auto* watch = new Watch{fd, {}, callback, userdata, nullptr, nullptr};
    watch->reader = new QSocketNotifier(fd, QSocketNotifier::Read, owner);
    watch->writer = new QSocketNotifier(fd, QSocketNotifier::Write, owner);
    for (auto* notifier : {watch->reader, watch->writer}) {
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [watch] { dispatch(watch); });
    }
    watchUpdate(reinterpret_cast<AvahiWatch*>(watch), events);
    return reinterpret_cast<AvahiWatch*>(watch);
}

AvahiWatchEvent watchGetEvents(AvahiWatch* watch) {
    return watchOf(watch)->happened;
}

void watchFree(AvahiWatch* avahiWatch) {
    auto* watch = watchOf(avahiWatch);
    watch->reader->setEnabled(false);
    watch->writer->setEnabled(false);
    retire(watch->reader);
    retire(watch->writer);
    delete watch;
}

void timeoutUpdate(AvahiTimeout* avahiTimeout, const struct timeval* when) {
    auto* timeout = timeoutOf(avahiTimeout);
    if (when == nullptr) {
        timeout->timer->stop();
        return;
    }
    // `when` is absolute wall time; avahi_age is how long ago it was (negative while in the future).
    const AvahiUsec remaining = -avahi_age(when);
    timeout->timer->start(remaining <= 0 ? 0 : static_cast<int>((remaining + 999) / 1000));
}

AvahiTimeout* timeoutNew(const AvahiPoll* api, const struct timeval* when, AvahiTimeoutCallback callback,
                         void* userdata) {
    Q_ASSERT(onMainThread());
    auto* timeout = new Timeout{new QTimer(static_cast<QObject*>(api->userdata)), callback, userdata};
    timeout->timer->setSingleShot(true);
    QObject::connect(timeout->timer, &QTimer::timeout, timeout->timer, [timeout] {
        // May free the timeout.
        timeout->callback(reinterpret_cast<AvahiTimeout*>(timeout), timeout->userdata);
    });
    timeoutUpdate(reinterpret_cast<AvahiTimeout*>(timeout), when);
    return reinterpret_cast<AvahiTimeout*>(timeout);
}

void timeoutFree(AvahiTimeout* avahiTimeout) {
    auto* timeout = timeoutOf(avahiTimeout);
    timeout->timer->stop();
    retire(timeout->timer);
    delete timeout;
}

} // namespace

QtAvahiPoll::QtAvahiPoll()
    : api_{&owner_,   watchNew,   watchUpdate,   watchGetEvents,
           watchFree, timeoutNew, timeoutUpdate, timeoutFree} {}

} // namespace tavrin::dnssd
