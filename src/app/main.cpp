// tavrin-vask: the phone application. It runs the phone role of the link under a phone-sized window.

#include "AppLog.h"
#include "AppOptions.h"
#include "DisplayLossGuard.h"
#include "PhoneWindow.h"
#include "PhotoDeletionPrompt.h"
#include "ScreenPlugins.h"
#include "SingleInstance.h"
#include "cube/LibraryCubeStores.h"
#include "models/RootState.h"
#include "outgoing/PhoneOutgoingTransfer.h"
#include "platform/accessibility/Announcer.h"
#include "platform/camera/Camera.h"
#include "platform/dbus/SessionBusAddress.h"
#include "platform/haptics/NoHapticDevice.h"
#include "platform/idletimer/ScreenSaverIdleTimer.h"
#include "platform/keychain/Keychain.h"
#include "platform/notifications/DesktopNotificationCenter.h"
#include "platform/pasteboard/SystemPasteboard.h"
#include "platform/photostore/ImageDecoder.h"
#include "platform/photostore/PhotoStore.h"
#include "platform/urls/UrlOpener.h"
#include "preview/VideoPlayer.h"
#include "platform/settings/AppContainer.h"
#include "session/CodeFile.h"
#include "session/LinkReport.h"
#include "session/LinkSession.h"
#include "session/SignalWatcher.h"
#include "ui/GrayscaleText.h"
#include "ui/ScreenShooter.h"
#include "ui/touches/PhotoTouches.h"

#include <QClipboard>
#include <QEventLoop>
#include <algorithm>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTextStream>

using namespace tavrin;

