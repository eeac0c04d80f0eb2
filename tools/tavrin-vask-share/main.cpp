// tavrin-vask-share: sends 1 to 12 files, texts or links to the paired desktop over the sharing-only
// link, with the pairing the application left for it. It runs in the terminal: a file manager's
// "send to" entry starts it with the chosen files.

#include "ShareOptions.h"
#include "ShareReporter.h"
#include "HeadlessGui.h"
#include "ToolArguments.h"
#include "platform/pasteboard/MemoryPasteboard.h"
#include "platform/settings/AppContainer.h"
#include "session/LinkSession.h"
#include "session/SignalWatcher.h"
#include "share/ShareLink.h"
#include "share/ShareSession.h"

#include <QGuiApplication>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

using namespace tavrin;

namespace {

constexpr int kFailedExitCode = 1;
constexpr int kInterruptedExitCode = 130;

// How the share's one request was answered.
class ExitRequest final : public share::ShareRequest {
public:
    void complete() override { delivered = true; }
    void cancel() override {}
    bool delivered = false;
};

bool isDeadEnd(const share::ShareSession& session) {
    using PhaseKind = share::ShareSession::Phase::Kind;
    using RouteKind = share::ShareSession::Route::Kind;
    const auto phase = session.phase().kind;
    const auto route = session.route().kind;
    // Without a sheet there is no one to press Retry or Close: a share that cannot go on ends.
    return phase == PhaseKind::Failed || phase == PhaseKind::TransferFailed ||
           ((phase == PhaseKind::Preparing || phase == PhaseKind::Ready) &&
            (route == RouteKind::Unavailable || route == RouteKind::Unpaired));
}

int runShare(const sharetool::ShareOptions& options, session::SignalWatcher& watcher) {
    QTextStream out(stdout);
    pasteboard::MemoryPasteboard pasteboard;
    session::SessionOptions sessionOptions;
    sessionOptions.role = link::Role::Phone;
    sessionOptions.dataFolder = options.dataFolder;
    sessionOptions.sharingOnly = true;
    auto opened = session::LinkSession::open(sessionOptions, pasteboard);
    if (!opened.session) {
        QTextStream(stderr) << "tavrin-vask-share: " << opened.error << '\n';
        return opened.exitCode;
    }
    session::LinkSession& linkSession = *opened.session;
    share::TavrinShareLink shareLink(linkSession.link());
    accessibility::Announcer announcer;
    SerialExecutor worker("share-worker");
    ExitRequest request;
    const auto share = share::ShareSession::make({linkSession.scheduler(), shareLink, linkSession.photoAccess(),
                                                  announcer, worker, linkSession.container().tmp()},
                                                 options.items, request);

    bool interrupted = false;
    sharetool::ShareReporter reporter(out, ::isatty(STDOUT_FILENO) == 1);
    // What the sheet's buttons would do, on the next turn: a change may come from inside the session.
    const auto answer = [&] {
        if (share->isFinished()) {
            return;
        }
        if (share->phase().kind == share::ShareSession::Phase::Kind::Leaving) {
            share->finishLeaving();
        } else if (isDeadEnd(*share)) {
            share->cancel();
        }
    };
    QObject::connect(share.get(), &share::ShareSession::changed, share.get(), [&] {
        reporter.update(*share);
        QTimer::singleShot(0, share.get(), answer);
    });
    QObject::connect(share.get(), &share::ShareSession::settled, share.get(),
                     [] { QTimer::singleShot(0, [] { QCoreApplication::quit(); }); });
    QObject::connect(&watcher, &session::SignalWatcher::terminationRequested, share.get(), [&] {
        interrupted = !share->isFinished();
        share->cancel();
    });

    share->start();
    reporter.update(*share);
    if (!share->isSettled()) {
        QCoreApplication::exec();
    }
    if (request.delivered) {
        return 0;
    }
    return interrupted ? kInterruptedExitCode : kFailedExitCode;
}

} // namespace

int main(int argc, char** argv) {
    // Headless: pictures are drawn in memory, no window is shown.
    tools::prepareHeadlessGui();
    session::SignalWatcher::blockTerminationSignals();
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (tools::asksForHelp(arguments)) {
        QTextStream(stdout) << sharetool::shareUsage();
        return 0;
    }
    auto parsed = sharetool::parseShareOptions(arguments, AppContainer::standardRoot());
    if (const auto* error = std::get_if<QString>(&parsed)) {
        QTextStream err(stderr);
        return tools::wrongUse(err, QStringLiteral("tavrin-vask-share"), *error, sharetool::shareUsage());
    }
    session::SignalWatcher watcher;
    return runShare(std::get<sharetool::ShareOptions>(parsed), watcher);
}
