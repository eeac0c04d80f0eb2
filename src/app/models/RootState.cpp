/*
 * Builds the application's root model and connects its parts. Signals from the links and callbacks
 * from the tabs, notices, camera and cube mostly end in notify(), which lets the phone cube look
 * again and then emits changed(). Scene phases enter through setScenePhase and reach the links,
 * sends and cube by way of the Services adapter, while CubeConditions lets the cube's flows read
 * the root's state. The getters work out what the screens show at the time of the call. Until the
 * first phase is set, the idle timer and the push registration are left alone.
 */
#include "RootState.h"

#include "link/clipboard/ClipboardExchange.h"
#include "link/core/PhotoAccess.h"
#include "link/core/TavrinLink.h"
#include "link/cube/CubeTrial.h"
#include "link/cube/MacCubePairing.h"
#include "outgoing/OutgoingLink.h"
#include "outgoing/PhoneOutgoingTransfer.h"
#include "platform/accessibility/Announcer.h"
#include "platform/urls/UrlOpener.h"

#include <QLoggingCategory>
#include <QVariantMap>

namespace tavrin::app {

namespace {
Q_LOGGING_CATEGORY(lcRoot, "local.tavrin-vask.Root")

// Seconds between the desktop asking for setup and the cube showing.
constexpr double kSetupRequestDelay = 0.35;
// Seconds a clipboard notice shows.
constexpr double kClipboardNoticeSeconds = 4.0;

// A trial counts as running in each stage but Ready, so a Returned one still does. Without a trial
// the answer is false.
bool trialRunning(link::TavrinLink& link) {
    const auto& trial = link.trial().phoneTrial();
    return trial && trial->stage != link::PhoneTrial::Stage::Ready;
}

bool trialReturned(link::TavrinLink& link) {
    const auto& trial = link.trial().phoneTrial();
    return trial && trial->stage == link::PhoneTrial::Stage::Returned;
}
} // namespace

// What the pairing cube's flows read of the root.
class RootState::CubeConditions final : public CubeFlowConditions {
public:
    explicit CubeConditions(const RootState& root) : root_(root) {}

    // The flows get a plain yes or no: access that makes photosUsable() true is reported as
    // Authorized, and anything less as Denied.
    photostore::AuthorizationStatus photoAuthorization() const override {
        return root_.photosUsable() ? photostore::AuthorizationStatus::Authorized
                                    : photostore::AuthorizationStatus::Denied;
    }
    bool sceneActive() const override { return root_.phase_ == Phase::Active; }
    bool sceneInBackground() const override { return root_.phase_ == Phase::Background; }
    bool reduceMotion() const override { return root_.reduceMotion_; }
    bool cameraPresented() const override { return root_.camera_.presented(); }
    // A camera issue that is still set counts as busy, just as a running request does.
    bool cameraBusy() const override { return root_.camera_.requesting() || root_.camera_.issue().has_value(); }
    bool outgoingIdle() const override { return root_.outgoing_->phase() == outgoing::PhoneOutgoingTransfer::Phase::Idle; }
    bool outgoingFailureShown() const override { return root_.outgoing_->failure().has_value(); }
    bool fileDragUsesFooter() const override { return false; }

private:
    const RootState& root_;
};

// What the scene's activity starts and stops: the desktop link, and the phone-peer link with its nearby
// pairing where the root has one.
class RootState::Services final : public SceneServices {
public:
    explicit Services(RootState& root) : root_(root) {}

