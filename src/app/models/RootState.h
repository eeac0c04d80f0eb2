#pragma once

#include "CameraRequest.h"
#include "FileNotices.h"
#include "FilesWarmUp.h"
#include "NotificationDelegate.h"
#include "NotificationSetup.h"
#include "PhonePeer.h"
#include "RootSettings.h"
#include "SceneActivity.h"
#include "StatusControl.h"
#include "Tabs.h"
#include "Theme.h"
#include "app/LinkStatusModel.h"
#include "app/cube/CubeStandIns.h"
#include "app/cube/RootCube.h"
#include "link/transfer/FileReception.h"
#include "platform/runtime/KeyedTask.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/Scheduler.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace tavrin {
class Defaults;
class Keychain;
} // namespace tavrin
namespace tavrin::accessibility {
class Announcer;
}
namespace tavrin::link {
class PhotoAccess;
class TavrinLink;
} // namespace tavrin::link
namespace tavrin::outgoing {
class OutgoingLink;
class PhoneOutgoingTransfer;
class TavrinOutgoingLink;
} // namespace tavrin::outgoing
namespace tavrin::urls {
class UrlOpener;
}

namespace tavrin::app {

// Everything the root runs on, made by the program (real services) or by a test (fakes). All of it
// outlives the root.
struct RootEnvironment {
    Scheduler& scheduler; // its clock is the root's clock
    Defaults& defaults;
    Keychain& keychain;
    // The keychain group the share tool reads the appearance from; none shares nothing.
    std::optional<QString> shareAccessGroup;
    // Whether Photos may be read and written (authorized or limited).
    const link::PhotoAccess& photoAccess;
    // The link to the paired desktop.
    link::TavrinLink& link;
    idletimer::IdleTimer& idleTimer;
    camera::Camera& camera;
    notifications::NotificationCenter& notificationCenter;
    notifications::RemoteNotifications& remoteNotifications;
    urls::UrlOpener& urlOpener;
    accessibility::Announcer& announcer;
    // The file library's listing and thumbnails, warmed up before the Files tab opens; none warms nothing.
    FilesSource* files = nullptr;
    // The https page of the notification web application ("Set Up Notifications" opens it).
    QUrl notificationWebApp;
    // The program was started to show the pixel-transfer demonstration.
    bool pixelTransferDemoRequested = false;
    // Where the pairing cube is saved; without them it is never saved.
    CubePhotoLibrary* cubePhotos = nullptr;
    CubeFileLibrary* cubeFiles = nullptr;
    // The link to another phone; without it the badge's phone line reads as not paired and the cube's
    // phone side refuses every cube.
    const PhonePeerLink* phonePeer = nullptr;
};

// The application's root: it owns, for the life of the window, the long-lived models (the stored
// settings, the theme's shared copy, the tabs with their arrivals, the footer notices, the notification
// setup and delegate, the camera request, the scene activity) and the outgoing queue, and wires them to
// the desktop link: the link's events reach the models here, and the models' decisions reach the link.
// The link itself belongs to the session that made it and outlives the root.
//
// QML binds to the properties below (each notified by `changed`) and calls the invokables; C++ views
// and tests reach the models through the accessors. Main thread only.
//
// The pairing cube's flows and save are its RootCube; its phone side is the phone pairing model on the
// link to another phone (PhonePeer), started and stopped with the scene like the desktop link.
class RootState final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")