namespace {

bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

int fail(const QString& message, int code) {
    QTextStream(stderr) << "tavrin-vask: " << message << '\n';
    return code;
}

// Cancels every send and lets the running one end: its task and functions use the window's screens,
// their libraries and links, which must not go before it.
void endSends(outgoing::PhoneOutgoingTransfer& outgoing) {
    outgoing.cancelAll();
    if (!outgoing.isRunning()) {
        return;
    }
    QEventLoop ending;
    QObject::connect(&outgoing, &outgoing::PhoneOutgoingTransfer::runEnded, &ending, &QEventLoop::quit);
    ending.exec();
}

int runApplication(const app::AppOptions& options, session::SignalWatcher& watcher) {
    QString problem;
    if (!AppContainer::open(options.dataFolder, &problem)) {
        return fail(QStringLiteral("cannot use the data folder %1: %2").arg(options.dataFolder, problem), 1);
    }
    app::SingleInstance instance(options.dataFolder);
    switch (instance.claim()) {
    case app::SingleInstance::Claim::Running:
        break;
    case app::SingleInstance::Claim::Elsewhere:
        if (instance.handOver(options.url)) {
            QTextStream(stdout) << "tavrin-vask: already running for " << options.dataFolder << "; handed over to it\n";
            // Whatever else this start was given (a code, a name) is for a start of its own.
            const QStringList kept = app::optionsNotHandedOver(options);
            if (!kept.isEmpty()) {
                QTextStream(stderr) << "tavrin-vask: the running one does not take " << kept.join(QStringLiteral(", "))
                                    << "; quit it and start again to use them\n";
            }
            return 0;
        }
        return fail(QStringLiteral("another tavrin-vask or a tavrin-peer runs on %1, and no tavrin-vask there answers")
                        .arg(options.dataFolder),
                    1);
    case app::SingleInstance::Claim::Failed:
        return fail(QStringLiteral("cannot claim the data folder %1").arg(options.dataFolder), 1);
    }

    session::SessionOptions sessionOptions{link::Role::Phone, false, options.dataFolder, options.deviceName,
                                           std::nullopt};
    sessionOptions.withPhonePeer = true;
    // The desktop has no permission prompt of its own: "Allow Photo Access" is the user's consent, so a
    // request the application makes is granted. Denied or restricted access is set with tavrin-photos.
    sessionOptions.askForPhotoAccess = [](photostore::AccessLevel,
                                          std::function<void(photostore::AuthorizationStatus)> answer) {
        answer(photostore::AuthorizationStatus::Authorized);
    };
    // The system's confirmation before photos go to Recently Deleted is the workspace's alert.
    app::PhotoDeletionPrompt deletionPrompt;
    sessionOptions.confirmPhotoDeletion = [&deletionPrompt](std::vector<photostore::AssetRef> assets,
                                                            std::function<void(bool)> answer) {
        const auto videos = std::count_if(assets.begin(), assets.end(), [](const photostore::AssetRef& asset) {
            return asset->mediaType == photostore::MediaType::Video;
        });
        deletionPrompt.ask(int(assets.size() - std::size_t(videos)), int(videos), std::move(answer));
    };
    if (options.codeSource) {
        auto read = session::readCodeFile(*options.codeSource);
        if (!read.code) {
            return fail(read.problem, 2);
        }
        sessionOptions.pairingCode = std::move(read.code);
    }
    pasteboard::SystemPasteboard pasteboard(QGuiApplication::clipboard());
    auto opened = session::LinkSession::open(sessionOptions, pasteboard);
    if (!opened.session) {
        return fail(opened.error, opened.exitCode);
    }
    opened.session->onLibraryProblem([](const QString& why) { QGuiApplication::exit(fail(why, 1)); });
    if (opened.storedPairing) {
        qCInfo(app::lcApp).noquote() << "pairing stored:" << *opened.storedPairing;
    }
    session::LinkSession& session = *opened.session;
    // The display going away ends the application at once; the settings changed since their last
    // write are written first.
    const app::DisplayLossGuard displayLoss([&session] { session.defaults().sync(); });
    link::TavrinLink& link = session.link();
    // What keeps the desktop link from connecting, in the log as tavrin-peer prints it.
    const session::LinkReport report(link, session.problems(),
                                     [](const QString& line) { qCInfo(app::lcApp).noquote() << line; });

    // The system services the root runs on.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QString appName = QGuiApplication::applicationDisplayName();
    idletimer::ScreenSaverIdleTimer idleTimer(bus, appName);
    camera::DesktopCamera camera;
    notifications::DesktopNotificationCenter notificationCenter(session.defaults(), bus, appName);
    notifications::NoRemoteNotifications remoteNotifications;
    const QString folder = options.dataFolder;
    // The photo permission is the library's setting, which tavrin-photos changes: the desktop's
    // stand-in for the settings says so, in the log and on the access screen.
    const QString photoSettingsHint = app::photoSettingsHint(folder);
    urls::DesktopUrlOpener urlOpener(
        [&photoSettingsHint] { qCInfo(app::lcApp).noquote() << QString(photoSettingsHint).replace(u'\n', u' '); });
    accessibility::Announcer announcer;
    haptics::NoHapticDevice haptics;
    // The photo library's own permission decides whether the workspace shows, for the screens, the
    // root's scene rules and the links alike.
    app::StorePhotoAuthorization photos([&session] { return session.photoStore(); });
    const link::PhotoAccess& photoAccess = session.photoAccess();
    // The pairing cube is saved into the phone's photo library once it has opened, or its file library.
    app::StoreCubePhotos cubePhotos([&session] { return session.photoStore(); }, session.container().tmp());
    app::LibraryCubeFiles cubeFiles(*session.fileLibrary(), files::FileLibraryStore::Locations::of(session.container()),
                                    session.container().tmp());
    // The link to another phone, paired by the cube's nearby pairing.
    const app::PhonePeerLink phonePeer{*session.phonePeerLink(), session.linkNetwork(), session.deviceName()};
    app::RootState root({session.scheduler(), session.defaults(), session.keychain(),
                         sharedAccessGroup(session.bundle()), photoAccess, link, idleTimer, camera,
                         notificationCenter, remoteNotifications, urlOpener, announcer, nullptr,
                         app::notificationWebApp(session.bundle()), options.pixelTransferDemo, &cubePhotos,
                         &cubeFiles, &phonePeer});

    // Camera photos are saved into the phone's photo library, their drafts kept in the application
    // support folder until it holds them.
    const app::CapturePlace captures{[&session] { return session.photoStore(); },
                                     session.container().library() + QStringLiteral("/Application Support")};
    app::WindowServices windowServices{photos, urlOpener, haptics, captures, pasteboard, &session.container(),
                                       &deletionPrompt, photoSettingsHint, session.fileLibrary(),
                                       {options.pixelTransferDemo, options.pixelTransferDemoArgument}};
    windowServices.linkProblems = {&session.problems(), session.phonePeerProblems()};
    app::PhoneWindow phone(root, ui::PhoneProfile::midSizePhone(), bus, windowServices);
    if (!phone.window()) {
        return fail(QStringLiteral("the window could not be made"), 1);
    }
    // From the library's opening on, the window follows its permission, whoever changes it.
    std::unique_ptr<app::PhotoAccessFollower> accessFollower;
    session.onLibrariesReady([&phone, &session, &accessFollower] {
        accessFollower = std::make_unique<app::PhotoAccessFollower>(*session.photoStore(),
                                                                    [&phone] { phone.models().refreshPhotoAccess(); });
        phone.models().refreshPhotoAccess();
    });
    // Every opened URL goes to the root, which takes a notification setup only shortly after the user
    // chose to set up notifications; one opened by any other page or program is logged and dropped.
    const auto openUrl = [&root](const QUrl& url) {
        qCInfo(app::lcApp).noquote() << "opened" << url.toDisplayString(QUrl::RemoveFragment);
        root.openUrl(url);
    };
    QObject::connect(&instance, &app::SingleInstance::handedOver, phone.window(),
                     [&phone, &openUrl](const std::optional<QUrl>& url) {
                         if (url) {
                             openUrl(*url);
                         }
                         phone.raise();
                     });
    if (options.url) {
        openUrl(*options.url);
    }
    // A signal ends the application as closing the window does.
    QObject::connect(&watcher, &session::SignalWatcher::terminationRequested, &link, [] { QGuiApplication::quit(); });
    const int result = QGuiApplication::exec();
    endSends(root.outgoing());
    return result;
}

} // namespace

