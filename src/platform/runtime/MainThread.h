#pragma once

#include <functional>

namespace tavrin {

// True on the thread that runs the Qt event loop (the thread that created QCoreApplication).
bool onMainThread();

// Queues `work` on the main thread's event loop. Never runs it synchronously, even when called on the
// main thread, so a callback never re-enters the code that caused it. Safe to call from any thread.
// Work queued after the application object is gone is dropped.
void postToMain(std::function<void()> work);

} // namespace tavrin
