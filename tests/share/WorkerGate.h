#pragma once

#include "platform/runtime/SerialExecutor.h"

#include <condition_variable>
#include <mutex>

namespace tavrin::share::test {

// Holds a worker until opened (or destroyed), so that work posted after it waits for the test.
class WorkerGate {
public:
    explicit WorkerGate(SerialExecutor& worker) {
        worker.post([this] {
            std::unique_lock lock(mutex_);
            opened_.wait(lock, [this] { return open_; });
        });
    }
    ~WorkerGate() { open(); }
    WorkerGate(const WorkerGate&) = delete;
    WorkerGate& operator=(const WorkerGate&) = delete;

    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

} // namespace tavrin::share::test
