#pragma once

#include "CubeShots.h"
#include "PhoneCubeShots.h"

#include "app/BadgeView.h"
#include "app/models/CameraRequest.h"
#include "app/FooterView.h"
#include "app/PhotoAccessModel.h"
#include "app/PhotoDeletionPrompt.h"
#include "app/TabsView.h"
#include "app/models/FileNotices.h"
#include "app/models/NotificationSetup.h"
#include "app/models/Tabs.h"
#include "outgoing/PhoneOutgoingTransfer.h"
#include "platform/animation/FrameClock.h"
#include "platform/camera/Camera.h"
#include "platform/runtime/Scheduler.h"
#include "platform/urls/UrlOpener.h"
#include "ui/DeviceProfile.h"
#include "ui/Environment.h"
#include "ui/ScreenShooter.h"

#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin::shot {

// The photo permission and the two peers a shot describes.
class ShotPhotos final : public app::PhotoAuthorization {
public:
    std::optional<photostore::AuthorizationStatus> status() const override { return status_; }
    void request(std::function<void(photostore::AuthorizationStatus)>) override {}
    std::optional<photostore::AuthorizationStatus> status_ = photostore::AuthorizationStatus::Authorized;
};

class ShotPeers final : public app::BadgePeers {
public:
    app::BadgePeer mac() const override { return macPeer; }
    app::BadgePeer phone() const override { return phonePeer; }
    std::optional<QString> macIssue() const override { return std::nullopt; }
    void clearMacIssue() override {}
    app::BadgePeer macPeer;
    app::BadgePeer phonePeer;
};

class ShotOpener final : public urls::UrlOpener {
public:
    bool open(const QUrl&) override { return false; }
};

// A camera whose permission and presence a shot sets.
class ShotCamera final : public camera::Camera {
public:
    camera::CameraAuthorization authorizationStatus() const override { return status; }
    Task<bool> requestAccess() override { co_return true; }
    bool isCaptureAvailable() const override { return available; }
    camera::CameraAuthorization status = camera::CameraAuthorization::authorized;
    bool available = true;
};

class ShotRelay final : public app::RegistrationRelay {
public:
    bool isConnected() const override { return false; }
    bool supportsWebPushSetup() const override { return false; }
    bool send(const QUuid&, const QByteArray&) override { return false; }
};

// The application's window over models in a named state: the photo access screen or the workspace
// on a tab, with the badge's menu open or not, the camera's alert or cover, inside the two edge
// surfaces. The views are made once the state is set up, since the
// layout follows the phone's system version.
struct WorkspaceModels {
    ui::PhoneProfile profile = ui::PhoneProfile::midSizePhone();
    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    app::Tabs tabs;
    app::FileNotices notices{scheduler, {}};
    ShotRelay relay;
    app::NotificationSetup setup{scheduler, relay, {}};
    std::shared_ptr<outgoing::PhoneOutgoingTransfer> outgoing = outgoing::PhoneOutgoingTransfer::create(scheduler);
    ShotPhotos photos;
    ShotOpener opener;
    ShotPeers peers;
    ShotCamera camera;
    app::CameraRequest cameraRequest{camera, tabs,
                                     {[] { return true; }, [] { return ui::Environment::ScenePhase::Active; }}};
    ui::Environment dark;
    bool cubePresented = false;
    // The phone pairing view's mode is set.
    bool phonePairingOpen = false;
    bool menuOpen = false;
    // A finger holds an item at the desktop's drop boundary.
    bool macPulled = false;
    // The pairing cube screen over the workspace in this state of CubeModels::states(), on the
    // workspace's own edges (their light follows the held cube).
    std::optional<QString> cubeState;
    ShotCubeRoot cubeRoot;
    // The phone pairing view over the workspace in this state of PhoneCubeModels::states(), on the
    // workspace's phone edge.
    std::optional<QString> phoneCubeState;
    // The alert of an exchange with another phone that ended in this failure.
    std::optional<QString> phonePairingFailure;
    // The photo library's confirmation before a deletion.
    app::PhotoDeletionPrompt deletionPrompt;
    // The access screen after a request while access is denied, showing what the settings say.
    bool sentToSettings = false;
    // The shown tab's own model (Main's "gallery", "filesScreen" or "clipboard"), made once the state is
    // set up; none: the tabs stand empty.
    std::function<QVariantMap(app::Section shown, ui::Environment& environment, double scale)> tabContent;

    struct Views;
    std::unique_ptr<Views> views;

    WorkspaceModels();
    ~WorkspaceModels();
    ui::ShotRequest request(ui::Environment& environment, double scale);
};

// The named states of the screens "access" and "workspace".
struct WorkspaceScenes {
    static void photoAccess(WorkspaceModels& models, photostore::AuthorizationStatus status);
    static void tab(WorkspaceModels& models, app::Section section);
    static void pairedAndConnected(WorkspaceModels& models);
    // Both links paired, neither found: the discovery daemon does not run.
    static void withoutDiscovery(WorkspaceModels& models);
    // The camera asked for with its permission refused: the alert with "Open Settings".
    static void cameraRefused(WorkspaceModels& models);
    // The camera's cover as it opens, before its first picture.
    static void cameraCover(WorkspaceModels& models);
    // Three burned photos waiting for the user's confirmation.
    static void burnConfirmation(WorkspaceModels& models);
};

} // namespace tavrin::shot
