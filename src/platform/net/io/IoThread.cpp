/*
 * Runs the Asio context on its own thread and ends it in order: abort the tracked objects, let the
 * handlers drain, join.
 */
#include "platform/net/io/IoThread.h"

#include <algorithm>
#include <asio/post.hpp>
#include <pthread.h>

namespace tavrin::net::io {

IoThread::IoThread()
    : thread_([this] {
          pthread_setname_np(pthread_self(), "tavrin-net");
          context_.run();
      }) {}

IoThread::~IoThread() {
    asio::post(context_, [this] {
        for (const auto& object : tracked_) {
            if (auto alive = object.lock()) {
                alive->abort();
            }
        }
        tracked_.clear();
    });
    // Without the work guard, run() returns once the abort above and the remaining handlers are
    // done.
    work_.reset();
    thread_.join();
}

void IoThread::track(std::weak_ptr<Abortable> object) {
    asio::post(context_, [this, object = std::move(object)] {
        // Pruning here keeps dead entries from piling up.
        std::erase_if(tracked_, [](const auto& entry) { return entry.expired(); });
        tracked_.push_back(object);
    });
}

} // namespace tavrin::net::io
