// tavrin-peer: runs one link of either role, headless, with its own data folder. It is the desktop side
// of the link for trying the application, and the peer of the end-to-end tests.

#include "CommandReader.h"
#include "CubeHandOver.h"
#include "DragStreamer.h"
#include "FileSender.h"
#include "ClosedListeners.h"
#include "NearbyPairing.h"
#include "PeerClipboard.h"
#include "PeerCommand.h"
#include "PeerOptions.h"
#include "PeerOutput.h"
#include "ReceptionLine.h"
#include "ToolArguments.h"
#include "link/core/TavrinLink.h"
#include "link/pairing/PairingKey.h"
#include "platform/dnssd/Backend.h"
#include "platform/pasteboard/MemoryPasteboard.h"
#include "platform/photostore/ImageDecoder.h"
#include "platform/photostore/PhotoStore.h"
#include "platform/settings/AppContainer.h"
#include "session/CodeFile.h"
#include "session/DataFolderLock.h"
#include "session/LinkReport.h"
#include "session/LinkSession.h"
#include "session/SignalWatcher.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace tavrin;

namespace {

// The code given on the command line or read from its file; fails with a line for standard error.
struct CodeSource {
    std::optional<QString> code;
    QString problem;
};

CodeSource readCode(const peer::PeerOptions& options) {
    if (options.code) {
        return {options.code->trimmed(), {}};
    }
    if (!options.codeSource) {
        return {};
    }
    const auto read = session::readCodeFile(*options.codeSource);
    return {read.code, read.problem};
}

// How a run ended: its exit code, and whether the link ran (and so has stopped).
struct PeerExit {
    int code;
    bool linkRan;
};

// Runs the link until a signal or the --run-for time.
PeerExit runPeer(const peer::PeerOptions& options, session::SignalWatcher& watcher, peer::PeerOutput& output) {
    const auto say = [&output](const QString& line) { output.say(line); };
    const auto source = readCode(options);
    if (!source.code && !source.problem.isEmpty()) {
        QTextStream(stderr) << "tavrin-peer: " << source.problem << '\n';
        return {2, false};
    }
    // One program per data folder, as the application: two on one folder would share its keychain and
    // its received files.
    QString folderProblem;
    if (!AppContainer::open(options.dataFolder, &folderProblem)) {
        QTextStream(stderr) << "tavrin-peer: cannot use the data folder " << options.dataFolder << ": " << folderProblem
                            << '\n';
        return {1, false};
    }
    session::DataFolderLock folderLock(options.dataFolder);
    switch (folderLock.tryHold()) {
    case session::DataFolderLock::Result::Held:
        break;
    case session::DataFolderLock::Result::Taken:
        QTextStream(stderr) << "tavrin-peer: another tavrin-peer or tavrin-vask runs on the data folder "
                            << options.dataFolder << "; give this one a folder of its own with --data\n";
        return {1, false};
    case session::DataFolderLock::Result::Failed:
        QTextStream(stderr) << "tavrin-peer: cannot lock the data folder " << options.dataFolder << '\n';
        return {1, false};
    }
    pasteboard::MemoryPasteboard pasteboard;
    session::SessionOptions sessionOptions{options.role,       options.phonePeer, options.dataFolder,
                                           options.deviceName, source.code,       options.listen};
    // A headless phone has no prompt of its own: running it is its user's consent, so a request for
    // Photos access is granted. Denied or restricted access is set with tavrin-photos.
    sessionOptions.askForPhotoAccess = [](photostore::AccessLevel,
                                          std::function<void(photostore::AuthorizationStatus)> answer) {
        answer(photostore::AuthorizationStatus::Authorized);
    };
    auto opened = session::LinkSession::open(sessionOptions, pasteboard);
    if (!opened.session) {
        QTextStream(stderr) << "tavrin-peer: " << opened.error << '\n';
        return {opened.exitCode, false};
    }
    opened.session->onLibraryProblem([](const QString& problem) {
        QTextStream(stderr) << "tavrin-peer: " << problem << '\n';
        QCoreApplication::exit(1);
    });
    if (opened.storedPairing) {
        say(QStringLiteral("pairing stored: %1").arg(*opened.storedPairing));
        if (options.phonePeer) {
            say(options.listen ? QStringLiteral("phone peer: this phone listens")
                               : QStringLiteral("phone peer: this phone dials (the other runs with --listen)"));
        }
    }
    link::TavrinLink& link = opened.session->link();
    Scheduler& scheduler = opened.session->scheduler();
    const Clock& clock = opened.session->clock();

    QObject::connect(&link, &link::TavrinLink::statusChanged, &link, [&] {
        say(QStringLiteral("status: %1").arg(link::statusName(link.status())));
        if (link.status() == link::Status::Connected) {
            say(QStringLiteral("protocol: %1")
                    .arg(link.connectionProtocol().value_or(QStringLiteral("(none)"))));
            if (link.pairedKey()) {
                say(QStringLiteral("paired: %1").arg(link.pairedKey()->serviceName()));
            }
        }
    });
    QObject::connect(&link, &link::TavrinLink::peerDisplayNameChanged, &link, [&] {
        say(QStringLiteral("peer: %1").arg(link.peerDisplayName().value_or(QStringLiteral("(none)"))));
    });
    // What keeps the link from connecting, and its issue.
    const session::LinkReport report(link, opened.session->problems(), say);
    QObject::connect(&link, &link::TavrinLink::pairingCompleted, &link,
                     [&] { say(QStringLiteral("pairing completed")); });
    QObject::connect(&link, &link::TavrinLink::pairingForgotten, &link, [&](const QString& service) {
        say(QStringLiteral("pairing forgotten: %1").arg(service));
    });

    QObject::connect(&link, &link::TavrinLink::receptionEvent, &link,
                     [&](const link::FileReception& event) { say(peer::receptionLine(event)); });
    if (link::TavrinLink* shares = link.shareReceiver()) {
        QObject::connect(shares, &link::TavrinLink::receptionEvent, &link, [&](const link::FileReception& event) {
            say(peer::receptionLine(event, QStringLiteral("share ")));
        });
    }
    QObject::connect(&link, &link::TavrinLink::photoFallback, &link, [&](const QString& name, bool permissionDenied) {
        say(QStringLiteral("kept in Documents instead of the photo library: %1 (%2)")
                .arg(name, permissionDenied ? QStringLiteral("adding photos is not allowed")
                                            : QStringLiteral("the photo library refused it")));
    });
    peer::FileSender sender(link, output, clock);
    peer::CubeHandOver handOver(link, say);
    peer::PeerClipboard clipboard(link, pasteboard, say);
    peer::DragStreamer drags(link, scheduler, say);
    peer::PreviewPrinter previews(link, say);
    std::unique_ptr<peer::NearbyPairing> nearby;
    peer::ClosedListeners closedListeners(opened.session->linkNetwork());
    if (options.nearby) {
        nearby = std::make_unique<peer::NearbyPairing>(link,
                                                       options.closedListeners ? closedListeners
                                                                               : opened.session->linkNetwork(),
                                                       scheduler,
                                                       opened.session->photoAccess(),
                                                       opened.session->deviceName(), say);
    }
    const auto withNearby = [&](const std::function<void(peer::NearbyPairing&)>& act) {
        if (nearby) {
            act(*nearby);
        } else {
            say(QStringLiteral("start with --nearby for that"));
        }
    };

    const auto stop = [&] {
        link.setActive(false);
        QCoreApplication::quit();
    };
    QObject::connect(&watcher, &session::SignalWatcher::terminationRequested, &link, stop);
    if (options.runFor) {
        QTimer::singleShot(static_cast<int>(*options.runFor * 1000), &link, stop);
    }
    // Standard input that carried the code has no commands. At its end the link keeps running, so a
    // service manager may start the program with no input at all.
    std::unique_ptr<peer::CommandReader> commands;
    if (options.codeSource != QStringLiteral("-")) {
        commands = std::make_unique<peer::CommandReader>();
        QObject::connect(commands.get(), &peer::CommandReader::lineTooLong, &link, [&] {
            say(QStringLiteral("line too long (more than %1 bytes): ignored").arg(peer::CommandReader::kMaxLine));
        });
        QObject::connect(commands.get(), &peer::CommandReader::command, &link, [&](const QString& line) {
            const auto parsed = peer::parsePeerCommand(line);
            if (!parsed.command) {
                say(parsed.error);
                return;
            }
            const QStringList& arguments = parsed.command->arguments;
            switch (parsed.command->kind) {
            case peer::PeerCommand::Kind::Help:
                for (const QString& help : peer::peerCommandsHelp().split(u'\n', Qt::SkipEmptyParts)) {
                    say(help);
                }
                break;
            case peer::PeerCommand::Kind::Quit:
                stop();
                break;
            case peer::PeerCommand::Kind::Forget:
                // Forgets locally at once; the peer is told when it can be reached.
                if (!link.revokePairing()) {
                    say(QStringLiteral("nothing to forget"));
                }
                break;
            case peer::PeerCommand::Kind::Send:
                sender.send(arguments);
                break;
            case peer::PeerCommand::Kind::Drag:
                drags.stream(arguments.front());
                break;
            case peer::PeerCommand::Kind::Clip:
                clipboard.copyText(arguments.front());
                break;
            case peer::PeerCommand::Kind::ClipFile:
                clipboard.copyFile(arguments.front());
                break;
            case peer::PeerCommand::Kind::Paste:
                clipboard.paste();
                break;
            case peer::PeerCommand::Kind::Park:
                withNearby([](peer::NearbyPairing& pairing) { pairing.park(); });
                break;
            case peer::PeerCommand::Kind::Choose:
                withNearby([&](peer::NearbyPairing& pairing) { pairing.choose(arguments.front()); });
                break;
            case peer::PeerCommand::Kind::Withdraw:
                withNearby([](peer::NearbyPairing& pairing) { pairing.withdraw(); });
                break;
            case peer::PeerCommand::Kind::Decline:
                withNearby([](peer::NearbyPairing& pairing) { pairing.decline(); });
                break;
            case peer::PeerCommand::Kind::Accept:
                withNearby([](peer::NearbyPairing& pairing) { pairing.accept(); });
                break;
            }
        });
    }

    say(QStringLiteral("role: %1%2")
            .arg(link::roleWord(options.role),
                 options.phonePeer ? QStringLiteral(" (phone peer)") : QString()));
    const auto start = [&] {
        link.setActive(true);
        say(QStringLiteral("status: %1").arg(link::statusName(link.status())));
        if (options.cube) {
            handOver.start();
        }
        if (nearby) {
            nearby->start();
        }
    };
    // A phone's link runs with full powers once its photo library is open and grants read-write access,
    // so it starts then: it asks for access first, as the application does on its first start.
    opened.session->onLibrariesReady([&start, &session = *opened.session] {
        if (photostore::PhotoStore* store = session.photoStore()) {
            store->requestAuthorization(photostore::AccessLevel::ReadWrite,
                                        [&start](photostore::AuthorizationStatus) { start(); });
        } else {
            start();
        }
    });
    // The link has no signal for it: watched so that scripts see an unpairing reach the peer.
    std::size_t pending = link.revocations().size();
    say(QStringLiteral("pending unpairings: %1").arg(pending));
    QTimer pendingWatch;
    pendingWatch.callOnTimeout(&link, [&] {
        if (link.revocations().size() != pending) {
            pending = link.revocations().size();
            say(QStringLiteral("pending unpairings: %1").arg(pending));
        }
    });
    pendingWatch.start(1000);
    return {QCoreApplication::exec(), true};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Before any thread starts, so that every thread leaves the signals to it.
    session::SignalWatcher watcher;
    // Pictures as large as the library takes can be decoded (a drag's, and the phone's received photos).
    photostore::ImageDecoder::limitImageAllocations();

    QTextStream out(stdout);
    peer::PeerOutput output(out, ::isatty(STDOUT_FILENO) == 1);
    if (tools::asksForHelp(QCoreApplication::arguments())) {
        out << peer::peerUsage();
        return 0;
    }
    const auto parsed = peer::parsePeerOptions(QCoreApplication::arguments());
    if (!parsed.options) {
        QTextStream err(stderr);
        return tools::wrongUse(err, QStringLiteral("tavrin-peer"), parsed.error, peer::peerUsage());
    }
    const PeerExit result = runPeer(*parsed.options, watcher, output);
    // Work the network objects left queued as they closed runs while the application still exists.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (result.linkRan) {
        output.say(QStringLiteral("stopped"));
    }
    return result.code;
}
