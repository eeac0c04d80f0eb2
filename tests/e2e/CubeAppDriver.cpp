// tavrin-cube-app: the application's cube pairing without its screens, for the end-to-end tests. It opens
// the phone's session on a data folder as tavrin-vask does and runs the application's cube models over it
// (RootCube with the library adapters), standing in for the user and the
// cube view: it grants Photos access, drops the cube on the desktop side, takes the returned cube's
// flight and landing as the cube view hands them over, and once the pairing connects sends the saved
// cube picture to the desktop through the photo sender.
//
// Usage: tavrin-cube-app --data FOLDER [--name NAME] [--code-file FILE]
// With a code file the phone is paired by that code before it starts, as tavrin-vask --code-file does.

#include "PhoneDriver.h"
#include "app/cube/CubeStandIns.h"
#include "app/cube/LibraryCubeStores.h"
#include "app/cube/RootCube.h"
#include "app/models/RootSettings.h"
#include "app/models/Tabs.h"
#include "app/models/WorkspaceLayout.h"
#include "link/core/TavrinLink.h"
#include "link/cube/CubeTrial.h"
#include "link/cube/MacCubePairing.h"
#include "photos/PhotoSendLink.h"
#include "photos/PhotoSender.h"
#include "photos/ResourceReader.h"
#include "photos/StoreAwaiters.h"
#include "platform/pasteboard/MemoryPasteboard.h"
#include "platform/photostore/FetchResult.h"
#include "platform/photostore/PhotoStore.h"
#include "session/CodeFile.h"
#include "session/LinkSession.h"
#include "session/SignalWatcher.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>
#include <memory>

using namespace tavrin;

namespace {

using e2e::say;

// The foreground with nothing else on the screen.
class ForegroundConditions final : public app::CubeFlowConditions {
public:
    explicit ForegroundConditions(photostore::PhotoStore& store) : store_(store) {}
    photostore::AuthorizationStatus photoAuthorization() const override {
        return store_.authorizationStatus(photostore::AccessLevel::ReadWrite);
    }
    bool sceneActive() const override { return true; }
    bool sceneInBackground() const override { return false; }
    bool reduceMotion() const override { return false; }
    bool cameraPresented() const override { return false; }
    bool cameraBusy() const override { return false; }
    bool outgoingIdle() const override { return true; }
    bool outgoingFailureShown() const override { return false; }
    bool fileDragUsesFooter() const override { return false; }

private:
    photostore::PhotoStore& store_;
};

// The application's cube models over one open session.
class CubeApp {
public:
    explicit CubeApp(session::LinkSession& session)
        : session_(session), link_(session.link()), settings_(session.defaults()),
          photos_([&session] { return session.photoStore(); }, session.container().tmp()),
          files_(*session.fileLibrary(), files::FileLibraryStore::Locations::of(session.container()),
                 session.container().tmp()),
          conditions_(*session.photoStore()),
          cube_({session.scheduler(), settings_, link_, phone_, conditions_, tabs_, photos_, files_,
                 [](const QString& text, const QString&) { say(QStringLiteral("app notice: %1").arg(text)); },
                 [](const QString& text) { say(QStringLiteral("app announces: %1").arg(text)); }}),
          flows_(cube_.flows()), reader_(*session.photoStore()), sender_(reader_, session.container().tmp()),
          sendLink_(link_) {}

    void start() {
        QObject::connect(&link_.trial(), &link::CubeTrial::phoneTrialChanged, &link_, [this] { trialChanged(); });
        QObject::connect(&link_, &link::TavrinLink::pairingCompleted, &link_, [this] { flows_.pairingCompleted(); });
        QObject::connect(&link_, &link::TavrinLink::statusChanged, &link_, [this] { statusChanged(); });
        QObject::connect(&link_.macCube(), &link::MacCubePairing::issueChanged, &link_, [this] {
            if (const auto& issue = link_.macCube().issue()) {
                say(QStringLiteral("app cube issue: %1").arg(*issue));
                retry_.start();
            }
        });
        retry_.setSingleShot(true);
        retry_.setInterval(2000);
        retry_.callOnTimeout(&link_, [this] { drop(); });
        tabs_.onChanged = [this] {
            // The tab lands whatever it is handed at once.
            if (!tabs_.photoArrivals().empty()) {
                say(QStringLiteral("app landed: %1 in Photos").arg(*tabs_.photoArrivals().front().assetID));
                tabs_.photosLanded(tabs_.photoArrivals().size());
            }
            flows_.arrivalsChanged();
        };
        // The user allowed Photos, reading and adding, in the Settings application.
        auto& store = *session_.photoStore();
        store.setAuthorizationStatus(photostore::AccessLevel::AddOnly, photostore::AuthorizationStatus::Authorized);
        store.setAuthorizationStatus(photostore::AccessLevel::ReadWrite, photostore::AuthorizationStatus::Authorized,
                                     [this](std::optional<photostore::PhotoError>) { show(); });
    }

private:
    void show() {
        link_.setActive(true);
        link_.macCube().setDiscoveryActive(true);
        flows_.presentPairingCube();
        say(flows_.state().cubePresented ? QStringLiteral("app: cube screen shown") : QStringLiteral("app: no cube screen"));
        drop();
    }

