#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <memory>
#include <thread>
#include <vector>

namespace tavrin::net::io {

// Something on the I/O thread that holds sockets or timers.
class Abortable {
public:
    // Closes everything at once, without a graceful close and without further events; on the I/O thread.
    virtual void abort() = 0;

    virtual ~Abortable() = default;
};

// The I/O thread and its Asio context. Before the context goes, every tracked object still alive is
// aborted and the handlers that hold it run to their end, so nothing outlives the context.
class IoThread {
public:
    IoThread();
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    asio::io_context& context() { return context_; }

    // From any thread.
    void track(std::weak_ptr<Abortable> object);

private:
    asio::io_context context_{1};
    asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(context_);
    std::vector<std::weak_ptr<Abortable>> tracked_; // I/O thread only
    std::thread thread_;
};

} // namespace tavrin::net::io
