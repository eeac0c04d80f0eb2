#pragma once

#include <QtGlobal>
#include <atomic>
#include <functional>

namespace tavrin::app {

// The end of the application when its display goes away (the X server ends). Qt's X11 platform then
// warns "The X11 connection broke" and calls exit(1) from inside the event loop: the libraries' static
// objects are destroyed while the application's threads still run and its objects still stand, which
// printed "Timers cannot be stopped from another thread" and could crash. The scene graph's render
// thread may meet the broken connection first, in Xlib, which then warns the same way and calls exit(1)
// from that thread. While a guard stands, that warning is the application's last word, on whichever
// thread it comes: the guard writes what is kept only in memory (`save`), says why the application
// ends and ends the process with 1 at once, destroying nothing. What was on disk already stays as it
// was: the stores write by replacing whole files or through their own journals. One guard at a time,
// made and destroyed on the main thread.
class DisplayLossGuard {
public:
    explicit DisplayLossGuard(std::function<void()> save);
    ~DisplayLossGuard();
    DisplayLossGuard(const DisplayLossGuard&) = delete;
    DisplayLossGuard& operator=(const DisplayLossGuard&) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    std::function<void()> save_;
    QtMessageHandler previous_ = nullptr;
    // Set by the first thread that meets the display's loss.
    std::atomic<bool> ending_{false};
};

} // namespace tavrin::app
