/*
 * Runs posted closures one at a time on a single thread. post() appends under the queue's mutex
 * and signals the worker, whose loop takes the front item and runs it unlocked.
 */
#include "SerialExecutor.h"

#include <pthread.h>

namespace tavrin {

SerialExecutor::SerialExecutor(std::string name) : name_(std::move(name)), queue_(std::make_shared<Queue>()) {
    // The lambda captures copies of the queue pointer and name, not `this`, so a detached worker
    // needs nothing from the destroyed executor.
    worker_ = std::thread([queue = queue_, name = name_] { runLoop(queue, name); });
}

SerialExecutor::~SerialExecutor() {
    const bool fromWorker = isCurrent();
    // Declared outside the lock so that dropped closures are destroyed after the mutex is
    // released; their destructors may run arbitrary code.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(queue_->mutex);
        queue_->stopping = true;
        if (fromWorker) {
            dropped.swap(queue_->work);
        }
    }
    queue_->wake.notify_one();
    if (fromWorker) {
        worker_.detach();
        return;
    }
    worker_.join();
}

void SerialExecutor::post(std::function<void()> work) {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->work.push_back(std::move(work));
    }
    queue_->wake.notify_one();
}

void SerialExecutor::waitForPosted() {
    if (isCurrent()) {
        return;
    }
    std::promise<void> reached;
    std::future<void> done = reached.get_future();
    // This marker joins the back of the queue, so everything posted earlier has finished when it
    // runs.
    post([&reached] { reached.set_value(); });
    done.wait();
}

void SerialExecutor::runLoop(const std::shared_ptr<Queue>& queue, const std::string& name) {
    // Thread names are limited to 15 characters.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(queue->mutex);
            queue->wake.wait(lock, [&queue] { return queue->stopping || !queue->work.empty(); });
            // Stopping ends the loop only once the queue is empty: with three items left, all
            // three still run.
            if (queue->work.empty()) {
                return;
            }
            work = std::move(queue->work.front());
            queue->work.pop_front();
        }
        // The mutex is free here, so work may itself call post().
        work();
    }
}

} // namespace tavrin
