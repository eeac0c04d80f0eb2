/*
 * Delivers SIGINT and SIGTERM as a Qt signal from the event loop. Both are blocked so that they
 * stay pending instead of ending the process, a signalfd makes them readable, and a socket
 * notifier on it leads to terminationRequested().
 */
#include "SignalWatcher.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace tavrin::session {

namespace {

sigset_t terminationSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

} // namespace

void SignalWatcher::blockTerminationSignals() {
    const sigset_t signals = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

SignalWatcher::SignalWatcher(QObject* parent) : QObject(parent) {
    const sigset_t signals = terminationSignals();
    // Blocked in this thread before any other starts, so every thread inherits the mask.
    blockTerminationSignals();
    descriptor_ = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (descriptor_ < 0) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        signalfd_siginfo info{};
        // Reads until the non-blocking descriptor is empty, so SIGINT and SIGTERM pending together
        // give one terminationRequested().
        while (::read(descriptor_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        Q_EMIT terminationRequested();
    });
}

SignalWatcher::~SignalWatcher() {
    // The notifier goes before the descriptor is closed, so it never watches a closed one.
    notifier_.reset();
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

} // namespace tavrin::session