    void setLinksActive(bool active) override {
        root_.link_.setActive(active);
        if (root_.phone_) {
            root_.phone_->link().setActive(active);
        }
    }
    void setMacCubeDiscoveryActive(bool active) override { root_.link_.macCube().setDiscoveryActive(active); }
    void setPhoneDiscoveryActive(bool active, bool announcesWithdrawal) override {
        if (root_.phone_) {
            root_.phone_->pairing().setDiscoveryActive(active, announcesWithdrawal);
        }
    }
    // One queue holds the jobs of both links, so each link's jobs are cancelled by a call of their
    // own. The flag is true for the phone link and false for the desktop's.
    void cancelAllSends() override {
        root_.outgoing_->cancel(*root_.outgoingLink_, false);
        if (root_.phoneOutgoingLink_) {
            root_.outgoing_->cancel(*root_.phoneOutgoingLink_, true);
        }
    }
    void interruptRunningSend() override { root_.outgoing_->appDidEnterBackground(); }
    void resumeSends() override { root_.outgoing_->appDidBecomeActive(); }
    void cancelCubeSave() override { root_.cube_->cancelSave(); }
    void resumeCubeSave() override { root_.cube_->resumePendingSave(); }
    void presentPairingCube() override { root_.presentPairingCube(); }
    void dismissPhonePairing() override { root_.cube_->phone().dismissPhonePairing(); }
    // The fields are written directly instead of through setIncomingTavrinVisible, so a single
    // notify() covers all three.
    void clearIncoming() override {
        root_.cube_->flows().state().incomingPairingCube.reset();
        root_.incomingTavrinVisible_ = false;
        root_.incomingPhoneTavrinVisible_ = false;
        root_.notify();
    }
    void closeCubeAndCamera() override {
        root_.cube_->flows().state().cubePresented = false;
        root_.camera_.reset();
        root_.notify();
    }
    bool eitherLinkPaired() const override {
        return root_.link_.pairedKey().has_value() || (root_.phone_ && root_.phone_->link().pairedKey().has_value());
    }
    std::optional<QString> completedTrialReturnAssetID() const override {
        const auto trial = root_.link_.trial().completedPhoneTrial();
        return trial ? trial->returnAssetID : std::nullopt;
    }
    bool macTrialReturned() const override { return trialReturned(root_.link_); }
    // An open phone pairing counts as movement, and so does a transfer on either link or a running
    // trial. Code that changes one of these has to call refreshIdleTimer() as well, as the
    // handlers below do, or the timer keeps acting on the old answer.
    bool somethingMoves() const override {
        return root_.link_.isTransferring() || (root_.phone_ && root_.phone_->link().isTransferring()) ||
               trialRunning(root_.link_) || root_.cube_->flows().state().phonePairingMode.has_value();
    }

private:
    RootState& root_;
};

RootState::RootState(RootEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)), link_(environment_.link),
      settings_(environment_.defaults), sharedTheme_(environment_.keychain, environment_.shareAccessGroup),
      tabs_([this] {
          TabLockConditions conditions;
          // The cube is made in the constructor body, later than tabs_, so these conditions have
          // to cope with it not being there yet.
          conditions.incomingPairingCube = cube_ && cube_->flows().state().incomingPairingCube.has_value();
          conditions.incomingTavrinVisible = incomingTavrinVisible_;
          conditions.incomingPhoneTavrinVisible = incomingPhoneTavrinVisible_;
          conditions.macRemotePull = link_.remoteTavrinPull().has_value();
          // A transfer that the outgoing queue is sending over this link leaves the condition
          // false; one the queue knows nothing of sets it.
          conditions.macTransferNotQueued = link_.isTransferring() && !outgoing_->isSending(*outgoingLink_);
          // The phone side and phoneOutgoingLink_ both depend on environment_.phonePeer, so where
          // phone_ exists its outgoing link does too.
          if (phone_) {
              link::TavrinLink& phoneLink = phone_->link();
              conditions.phoneRemotePull = phoneLink.remoteTavrinPull().has_value();
              conditions.phoneTransferNotQueued =
                  phoneLink.isTransferring() && !outgoing_->isSending(*phoneOutgoingLink_);
          }
          return conditions;
      }),
      notices_(environment_.scheduler, [this](const QString& text) { announce(text); }),
      relay_(link_),
      notificationSetup_(environment_.scheduler, relay_, [this](const QString& text) { announce(text); }),
      delegate_(environment_.notificationCenter, environment_.remoteNotifications),
      pushLink_(std::make_shared<LinkPushLink>(link_)),
      outgoingLink_(std::make_unique<outgoing::TavrinOutgoingLink>(link_)),
      phoneOutgoingLink_(environment_.phonePeer != nullptr
                             ? std::make_unique<outgoing::TavrinOutgoingLink>(environment_.phonePeer->link)
                             : nullptr),
      outgoing_(outgoing::PhoneOutgoingTransfer::create(environment_.scheduler)),
      services_(std::make_unique<Services>(*this)),
      activity_(*services_, tabs_, notices_, settings_, sharedTheme_, environment_.idleTimer),
      camera_(environment_.camera, tabs_,
              {[this] { return photosUsable(); }, [this] { return phase_; }}),
      pushRegistration_(environment_.scheduler,
                        [this](bool ready, CancellationToken token) -> Task<> {
                            // A run with ready false has nothing to do. The token is handed on so
                            // that a registration under way can be cancelled.
                            if (ready) {
                                co_await delegate_.registerOn(pushLink_, std::move(token));
                            }
                        }),
      clipboardNoticeExpiry_(environment_.scheduler,
                             [this](std::optional<QUuid> id, CancellationToken token) -> Task<> {
                                 // No id means that no notice is showing, so there is nothing to
                                 // wait for.
                                 if (!id) {
                                     co_return;
                                 }
                                 co_await sleepFor(environment_.scheduler, kClipboardNoticeSeconds, token);
                                 // The id names the notice this wait began with, which need not be
                                 // the one showing four seconds later.
                                 link_.clipboard().dismissClipboardNotice(*id);
                             }) {
    if (environment_.phonePeer) {
        phone_ = std::make_unique<PhonePeer>(*environment_.phonePeer, environment_.scheduler, environment_.photoAccess);
    }
    cubeConditions_ = std::make_unique<CubeConditions>(*this);
    cube_ = std::make_unique<RootCube>(RootCube::Environment{
        environment_.scheduler, settings_, link_,
        phone_ ? phone_->cube() : static_cast<CubePhonePairing&>(noPhone_), *cubeConditions_, tabs_,
        environment_.cubePhotos ? *environment_.cubePhotos : static_cast<CubePhotoLibrary&>(noCubePhotos_),
        environment_.cubeFiles ? *environment_.cubeFiles : static_cast<CubeFileLibrary&>(noCubeFiles_),
        [this](const QString& text, const QString& symbol) { notices_.showNotice(text, symbol); },
        [this](const QString& text) { announce(text); }});
    cube_->flows().onChanged = [this] {
        // The phone pairing view, while open, keeps the screen awake.
        refreshIdleTimer();
        notify();
    };
    macStatus_.follow(link_);
    pixelTransferDemoPresented_ = environment_.pixelTransferDemoRequested;
    const auto changedModel = [this] { notify(); };
    notices_.onChanged = changedModel;
    notificationSetup_.onChanged = changedModel;
    camera_.onChanged = changedModel;
    files_.onChanged = changedModel;
    tabs_.onChanged = [this] {
        // The link hears whether the Clipboard tab is the selected one, at once and on each change.
        const bool clipboard = tabs_.selection() == Section::Clipboard;
        // This callback runs for other changes of the tabs too, so the link is told only when the
        // answer differs from what it already holds.
        if (clipboard != link_.clipboard().tabVisible()) {
            link_.clipboard().setClipboardTabVisible(clipboard);
        }
        cube_->flows().arrivalsChanged();
        notify();
    };
    // The callback above hears only of later changes, so the starting tab is reported once by
    // hand.
    link_.clipboard().setClipboardTabVisible(tabs_.selection() == Section::Clipboard);
    wireLink();
    wirePhoneLink();
    wireOutgoing();
    // The first look comes after all the wiring; later ones are made by notify().
    cube_->phone().observe();
}

