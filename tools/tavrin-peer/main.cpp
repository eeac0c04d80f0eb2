// tavrin-peer: runs one link of either role, headless, with its own data folder. It is the desktop side
// of the link for trying the application, and the peer of the end-to-end tests.

#include "CodeFile.h"
#include "CommandReader.h"
#include "CubeHandOver.h"
#include "DragStreamer.h"
#include "FileSender.h"
#include "PeerClipboard.h"
#include "PeerCommand.h"
#include "PeerOptions.h"
#include "PeerOutput.h"
#include "SignalWatcher.h"
#include "ToolArguments.h"
#include "files/TavrinFileLibrary.h"
#include "link/LinkDefaults.h"
#include "link/LinkKeychain.h"
#include "link/NetLinkNetwork.h"
#include "link/PairingKey.h"
#include "link/TavrinLink.h"
#include "platform/dnssd/BackendFactory.h"
#include "platform/keychain/Keychain.h"
#include "platform/net/Network.h"
#include "platform/photostore/PhotoStore.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Scheduler.h"
#include "platform/settings/AppContainer.h"
#include "platform/settings/Bundle.h"
#include "platform/settings/Defaults.h"
#include "platform/settings/Device.h"
#include "storage/LibraryIncomingFileStore.h"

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
    const auto read = peer::readCodeFile(*options.codeSource);
    return {read.code, read.problem};
}

QString receptionLine(const link::FileReception& event) {
    switch (event.kind) {
    case link::FileReception::Kind::Started:
        return QStringLiteral("receiving");
    case link::FileReception::Kind::Saved:
        return QStringLiteral("received: %1").arg(event.name);
    case link::FileReception::Kind::PhotoSaveFailed:
        return event.permissionDenied
                   ? QStringLiteral("reception failed: %1: adding to the photo library is not allowed (allow it "
                                    "with tavrin-photos access add-only authorized)")
                         .arg(event.name)
                   : QStringLiteral("reception failed: %1: the photo library refused it").arg(event.name);
    case link::FileReception::Kind::Interrupted:
        return QStringLiteral("reception interrupted: the peer stopped sending or the connection ended");
    }
    return {};
}

QString roleItemsWord(const peer::PeerOptions& options) {
    return options.phonePeer ? QStringLiteral("phone-peer") : link::roleWord(options.role);
}

