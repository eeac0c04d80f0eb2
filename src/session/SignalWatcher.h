#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace tavrin::session {

// Turns SIGINT and SIGTERM into a Qt signal on the main thread (through a signalfd), so the program
// can shut down cleanly from its event loop.
class SignalWatcher final : public QObject {
    Q_OBJECT
public:
    // Blocks SIGINT and SIGTERM in the calling thread, and so in every thread it starts later. Call it
    // first in main when threads may start before the watcher exists (a GUI application's do).
    static void blockTerminationSignals();

    explicit SignalWatcher(QObject* parent = nullptr);
    ~SignalWatcher() override;

Q_SIGNALS:
    void terminationRequested();

private:
    int descriptor_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace tavrin::session