int main(int argc, char** argv) {
    // Our options are read before Qt's platform sees them: X11 takes -name and --name, among others, as
    // its own. Help and a wrong use need no display.
    const QStringList arguments = app::commandLineArguments(argc, argv);
    if (app::asksForHelp(arguments)) {
        QTextStream(stdout) << app::appUsage();
        return 0;
    }
    const auto parsed = app::parseAppOptions(arguments, AppContainer::standardRoot());
    if (!parsed.options) {
        QTextStream(stderr) << "tavrin-vask: " << parsed.error << '\n' << app::appUsage();
        return 2;
    }
    if (!hasDisplay()) {
        return fail(QStringLiteral("no display to open the window on; the headless phone is tavrin-peer --role phone"),
                    1);
    }
    // The windowing system's reader thread starts with the application object.
    session::SignalWatcher::blockTerminationSignals();
    ui::ScreenShooter::useOpenGL();
    preview::useFfmpegMediaBackend();
    touches::deliverEveryTouchSample();
    photostore::ImageDecoder::limitImageAllocations();
    dbus::leaveAMissingSessionBusMissing();
    // Qt is handed the program's name alone; its settings come from the environment.
    int qtArgumentCount = 1;
    QGuiApplication application(qtArgumentCount, argv);
    // The libraries' uncategorized debug lines are not the application's log (Qt Multimedia writes
    // ">>>> listing codecs" as the camera opens); QT_LOGGING_RULES can bring them back.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    ui::useGrayscaleText();
    QGuiApplication::setApplicationName(QStringLiteral("tavrin-vask"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tavrin Vask"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tavrin-vask"));
    session::SignalWatcher watcher;
    const int result = runApplication(*parsed.options, watcher);
    // Work the network objects left queued as they closed runs while the application still exists.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