    // The desktop link's status and peer name, as the plain root shows them.
    Q_PROPERTY(tavrin::app::LinkStatusModel* macStatus READ macStatus CONSTANT)
    // The selected tab: 0 Photos, 1 Files, 2 Clipboard (the order of Section).
    Q_PROPERTY(int selection READ selection NOTIFY changed)
    Q_PROPERTY(bool tabSelectionLocked READ tabSelectionLocked NOTIFY changed)
    Q_PROPERTY(bool viewingPhoto READ viewingPhoto NOTIFY changed)
    Q_PROPERTY(double photoChromeOpacity READ photoChromeOpacity NOTIFY changed)
    // The footer notice; empty text while none shows.
    Q_PROPERTY(QString fileNoticeText READ fileNoticeText NOTIFY changed)
    Q_PROPERTY(QString fileNoticeSymbol READ fileNoticeSymbol NOTIFY changed)
    // The "iPhone Notifications" alert shows while this is not empty; "Done" calls dismissNotificationMessage().
    Q_PROPERTY(QString notificationSetupMessage READ notificationSetupMessage NOTIFY changed)
    // The "Notifications are on" toast.
    Q_PROPERTY(bool notificationToastVisible READ notificationToastVisible NOTIFY changed)
    // The send failure alert: its title ("Couldn’t send to Mac" or "… to iPhone") and message, empty while none.
    Q_PROPERTY(QString transferFailureTitle READ transferFailureTitle NOTIFY changed)
    Q_PROPERTY(QString transferFailureMessage READ transferFailureMessage NOTIFY changed)
    // The appearance choice: 0 auto (the system's), 1 light, 2 dark (the order of Theme).
    Q_PROPERTY(int theme READ theme NOTIFY changed)
    Q_PROPERTY(bool cubePresented READ cubePresented NOTIFY changed)
    Q_PROPERTY(bool pixelTransferDemoPresented READ pixelTransferDemoPresented NOTIFY changed)
    // The connection badge: what it shows (BadgeContent: 0 glyph only, 1 close, 2 menu, 3 pairing button)
    // and its menu in order, each item a map of kind, title, image, action and actionTitle (the
    // BadgeMenuItem fields, enums as numbers). A chosen item calls chooseBadgeAction(action).
    Q_PROPERTY(int badgeContent READ badgeContent NOTIFY changed)
    Q_PROPERTY(QVariantList badgeMenu READ badgeMenu NOTIFY changed)

public:
    using Phase = ui::Environment::ScenePhase;

    explicit RootState(RootEnvironment environment, QObject* parent = nullptr);
    ~RootState() override;
    RootState(const RootState&) = delete;
    RootState& operator=(const RootState&) = delete;

    // The scene's phase, on every change and once when the window first shows.
    void setScenePhase(Phase phase);
    Phase scenePhase() const { return phase_; }
    bool photosUsable() const;

    // Every URL the application is handed (at its start, or by a later start); setup URLs are taken
    // only shortly after the user chose "Set Up Notifications".
    void openUrl(const QUrl& url);

    Q_INVOKABLE void selectTab(int section);
    Q_INVOKABLE void chooseBadgeAction(int action);
    Q_INVOKABLE void dismissNotificationMessage();
    Q_INVOKABLE void dismissTransferFailure();
    // Shows the pairing cube when Photos is usable, it is not shown, and a peer is still unpaired.
    Q_INVOKABLE void presentPairingCube();
    // The phone pairing setup, while no phone is paired: the pairing cube for another phone only.
    void openPhoneSetup();
    // Closes pairing setup one step: the phone view first, then the cube screen with the desktop's try-out.
    Q_INVOKABLE void closePairing();
    // The pixel-transfer demonstration covers the window ("Caldrune Lab"), until its close button.
    void openPixelTransferDemo();
    void closePixelTransferDemo();
    // Photos became usable or stopped being: the scene's rules run again for the current phase.
    void photosUsabilityChanged();
    // The window's accessibility setting: with reduced motion the cube's flights park at once and the
    // cube screen closes without its ease.
    void setReduceMotion(bool on) { reduceMotion_ = on; }
    bool reduceMotion() const { return reduceMotion_; }

    // What the edge surfaces report (a surface's incomingTabRequested and incomingVisibilityChanged): a
    // reception began, so its tab is shown, unless a tab still lands arrivals; the incoming light of the
    // desktop's edge (left) or the phone's edge (right) shows or went, and holds the tabs while it shows.
    void requestIncomingTab(link::Destination destination);
    void setIncomingTavrinVisible(bool phoneEdge, bool visible);
    bool incomingTavrinVisible(bool phoneEdge) const {
        return phoneEdge ? incomingPhoneTavrinVisible_ : incomingTavrinVisible_;
    }