RootState::~RootState() {
    // A running job's task keeps the queue alive, but the links its jobs send through go with the root:
    // every job of theirs ends now, quietly (nothing is left to tell), and never touches them again.
    QObject::disconnect(outgoing_.get(), nullptr, this, nullptr);
    outgoing_->cancel(*outgoingLink_, false);
    if (phoneOutgoingLink_) {
        outgoing_->cancel(*phoneOutgoingLink_, true);
    }
}

// Access is asked for on each call and not remembered, because it can change while the application
// runs. The tabs, camera, cube and scene activity all get their answer from here.
bool RootState::photosUsable() const { return environment_.photoAccess.hasInteractiveAccess(); }

outgoing::OutgoingLink& RootState::outgoingLink() { return *outgoingLink_; }

outgoing::OutgoingLink* RootState::phoneOutgoingLink() { return phoneOutgoingLink_.get(); }

// Called once from the constructor, after the cube is made, because several handlers use cube_
// without a check. Each connection has the root as its context object and so ends with it.
void RootState::wireLink() {
    using link::TavrinLink;
    const auto changedLink = [this] {
        // Whether the desktop is ready for native push is asked again on each of these changes,
        // before the screens are told.
        updatePushRegistration();
        notify();
    };
    connect(&link_, &TavrinLink::statusChanged, this, changedLink);
    connect(&link_, &TavrinLink::capabilitiesChanged, this, changedLink);
    connect(&link_, &TavrinLink::peerDisplayNameChanged, this, changedLink);
    connect(&link_, &TavrinLink::remoteTavrinPullChanged, this, [this] { notify(); });
    connect(&link_, &TavrinLink::isTransferringChanged, this, [this] {
        refreshIdleTimer();
        notify();
    });
    connect(&link_.trial(), &link::CubeTrial::phoneTrialChanged, this, [this] {
        refreshIdleTimer();
        cube_->flows().trialStageChanged();
        notify();
    });
    connect(&link_, &TavrinLink::setupRequested, this, [this] {
        setupRequestDelay_ = environment_.scheduler.after(kSetupRequestDelay, [this] {
            // Pairing and phase are checked when the delay is over and not when the request comes
            // in. If the desktop gets paired or the scene stops being active within those 0.35
            // seconds, the cube does not open.
            if (!link_.pairedKey() && phase_ == Phase::Active) {
                presentPairingCube();
            }
        });
    });
    // A cube pairing owes the cube's save once the pairing settles.
    connect(&link_, &TavrinLink::pairingCompleted, this, [this] { cube_->flows().pairingCompleted(); });
    // Sends to a desktop that is no longer paired are dropped, and the cube is closed along with
    // them.
    connect(&link_, &TavrinLink::pairingForgotten, this, [this] {
        outgoing_->cancel(*outgoingLink_, false);
        cube_->flows().state().cubePresented = false;
        notify();
    });
    // The root emits this signal itself, in chooseBadgeAction, after a successful revoke. A
    // pairing the user ends from the badge thus leads to the cube for a new one, while
    // pairingForgotten above closes it.
    connect(&link_, &TavrinLink::pairingForgottenLocally, this, [this] { presentPairingCube(); });
    wireArrivals(link_);
    connect(&link_, &TavrinLink::photoFallback, this,
            [this](const QString& name, bool denied) { notices_.showPhotoFallbackNotice(name, denied); });
    connect(&link_, &TavrinLink::webPushSetupResult, this,
            [this](const QUuid& id, bool accepted) { notificationSetup_.receiveAnswer(id, accepted); });

    link::ClipboardExchange& clipboard = link_.clipboard();
    connect(&clipboard, &link::ClipboardExchange::activityChanged, this, [this] {
        // Waiting is the one activity that is spoken; the others pass in silence.
        if (link_.clipboard().activity() == link::ClipboardActivity::Waiting) {
            announce(QStringLiteral("Waiting for Mac"));
        }
    });
    connect(&clipboard, &link::ClipboardExchange::noticeChanged, this, [this] {
        const auto& notice = link_.clipboard().notice();
        const std::optional<QUuid> id = notice ? std::optional(notice->id) : std::nullopt;
        if (notice) {
            announce(notice->text);
        }
        // A cleared notice passes no id, which takes the early return in the expiry task.
        clipboardNoticeExpiry_.update(id);
    });
    clipboardNoticeExpiry_.update(std::nullopt);
}

