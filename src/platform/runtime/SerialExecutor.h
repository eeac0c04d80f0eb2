#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tavrin {

// An actor's executor: one worker thread that runs posted work strictly in order. State that only
// posted work touches needs no lock. Destruction runs the work already posted, then joins the worker;
// destroyed from its own worker (its owner released by the work that runs), it cannot wait for itself, so
// it drops what is still posted and the worker ends after the current work.
class SerialExecutor {
public:
    explicit SerialExecutor(std::string name);
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;
    ~SerialExecutor();

    void post(std::function<void()> work);
    // Returns once the work posted before the call has run; at once from its own worker, which cannot
    // wait for itself.
    void waitForPosted();

    // True when called from this executor's worker.
    bool isCurrent() const { return std::this_thread::get_id() == worker_.get_id(); }

    const std::string& name() const { return name_; }

private:
    // Shared with the worker, which may outlive the executor by the work it is running.
    struct Queue {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> work;
        bool stopping = false;
    };

    static void runLoop(const std::shared_ptr<Queue>& queue, const std::string& name);

    std::string name_;
    std::shared_ptr<Queue> queue_;
    std::thread worker_;
};

} // namespace tavrin