    LinkStatusModel* macStatus() { return &macStatus_; }
    int selection() const { return static_cast<int>(tabs_.selection()); }
    bool tabSelectionLocked() const { return tabs_.tabSelectionLocked(); }
    bool viewingPhoto() const { return tabs_.viewingPhoto(); }
    double photoChromeOpacity() const { return tabs_.photoChromeOpacity(); }
    QString fileNoticeText() const;
    QString fileNoticeSymbol() const;
    QString notificationSetupMessage() const;
    bool notificationToastVisible() const { return notificationSetup_.toast().has_value(); }
    QString transferFailureTitle() const;
    QString transferFailureMessage() const;
    int theme() const { return static_cast<int>(settings_.theme()); }
    bool cubePresented() const { return cube_->flows().state().cubePresented; }
    bool pixelTransferDemoPresented() const { return pixelTransferDemoPresented_; }
    int badgeContent() const;
    QVariantList badgeMenu() const;
    // What the badge and the chrome follow: the cube screen, the phone pairing view and the tab.
    StatusControlInputs statusControlInputs() const;

    // The models, for C++ views and tests.
    Scheduler& scheduler() { return environment_.scheduler; }
    link::TavrinLink& link() { return link_; }
    outgoing::PhoneOutgoingTransfer& outgoing() { return *outgoing_; }
    outgoing::OutgoingLink& outgoingLink();
    // The phone-peer link as the queue sends to the other phone over it; none without a phone-peer link.
    outgoing::OutgoingLink* phoneOutgoingLink();
    RootSettings& settings() { return settings_; }
    // Spoken by assistive technologies.
    void announce(const QString& text);
    Tabs& tabs() { return tabs_; }
    FileNotices& notices() { return notices_; }
    NotificationSetup& notificationSetup() { return notificationSetup_; }
    NotificationDelegate& notificationDelegate() { return delegate_; }
    CameraRequest& camera() { return camera_; }
    LoadedFiles& files() { return files_; }
    SceneActivity& activity() { return activity_; }
    RootCube& cube() { return *cube_; }
    BadgePeer macPeer() const;
    BadgePeer phonePeer() const;
    // The phone-to-phone side; none when the environment gave no phone-peer link.
    PhonePeer* phone() { return phone_.get(); }

    // The Files tab's first screenful is prepared once the workspace appears.
    Task<> prepareFiles(double width, double viewportHeight, double displayScale, const FilesGridLayout& layout,
                        CancellationToken token = {});

Q_SIGNALS:
    // After any change of a property above.
    void changed();

private:
    class Services;
    class CubeConditions;

    void wireLink();
    void wirePhoneLink();
    // Arrivals and reception events of either link land in the tabs and the footer's notice.
    void wireArrivals(link::TavrinLink& link);
    void wireOutgoing();
    void updatePushRegistration();
    void refreshIdleTimer();
    void notify();

    RootEnvironment environment_;
    link::TavrinLink& link_;
    LinkStatusModel macStatus_;
    RootSettings settings_;
    SharedTheme sharedTheme_;
    Tabs tabs_;
    FileNotices notices_;
    LinkRegistrationRelay relay_;
    NotificationSetup notificationSetup_;
    NotificationDelegate delegate_;
    std::shared_ptr<LinkPushLink> pushLink_;
    std::unique_ptr<outgoing::TavrinOutgoingLink> outgoingLink_;
    // Before the queue, which holds the links its jobs go to.
    std::unique_ptr<outgoing::TavrinOutgoingLink> phoneOutgoingLink_;
    std::shared_ptr<outgoing::PhoneOutgoingTransfer> outgoing_;
    std::unique_ptr<Services> services_;
    SceneActivity activity_;
    CameraRequest camera_;
    LoadedFiles files_;
    std::unique_ptr<PhonePeer> phone_;
    NoPhoneCubePairing noPhone_;
    NoCubePhotos noCubePhotos_;
    NoCubeFiles noCubeFiles_;
    std::unique_ptr<CubeConditions> cubeConditions_;
    std::unique_ptr<RootCube> cube_;
    Phase phase_ = Phase::Active;
    bool phaseKnown_ = false;
    bool reduceMotion_ = false;
    bool pixelTransferDemoPresented_ = false;
    bool incomingTavrinVisible_ = false;
    bool incomingPhoneTavrinVisible_ = false;
    KeyedTask<bool> pushRegistration_;
    ScheduledWork setupRequestDelay_;
    KeyedTask<std::optional<QUuid>> clipboardNoticeExpiry_;
    Lifetime lifetime_;
};

} // namespace tavrin::app
