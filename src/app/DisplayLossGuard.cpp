#include "DisplayLossGuard.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tavrin::app {

namespace {

// The standing guard: Qt calls a message handler as a plain function, which finds its guard here.
DisplayLossGuard* standing = nullptr;

// Qt's X11 platform, and Xlib's error handler it installs, begin their last warning so.
bool tellsDisplayLoss(QtMsgType type, const QString& message) {
    return type == QtWarningMsg && message.startsWith(QStringLiteral("The X11 connection broke"));
}

} // namespace

DisplayLossGuard::DisplayLossGuard(std::function<void()> save) : save_(std::move(save)) {
    Q_ASSERT(standing == nullptr);
    standing = this;
    previous_ = qInstallMessageHandler(&DisplayLossGuard::handle);
}

DisplayLossGuard::~DisplayLossGuard() {
    qInstallMessageHandler(previous_);
    standing = nullptr;
}

void DisplayLossGuard::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    DisplayLossGuard* guard = standing;
    if (guard && guard->previous_) {
        guard->previous_(type, context, message);
    }
    if (!guard || !tellsDisplayLoss(type, message)) {
        return;
    }
    // The GUI and the render thread may both see the display go; the first saves and ends the process,
    // and the other waits for that instead of going on into the libraries' exit.
    if (guard->ending_.exchange(true)) {
        for (;;) {
            ::pause();
        }
    }
    if (guard->save_) {
        guard->save_();
    }
    std::fputs("tavrin-vask: the display went away; the application ends\n", stderr);
    std::fflush(nullptr);
    std::_Exit(1);
}

} // namespace tavrin::app
