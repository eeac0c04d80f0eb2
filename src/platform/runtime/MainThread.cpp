#include "MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <deque>
#include <mutex>

namespace tavrin {

namespace {

// Work waiting for the main thread, in the order it was queued from every thread. One queued call of
// the event loop at a time runs what waits, so a burst of work costs the loop one wake-up, not one each,
// and a chain of work that queues its next step does not wait for a turn of the loop per step.
// Like the event loop's own queue, there is one per process.
class MainQueue {
public:
    static constexpr int kRoundsPerTurn = 16;

    void push(QCoreApplication& app, std::function<void()> work) {
        std::deque<std::function<void()>> ofAnEarlierApplication;
        bool watch = false;
        {
            const std::lock_guard lock(mutex_);
            if (application_ != &app) {
                ofAnEarlierApplication.swap(waiting_);
                application_ = &app;
                runQueued_ = false;
                watch = true;
            }
            waiting_.push_back(std::move(work));
            if (runQueued_) {
                return;
            }
            runQueued_ = true;
        }
        if (watch) {
            // Work still waiting when the application goes is dropped with it.
            QObject::connect(&app, &QObject::destroyed, [this] { forget(); });
        }
        QMetaObject::invokeMethod(&app, [this] { runWaiting(); }, Qt::QueuedConnection);
    }

private:
    // Runs what waits, then what that queued, and so on (which never re-enters the code that queued it:
    // that call has returned), for a few rounds; what is left then waits for the loop's next turn, so
    // work that keeps queueing work cannot starve the loop's other events.
    void runWaiting() {
        for (int round = 0; round < kRoundsPerTurn; ++round) {
            std::deque<std::function<void()>> taken;
            {
                const std::lock_guard lock(mutex_);
                if (waiting_.empty()) {
                    runQueued_ = false;
                    return;
                }
                taken.swap(waiting_);
            }
            for (auto& work : taken) {
                work();
            }
        }
        QCoreApplication* app = nullptr;
        {
            const std::lock_guard lock(mutex_);
            if (waiting_.empty() || application_ == nullptr) {
                runQueued_ = false;
                return;
            }
            app = application_;
        }
        QMetaObject::invokeMethod(app, [this] { runWaiting(); }, Qt::QueuedConnection);
    }

    void forget() {
        std::deque<std::function<void()>> dropped;
        const std::lock_guard lock(mutex_);
        dropped.swap(waiting_);
        application_ = nullptr;
        runQueued_ = false;
    }

    std::mutex mutex_;
    std::deque<std::function<void()>> waiting_;
    QCoreApplication* application_ = nullptr;
    bool runQueued_ = false;
};

MainQueue& mainQueue() {
    static MainQueue queue;
    return queue;
}

} // namespace

bool onMainThread() {
    const auto* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void postToMain(std::function<void()> work) {
    auto* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    mainQueue().push(*app, std::move(work));
}

} // namespace tavrin