// Wires less than wireLink does: trials, setup requests, push and the clipboard are handled for
// the desktop link alone. Without a phone peer there is nothing to connect.
void RootState::wirePhoneLink() {
    if (!phone_) {
        return;
    }
    using link::TavrinLink;
    TavrinLink& phoneLink = phone_->link();
    const auto changedLink = [this] { notify(); };
    connect(&phoneLink, &TavrinLink::statusChanged, this, changedLink);
    connect(&phoneLink, &TavrinLink::peerDisplayNameChanged, this, changedLink);
    connect(&phoneLink, &TavrinLink::remoteTavrinPullChanged, this, changedLink);
    connect(&phoneLink, &TavrinLink::isTransferringChanged, this, [this] {
        refreshIdleTimer();
        notify();
    });
    connect(&phone_->pairing(), &pairing::PhonePeerPairing::changed, this, changedLink);
    // Sends waiting for a phone whose pairing is gone would wait for good.
    connect(&phoneLink, &TavrinLink::pairingForgotten, this, [this] {
        outgoing_->cancel(*phoneOutgoingLink_, true);
        notify();
    });
    connect(&phoneLink, &TavrinLink::pairingForgottenLocally, this, [this] { presentPairingCube(); });
    wireArrivals(phoneLink);
}

// Both links share this, so items from the desktop and from another phone reach the same tabs and
// notices. Photo access is read for each batch as it arrives, not once at wiring time.
void RootState::wireArrivals(link::TavrinLink& link) {
    connect(&link, &link::TavrinLink::batches, this,
            [this](const std::vector<link::PreviewArrival>& batch) { tabs_.receiveArrivals(batch, photosUsable()); });
    connect(&link, &link::TavrinLink::receptionEvent, this,
            [this](const link::FileReception& event) { notices_.showFileNotice(event); });
}