// Runs the link until a signal or the --run-for time; returns the exit code.
int runPeer(const peer::PeerOptions& options, peer::SignalWatcher& watcher, peer::PeerOutput& output) {
    const auto say = [&output](const QString& line) { output.say(line); };
    QString problem;
    auto container = AppContainer::open(options.dataFolder, &problem);
    // The desktop role's received files; private like the rest of the folder.
    const QString downloads = container ? container->root() + QStringLiteral("/Downloads") : QString();
    if (container && options.role == link::Role::Mac) {
        if (auto why = AppContainer::makePrivateFolder(downloads)) {
            problem = *why;
            container.reset();
        }
    }
    if (!container) {
        QTextStream(stderr) << "tavrin-peer: cannot use the data folder " << options.dataFolder << ": " << problem
                            << '\n';
        return 1;
    }
    Defaults defaults(container->preferencesFile());
    if (options.deviceName) {
        defaults.set(Device::nameDefaultsKey(), *options.deviceName);
    }
    const Bundle bundle = Bundle::load(container->bundleOverridesFile());
    const auto sharedGroup = sharedAccessGroup(bundle);
    Keychain keychain(keychainFolder(*container), bundle.identifierOrFallback(),
                      sharedGroup ? QStringList{*sharedGroup} : QStringList{});

    const auto source = readCode(options);
    if (!source.code && !source.problem.isEmpty()) {
        QTextStream(stderr) << "tavrin-peer: " << source.problem << '\n';
        return 2;
    }
    if (const auto& code = source.code) {
        const auto key = link::PairingKey::fromSaved(*code);
        if (!key) {
            QTextStream(stderr)
                << "tavrin-peer: the pairing code must be 32 or 24 lower-case hex characters\n";
            return 2;
        }
        link::LinkKeychain items(keychain, bundle, roleItemsWord(options), !options.phonePeer);
        if (!items.storePairing(*key)) {
            QTextStream(stderr) << "tavrin-peer: could not store the pairing in the keychain\n";
            return 1;
        }
        say(QStringLiteral("pairing stored: %1").arg(key->serviceName()));
        if (options.phonePeer) {
            // Which phone listens is part of the pairing, as when two phones pair by the cube.
            defaults.set(link::phonePeerListensKey(*key), options.listen);
            say(options.listen ? QStringLiteral("phone peer: this phone listens")
                               : QStringLiteral("phone peer: this phone dials (the other runs with --listen)"));
        }
    }

    // The phone role keeps what it receives as the application does: photos and videos in the photo
    // library of the data folder, other files in its Documents.
    std::unique_ptr<photostore::PhotoStore> photoStore;
    std::unique_ptr<files::TavrinFileLibrary> fileLibrary;
    std::unique_ptr<storage::LibraryIncomingFileStore> incomingFiles;
    if (options.role == link::Role::Phone) {
        const QString photoFolder = photostore::PhotoStore::libraryFolder(container->root());
        photoStore = photostore::PhotoStore::open(photoFolder, {});
        if (!photoStore) {
            QTextStream(stderr) << "tavrin-peer: cannot open the photo library in " << photoFolder << '\n';
            return 1;
        }
        fileLibrary =
            std::make_unique<files::TavrinFileLibrary>(files::FileLibraryStore::Locations::of(*container),
                                                       files::FileServices::standard(container->root()));
        incomingFiles = std::make_unique<storage::LibraryIncomingFileStore>(*photoStore, *fileLibrary);
    }

    SystemClock clock;
    QtScheduler discoveryScheduler(clock);
    auto discovery = dnssd::makeBackend(dnssd::backendKindFromEnvironment(), discoveryScheduler);
    net::Network network(discovery.get());
    // Declared after the network: the link's scheduler goes first, and with it the network objects the
    // link left to be destroyed on a later turn, while the network still runs.
    QtScheduler scheduler(clock);
    link::NetLinkNetwork linkNetwork(network, *discovery);
    link::DefaultsPhotoAccess photoAccess(defaults);
    pasteboard::MemoryPasteboard pasteboard;

    link::TavrinLink link(options.role, false, options.phonePeer,
                          link::LinkEnvironment{scheduler, linkNetwork, keychain, defaults, bundle,
                                                photoAccess, Device::current(&defaults),
                                                downloads,
                                                container->tmp(), incomingFiles.get(), &pasteboard});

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
    bool issueShown = false;
    QObject::connect(&link, &link::TavrinLink::issueChanged, &link, [&] {
        if (link.issue()) {
            say(QStringLiteral("issue: %1").arg(*link.issue()));
        } else if (issueShown) {
            say(QStringLiteral("issue cleared"));
        }
        issueShown = link.issue().has_value();
    });
    QObject::connect(&link, &link::TavrinLink::pairingCompleted, &link,
                     [&] { say(QStringLiteral("pairing completed")); });
    QObject::connect(&link, &link::TavrinLink::pairingForgotten, &link, [&](const QString& service) {
        say(QStringLiteral("pairing forgotten: %1").arg(service));
    });

    QObject::connect(&link, &link::TavrinLink::receptionEvent, &link,
                     [&](const link::FileReception& event) { say(receptionLine(event)); });
    peer::FileSender sender(link, output, clock);
    peer::CubeHandOver handOver(link, say);
    peer::PeerClipboard clipboard(link, pasteboard, say);
    peer::DragStreamer drags(link, scheduler, say);
    peer::PreviewPrinter previews(link, say);

    const auto stop = [&] {
        link.setActive(false);
        QCoreApplication::quit();
    };
    QObject::connect(&watcher, &peer::SignalWatcher::terminationRequested, &link, stop);
    if (options.runFor) {
        QTimer::singleShot(static_cast<int>(*options.runFor * 1000), &link, stop);
    }
    // Standard input that carried the code has no commands. At its end the link keeps running, so a
    // service manager may start the program with no input at all.
    std::unique_ptr<peer::CommandReader> commands;
    if (options.codeSource != QStringLiteral("-")) {
        commands = std::make_unique<peer::CommandReader>();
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
            }
        });
    }

    say(QStringLiteral("role: %1%2")
            .arg(link::roleWord(options.role),
                 options.phonePeer ? QStringLiteral(" (phone peer)") : QString()));
    link.setActive(true);
    say(QStringLiteral("status: %1").arg(link::statusName(link.status())));
    if (options.cube) {
        handOver.start();
    }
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
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Before any thread starts, so that every thread leaves the signals to it.
    peer::SignalWatcher watcher;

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
    const int result = runPeer(*parsed.options, watcher, output);
    // Work the network objects left queued as they closed runs while the application still exists.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    output.say(QStringLiteral("stopped"));
    return result;
}
