// tavrin-vask-share: sends 1 to 12 files, texts or links to the paired desktop over the sharing-only
// link, with the pairing the application left for it. On a display it shows the share's sheet; a file
// manager's "send to" entry starts it with the chosen files. With --headless, or without a display, it
// runs in the terminal.

#include "HeadlessGui.h"
#include "ShareOptions.h"
#include "ShareReporter.h"
#include "ShareSheetWindow.h"
#include "ToolArguments.h"
#include "app/models/Theme.h"
#include "platform/keychain/Keychain.h"
#include "platform/pasteboard/MemoryPasteboard.h"
#include "platform/settings/AppContainer.h"
#include "session/LinkSession.h"
#include "session/SignalWatcher.h"
#include "share/ShareLink.h"
#include "share/ShareSession.h"
#include "ui/GrayscaleText.h"

#include <QGuiApplication>
#include <QTextStream>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>
#include <cstdio>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(tavrin_sharePlugin)
Q_IMPORT_QML_PLUGIN(tavrin_uiPlugin)
Q_IMPORT_QML_PLUGIN(tavrin_previewPlugin)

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
    return phase == PhaseKind::Failed || phase == PhaseKind::TransferFailed ||
           ((phase == PhaseKind::Preparing || phase == PhaseKind::Ready) &&
            (route == RouteKind::Unavailable || route == RouteKind::Unpaired));
}

bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The appearance the application chose for its share sheet; none follows the desktop's.
std::optional<ui::Environment::ColorScheme> sheetColorScheme(session::LinkSession& linkSession) {
    const app::SharedTheme theme(linkSession.keychain(), sharedAccessGroup(linkSession.bundle()));
    switch (theme.preference()) {
    case app::Theme::Light:
        return ui::Environment::ColorScheme::Light;
    case app::Theme::Dark:
        return ui::Environment::ColorScheme::Dark;
    case app::Theme::Auto:
        break;
    }
    return std::nullopt;
}

int runShare(const sharetool::ShareOptions& options, bool withSheet, session::SignalWatcher& watcher) {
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
    // Without a sheet there is no one to press Retry or Close, and no leaving to watch: what the
    // sheet's buttons would do happens on the next turn (a change may come from inside the session).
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
        if (!withSheet) {
            QTimer::singleShot(0, share.get(), answer);
        }
    });
    QObject::connect(share.get(), &share::ShareSession::settled, share.get(),
                     [] { QTimer::singleShot(0, [] { QCoreApplication::quit(); }); });
    QObject::connect(&watcher, &session::SignalWatcher::terminationRequested, share.get(), [&] {
        interrupted = !share->isFinished();
        share->cancel();
    });

    std::unique_ptr<sharetool::ShareSheetWindow> window;
    if (withSheet) {
        window = std::make_unique<sharetool::ShareSheetWindow>(share, linkSession.scheduler(),
                                                               sheetColorScheme(linkSession));
        const QString problem = window->show();
        if (!problem.isEmpty()) {
            QTextStream(stderr) << "tavrin-vask-share: the sheet could not be shown: " << problem << '\n';
            return kFailedExitCode;
        }
    }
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
    // The command line is read before the application object exists: whether a window is wanted
    // decides the platform. Help and wrong uses need none.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const auto parsed = sharetool::parseShareOptions(arguments, AppContainer::standardRoot());
    const auto* options = std::get_if<sharetool::ShareOptions>(&parsed);
    const bool withSheet = options && !options->headless && !tools::asksForHelp(arguments) && hasDisplay();
    if (!withSheet) {
        // Headless: pictures are drawn in memory, no window is shown.
        tools::prepareHeadlessGui();
    }
    session::SignalWatcher::blockTerminationSignals();
    QGuiApplication app(argc, argv);
    // The share ends when it settles, not when its window closes.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (withSheet) {
        ui::useGrayscaleText();
    }
    if (tools::asksForHelp(arguments)) {
        QTextStream(stdout) << sharetool::shareUsage();
        return 0;
    }
    if (const auto* error = std::get_if<QString>(&parsed)) {
        QTextStream err(stderr);
        return tools::wrongUse(err, QStringLiteral("tavrin-vask-share"), *error, sharetool::shareUsage());
    }
    session::SignalWatcher watcher;
    if (const auto problem = sharetool::itemCountProblem(*options)) {
        QTextStream err(stderr);
        const int code = tools::wrongUse(err, QStringLiteral("tavrin-vask-share"), *problem, sharetool::shareUsage());
        // Too many files from a file manager's "send to" have no terminal to say it in: the sheet says it
        // until it is closed (the share itself refuses the count). The status stays that of a wrong use.
        if (withSheet && !options->items.empty()) {
            runShare(*options, withSheet, watcher);
        }
        return code;
    }
    return runShare(*options, withSheet, watcher);
}