void RootState::wireOutgoing() {
    using outgoing::PhoneOutgoingTransfer;
    connect(outgoing_.get(), &PhoneOutgoingTransfer::failureChanged, this, [this] { notify(); });
    connect(outgoing_.get(), &PhoneOutgoingTransfer::phaseChanged, this, [this] { notify(); });
    // A retraction needs the tab its item was sent from, so that tab is brought up first. If the
    // tabs refuse to show it, the root finishes the retraction itself by its id; if they agree,
    // finishing is left to whoever shows it.
    connect(outgoing_.get(), &PhoneOutgoingTransfer::retractionChanged, this, [this] {
        const auto& retraction = outgoing_->retraction();
        // The signal also comes when a retraction is cleared, and then there is no tab to show.
        if (!retraction) {
            return;
        }
        const Section source =
            retraction->preview.source == link::Destination::Files ? Section::Files : Section::Photos;
        // The cube or the camera in front hides the tabs, and showTransferSource has to know that
        // to decide.
        const bool covered = cubePresented() || camera_.presented();
        if (!tabs_.showTransferSource(source, covered)) {
            outgoing_->finishRetraction(retraction->id());
        }
    });
}

void RootState::setScenePhase(Phase phase) {
    // A repeated phase is dropped. The first call gets through even if its phase equals the
    // initial value of phase_, because phaseKnown_ is still false then.
    if (phaseKnown_ && phase == phase_) {
        return;
    }
    // Both fields are set before the calls below, since updatePushRegistration, CubeConditions and
    // the camera's callback read them.
    phase_ = phase;
    phaseKnown_ = true;
    activity_.update(phase, photosUsable());
    updatePushRegistration();
    notify();
}