    // The user drops the cube on the desktop side, a little inside the edge.
    void drop() {
        if (link_.pairedKey()) {
            return;
        }
        link::TavrinFilePreview::Pose pose;
        pose.y = 0.45;
        pose.fraction = 0.3;
        pose.width = app::kCubePoseWidth;
        pose.aspect = app::kCubeArtworkAspect;
        if (flows_.connectWithCube(app::PairingCubeSide::Mac, pose, 0.9, std::nullopt)) {
            say(QStringLiteral("app: cube dropped on the desktop side"));
        } else {
            say(QStringLiteral("app: the desktop side did not take the cube"));
            retry_.start();
        }
    }

    void trialChanged() {
        const auto& trial = link_.trial().phoneTrial();
        const auto stage = trial ? std::optional(trial->stage) : std::nullopt;
        if (stage == lastStage_) {
            return;
        }
        lastStage_ = stage;
        flows_.trialStageChanged();
        if (stage == link::PhoneTrial::Stage::OnMac) {
            say(QStringLiteral("app: cube on the desktop"));
        } else if (stage == link::PhoneTrial::Stage::Returned) {
            say(QStringLiteral("app: cube came back"));
            // As the cube view does: the flight from where the cube comes in, then its hand-over.
            const QRectF bounds(0, 0, 390, 844);
            flows_.startMacFlight(*trial, {0, bounds.height() * 0.45}, app::kCubePoseWidth, 0, bounds);
            detach(land(*trial));
        }
    }

    Task<> land(link::PhoneTrial trial) {
        co_await flows_.landReturnedCube(trial, app::kCubeArtwork, app::kCubeArtworkAspect);
        say(QStringLiteral("app: cube saved, pending %1, cube screen %2")
                .arg(settings_.pendingPairingCubeSave() ? QStringLiteral("yes") : QStringLiteral("no"),
                     flows_.state().cubePresented ? QStringLiteral("shown") : QStringLiteral("closed")));
        sendWhenConnected();
    }

    void statusChanged() {
        say(QStringLiteral("status: %1").arg(link::statusName(link_.status())));
        if (link_.status() == link::Status::Connected && link_.pairedKey()) {
            say(QStringLiteral("paired: %1").arg(link_.pairedKey()->serviceName()));
            sendWhenConnected();
        }
    }

    // The saved cube picture goes to the desktop, once both the save and the connection are there.
    void sendWhenConnected() {
        const QString assetID = settings_.pairingCubeAssetID();
        if (sent_ || assetID.isEmpty() || link_.status() != link::Status::Connected || !link_.capabilities().photoTransfer) {
            return;
        }
        sent_ = true;
        detach(send(assetID));
    }

    Task<> send(QString assetID) {
        auto fetched = photos::StoreAnswer<photostore::FetchResultRef>([this, assetID](auto answer) {
            session_.photoStore()->fetchAssets(QStringList{assetID}, std::move(answer));
        });
        const photostore::FetchResultRef result = co_await fetched;
        if (!result || result->isEmpty()) {
            say(QStringLiteral("app: the saved cube picture is not in Photos"));
            co_return;
        }
        try {
            auto sending = sender_.send(result->assets(), {QUuid::createUuid()}, sendLink_, {});
            co_await std::move(sending);
            say(QStringLiteral("app: photo sent"));
        } catch (const std::exception& error) {
            say(QStringLiteral("app: photo not sent: %1").arg(QString::fromUtf8(error.what())));
        }
    }

    session::LinkSession& session_;
    link::TavrinLink& link_;
    app::RootSettings settings_;
    app::StoreCubePhotos photos_;
    app::LibraryCubeFiles files_;
    app::NoPhoneCubePairing phone_;
    ForegroundConditions conditions_;
    app::Tabs tabs_;
    app::RootCube cube_;
    app::PairingCubeFlows& flows_;
    photos::StoreResourceReader reader_;
    photos::PhotoSender sender_;
    photos::TavrinPhotoSendLink sendLink_;
    QTimer retry_;
    std::optional<link::PhoneTrial::Stage> lastStage_;
    bool sent_ = false;
};

} // namespace

int main(int argc, char** argv) {
    return e2e::runPhoneDriver(argc, argv, QStringLiteral("tavrin-cube-app"),
                               QStringLiteral("usage: tavrin-cube-app --data FOLDER [--name NAME] [--code-file FILE]"),
                               {}, [](session::LinkSession& session, const e2e::DriverArguments&) {
                                   auto app = std::make_shared<CubeApp>(session);
                                   app->start();
                                   return std::shared_ptr<void>(app);
                               });
}
