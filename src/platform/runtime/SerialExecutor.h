#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tavrin {

// An actor's executor: one worker thread that runs posted work strictly in order. State that only
// posted work touches needs no lock. Destruction runs the work already posted, then joins the worker.
class SerialExecutor {
public:
    explicit SerialExecutor(std::string name);
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;
    ~SerialExecutor();

    void post(std::function<void()> work);

    // True when called from this executor's worker.
    bool isCurrent() const { return std::this_thread::get_id() == worker_.get_id(); }

    const std::string& name() const { return name_; }

private:
    void runLoop();

    std::string name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace tavrin