void RootState::updatePushRegistration() {
    if (!phaseKnown_) {
        return;
    }
    // Registration is wanted only while the scene is active and the desktop link is ready for it.
    // If either ends, the next update passes false.
    pushRegistration_.update(phase_ == Phase::Active && pushLink_->readyForNativePush());
}

void RootState::refreshIdleTimer() {
    // Link and cube callbacks can arrive before the first scene phase, and until then there is no
    // phase to judge by.
    if (phaseKnown_) {
        activity_.refreshIdleTimer(phase_, photosUsable());
    }
}

void RootState::openUrl(const QUrl& url) { notificationSetup_.receiveUrl(url); }

void RootState::selectTab(int section) {
    // The value arrives as a plain int, so it is checked before the cast. Clipboard is taken to be
    // the last Section: with a new one added after it, this bound has to move or the new tab
    // cannot be selected.
    if (section < 0 || section > static_cast<int>(Section::Clipboard)) {
        return;
    }
    tabs_.selectTab(static_cast<Section>(section));
}

// Takes the number that badgeMenu() put under "action" for the chosen item. A number that matches
// no case does nothing.
void RootState::chooseBadgeAction(int action) {
    using Action = BadgeMenuItem::Action;
    switch (static_cast<Action>(action)) {
    case Action::OpenPairing:
        presentPairingCube();
        return;
    case Action::OpenPhonePairing:
        openPhoneSetup();
        return;
    case Action::ForgetMac:
        if (link_.revokePairing()) {
            Q_EMIT link_.pairingForgottenLocally();
        }
        return;
    case Action::OpenNotifications:
        // Only offered while the desktop is paired; the web application answers through a setup URL.
        if (!link_.pairedKey()) {
            return;
        }
        // The acceptance window opens before the web application does, because a setup URL that
        // comes back while the window is closed is ignored.
        notificationSetup_.userChoseSetUp();
        if (!environment_.urlOpener.open(environment_.notificationWebApp)) {
            qCWarning(lcRoot).noquote() << "Could not open" << environment_.notificationWebApp.toDisplayString();
        }
        return;
    case Action::OpenDemo:
        openPixelTransferDemo();
        return;
    case Action::ForgetPhone:
        if (phone_) {
            if (phone_->link().revokePairing()) {
                Q_EMIT phone_->link().pairingForgottenLocally();
            }
            // The screens are refreshed here whether or not the revoke succeeded.
            notify();
        }
        return;
    case Action::None:
        return;
    }
}

void RootState::dismissNotificationMessage() { notificationSetup_.dismissMessage(); }

void RootState::dismissTransferFailure() { outgoing_->dismissFailure(); }

void RootState::presentPairingCube() { cube_->flows().presentPairingCube(); }

void RootState::openPhoneSetup() { cube_->flows().presentPhonePairingSetup(); }

void RootState::requestIncomingTab(link::Destination destination) {
    // A tab still landing keeps the screen: the new items queue behind it when their batch comes.
    if (tabs_.fileArrivals().empty() && tabs_.photoArrivals().empty()) {
        tabs_.selectIncomingTab(destination);
    }
}

void RootState::setIncomingTavrinVisible(bool phoneEdge, bool visible) {
    // The reference picks the flag for the edge in question, and setting it to the value it
    // already has tells no one. Both flags feed the tab lock conditions given to tabs_ in the
    // constructor.
    bool& shown = phoneEdge ? incomingPhoneTavrinVisible_ : incomingTavrinVisible_;
    if (shown != visible) {
        shown = visible;
        notify();
    }
}

void RootState::closePairing() { cube_->flows().closePairing(); }

void RootState::openPixelTransferDemo() {
    if (!pixelTransferDemoPresented_) {
        pixelTransferDemoPresented_ = true;
        notify();
    }
}

void RootState::closePixelTransferDemo() {
    if (pixelTransferDemoPresented_) {
        pixelTransferDemoPresented_ = false;
        notify();
    }
}

void RootState::photosUsabilityChanged() {
    if (phaseKnown_) {
        // setScenePhase drops an unchanged phase, so a change in photo access alone needs this
        // route of its own to the scene activity.
        activity_.update(phase_, photosUsable());
        notify();
    }
}

QString RootState::fileNoticeText() const {
    // With no notice the text is empty, and the other text getters below treat a missing value the
    // same way.
    return notices_.notice() ? notices_.notice()->text : QString();
}

QString RootState::fileNoticeSymbol() const {
    return notices_.notice() ? notices_.notice()->symbol : QString();
}

QString RootState::notificationSetupMessage() const { return notificationSetup_.message().value_or(QString()); }

QString RootState::transferFailureTitle() const {
    const auto& failure = outgoing_->failure();
    if (!failure) {
        return {};
    }
    // The app:: prefix is needed because the bare name would find this method, which takes no
    // argument, and hide the free function. The same goes for badgeContent and badgeMenu below.
    return app::transferFailureTitle(failure->toPhone);
}

QString RootState::transferFailureMessage() const {
    return outgoing_->failure() ? outgoing_->failure()->message : QString();
}

BadgePeer RootState::macPeer() const { return badgePeerOf(link_); }

// Without a phone side, a default BadgePeer takes the other phone's place in the badge and its
// menu.
BadgePeer RootState::phonePeer() const { return phone_ ? phone_->badgePeer() : BadgePeer{}; }

// Gathers a snapshot from the cube's flow state, the desktop link's trial and the tabs.
// badgeContent() passes it to statusControlLook to learn whether closing is on offer, so the badge
// and the status control judge by the same inputs.
StatusControlInputs RootState::statusControlInputs() const {
    const CubeFlowState& cube = cube_->flows().state();
    StatusControlInputs inputs;
    inputs.cubePresented = cube.cubePresented;
    inputs.phonePairingOpen = cube.phonePairingMode.has_value();
    inputs.phonePairingClosing = cube.phonePairingClosing;
    inputs.macTrialReturned = trialReturned(link_);
    inputs.selection = tabs_.selection();
    inputs.viewingPhoto = tabs_.viewingPhoto();
    inputs.photoChromeOpacity = tabs_.photoChromeOpacity();
    return inputs;
}

int RootState::badgeContent() const {
    const bool closeAvailable = statusControlLook(statusControlInputs()).closeAvailable;
    return static_cast<int>(app::badgeContent(phase_ == Phase::Active, closeAvailable, macPeer(), phonePeer()));
}

QVariantList RootState::badgeMenu() const {
    QVariantList items;
    for (const BadgeMenuItem& item : app::badgeMenu(macPeer(), phonePeer())) {
        // Enum values are stored as ints so that they fit into the variant map.
        items.append(QVariantMap{{QStringLiteral("kind"), static_cast<int>(item.kind)},
                                 {QStringLiteral("title"), item.title},
                                 {QStringLiteral("image"), item.image},
                                 {QStringLiteral("action"), static_cast<int>(item.action)},
                                 {QStringLiteral("actionTitle"), item.actionTitle}});
    }
    return items;
}

// Without a file library the task ends at once and files_ stays as it was. The coroutine holds
// only a reference to the layout, so the caller must keep that object alive until the task is
// done.
Task<> RootState::prepareFiles(double width, double viewportHeight, double displayScale,
                               const FilesGridLayout& layout, CancellationToken token) {
    if (!environment_.files) {
        co_return;
    }
    co_await files_.prepare(*environment_.files, layout, width, viewportHeight, displayScale,
                            LoadedFiles::kCaptionHeight, std::move(token));
}

void RootState::announce(const QString& text) { environment_.announcer.announce(text); }

// The cube looks before the signal goes out, so listeners read the state it has settled on. The
// check matters during construction, when a part may report a change before cube_ is made.
void RootState::notify() {
    // The phone cube's observations read much of the root, so they look again after every change.
    if (cube_) {
        cube_->phone().observe();
    }
    Q_EMIT changed();
}

} // namespace tavrin::app
