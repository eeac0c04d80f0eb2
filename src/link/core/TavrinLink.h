#pragma once

#include "link/clipboard/ClipboardExchange.h"
#include "link/connection/LinkNetwork.h"
#include "link/connection/LinkProblem.h"
#include "link/connection/PendingHandshakes.h"
#include "link/core/PhotoAccess.h"
#include "link/pairing/LinkKeychain.h"
#include "link/pairing/PairingKey.h"
#include "link/pairing/ShareRoute.h"
#include "link/presence/IncomingPreview.h"
#include "link/presence/OutgoingPreview.h"
#include "link/presence/PeerClock.h"
#include "link/presence/PreviewMessage.h"
#include "link/presence/RemotePreview.h"
#include "link/protocol/Capabilities.h"
#include "link/protocol/FrameTable.h"
#include "link/protocol/LinkTypes.h"
#include "link/protocol/WebPushSetup.h"
#include "link/transfer/FileReceiving.h"
#include "link/transfer/FileReception.h"
#include "link/transfer/FileSending.h"
#include "link/transfer/FileTransferError.h"
#include "link/transfer/IncomingFileStore.h"
#include "link/transfer/PreviewArrival.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Scheduler.h"
#include "platform/settings/Bundle.h"
#include "platform/settings/Defaults.h"
#include "platform/settings/Device.h"

#include <QObject>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::link {

// What a link needs from the rest of the system. All references must outlive the link.
struct LinkEnvironment {
    Scheduler& scheduler;
    LinkNetwork& network;
    Keychain& keychain;
    Defaults& defaults;
    const Bundle& bundle;
    const PhotoAccess& photoAccess;
    DeviceIdentity device;
    // The mac role's Downloads folder, where received files are placed.
    std::optional<QString> downloadsFolder = {};
    // The phone role's container tmp folder (on the file system of Documents), for partial files.
    std::optional<QString> temporaryFolder = {};
    // Stores the phone role's received files; without it the phone answers every file as failed.
    IncomingFileStore* incomingFileStore = nullptr;
    // The general pasteboard, for the clipboard exchange; without it nothing is written or cleared.
    pasteboard::Pasteboard* pasteboard = nullptr;
};

class CubeTrial;
class IncomingFile;
class MacCubePairing;

// The connection object to one kind of peer: finds it on the local network, authenticates it with the
// pairing's pre-shared key, negotiates the protocol version, keeps the connection alive, and keeps the
// pairing in the keychain. Everything runs on the main thread; network completions reach the link
// through guards, so a late completion for a released link or a replaced connection does nothing.
//
// The link's heart is a 1-second maintenance tick (maintainConnection) that handles deadlines,
// keep-alive and reconnects. disconnect() is the single failure path of a connection.
class TavrinLink final : public QObject {
    Q_OBJECT
    Q_PROPERTY(tavrin::link::Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString issue READ issueText NOTIFY issueChanged)
    Q_PROPERTY(QString peerDisplayName READ peerDisplayNameText NOTIFY peerDisplayNameChanged)

public:
    TavrinLink(Role role, bool sharingOnly, bool phonePeer, LinkEnvironment environment,
               QObject* parent = nullptr);
    ~TavrinLink() override;

    Role role() const { return role_; }
    bool sharingOnly() const { return sharingOnly_; }
    bool phonePeer() const { return phonePeer_; }

    // Published state.
    Status status() const { return status_; }
    const std::optional<QString>& issue() const { return issue_; }
    // What keeps a paired link from connecting, once it has lasted two seconds; none otherwise.
    const std::optional<LinkProblem>& problem() const { return problem_; }
    const std::optional<QString>& peerDisplayName() const { return peerDisplayName_; }
    const std::optional<QString>& shareDestinationName() const { return shareDestinationName_; }
    const std::optional<double>& remoteTavrinPull() const { return remoteTavrinPull_; }
    bool isTransferring() const { return isTransferring_; }
    const Capabilities& capabilities() const { return capabilities_; }
    bool isActive() const { return active_; }
    bool foundSharePeer() const { return foundSharePeer_; }
    bool completingPairing() const { return completingPairing_; }
    // Set when the link starts without interactive photo access: it serves only its stored pairing.
    bool receivesTrustedFilesOnly() const { return receivesTrustedFilesOnly_; }
    const std::optional<PairingKey>& pairedKey() const { return pairedKey_; }
    const std::vector<PairingKey>& revocations() const { return revocations_; }

    QString issueText() const { return issue_.value_or(QString()); }
    QString peerDisplayNameText() const { return peerDisplayName_.value_or(QString()); }

    // Whether the current connection runs as a share session (what senders of photos check).
    bool shareSession() const { return shareSession_; }

    bool hasInteractivePhotoAccess() const;
    bool canPreviewFiles() const;

    void setActive(bool active);
    // Forgets the issue last published, before a fresh attempt.
    void clearIssue() { setIssue(std::nullopt); }
    void maintainConnection();
    void disconnect();
    void stopTransport();

    // The pull this side shows its peer, as a pull byte (0 none, 1 full, 2...255 fractions).
    void setLocalSnapshot(std::uint8_t pullByte) { localSnapshot_ = pullByte; }

    // Pairing lifecycle.
    void startPairing(const PairingKey& key, double timeout, std::optional<net::Endpoint> directEndpoint);
    bool beginPhonePairing(const QString& secret, bool listens, bool requiresConfirmation,
                           std::optional<net::Endpoint> endpoint,
                           std::function<void(std::uint16_t)> listenerReady);
    void confirmPhonePairing(const QString& secret);
    bool savePairingIfNeeded(const PairingKey& key);
    void clearPendingPairing(std::optional<QString> issue);
    bool revokePairing();
    bool removePairing(const PairingKey& key);
    void abandonPairing();
    void abandonPhonePairing(const QString& secret);
    // Pairing through a PIN both sides know. The phone role listens under the PIN's pairing service and
    // receives a permanent code; the mac role dials the pairing services, hands over a new random code,
    // then dials the phone's new listener. False, and nothing starts, when the PIN is no valid code, the
    // link is not active, already paired, sharing-only or a phone-peer link.
    bool beginPinPairing(const QString& pin, double timeout);

    // Push registration relay.
    void updateNativePush(const std::optional<QByteArray>& token);
    bool sendWebPushRegistration(const QUuid& id, const QByteArray& data);
    // Installed by a host of a mac-role link to store the peer's registrations; each returns whether it
    // accepted the value. Arguments: the value and the pairing's service name.
    std::function<bool(const std::optional<QByteArray>&, const QString&)> registerNativePush;
    std::function<bool(const QByteArray&, const QString&)> registerWebPush;

    // Sends one file and returns the media time at which the receiver lands it, or nothing when it gave
    // none. Throws FileTransferFailure, CancellationError when cancelled before the header went out, or
    // what opening the file or onReadyToSend threw. A batch is a series of calls whose last is final.
    Task<std::optional<double>> sendFile(FileSend request, CancellationToken token = {});
    // Tells the receiver that a partly delivered batch will not be completed.
    void abortOutgoingBatch();
    // A local send is being prepared (the surface's send began and has not finished): the link counts as
    // transferring meanwhile, before any file of it is open.
    void setPreparingLocalTransfer(bool preparing);
    bool preparingLocalTransfer() const { return preparingLocalTransfer_; }

    // The share receiver of a mac-role link (the second link that listens for share sessions); nothing
    // on every other link.
    TavrinLink* shareReceiver();

    // How many connections are waiting for their TLS handshake on the listener.
    std::size_t pendingIncomingCount() const { return pendingIncoming_.size(); }

    // The application protocol of the current connection, once TLS agreed on one.
    std::optional<QString> connectionProtocol() const {
        const auto metadata = connection_ ? connection_->tlsMetadata() : std::nullopt;
        return metadata ? metadata->applicationProtocol : std::nullopt;
    }

    // The pairing cube's trial, and pairing by handing the cube to a nearby desktop.
    CubeTrial& trial() { return *trial_; }
    MacCubePairing& macCube() { return *macCube_; }

    // The clipboard exchange with the desktop (TavrinLinkClipboard.cpp): its state, the clipboard tab's
    // operations and, on a mac-role link, the desktop's answers.
    ClipboardExchange& clipboard() { return *clipboard_; }
    const ClipboardExchange& clipboard() const { return *clipboard_; }

    // Live drag previews and surface pull, both ways. All of it is fire-and-forget: unmet conditions and
    // oversize pictures are dropped silently.
    using RemotePreview = link::RemotePreview;
    // The local surface pull, 0...1, or nothing when the side zone is closed.
    void setTavrinPull(std::optional<double> pull);
    const std::optional<TavrinFilePreview>& localFilePreview() const { return outgoingPreview_.preview(); }
    void trackFilePreview(const QUuid& id, const TavrinFilePreview::Pose& pose);
    void setFilePreviewImage(const std::optional<QByteArray>& image, const QUuid& id);
    void setFilePreviewItems(const std::vector<TavrinFilePreview::Item>& items, const QUuid& id,
                             std::optional<bool> photosOnly);
    // `forLanding` lets a released drag send the picture of an item no longer in its list.
    void setFilePreviewItemImage(const std::optional<QByteArray>& image, const QUuid& itemID, const QUuid& id,
                                 bool forLanding);
    void releaseFilePreview(double time);
    // Clears the preview at a media time, or at once.
    void finishFilePreview(std::optional<double> time);
    void clearFilePreview(bool onlyWhileDragging);
    // The peer's drag as received, and what of it the overlay may draw.
    const std::optional<TavrinFilePreview>& remoteFilePreview() const { return incomingPreview_.remote; }
    RemotePreview& remotePreview() { return remotePreview_; }
    // The peer's surface pull as its last snapshot said, shown or not.
    const std::optional<double>& receivedPull() const { return receivedPull_; }
    bool canPresentRemoteDrag() const;
    void presentRemoteDrag();
    void updatePresentedPull();
    // Seconds to add to local media time for the peer's clock; 0 until a probe was answered.
    double clockOffset() const { return peerClock_.offset(); }
    bool supportsHighResolutionPreview() const { return capabilities_.highResolutionPreview; }
    bool supportsBatches() const { return capabilities_.batches; }

Q_SIGNALS:
    void statusChanged();
    void issueChanged();
    void problemChanged();
    void peerDisplayNameChanged();
    void shareDestinationNameChanged();
    void remoteTavrinPullChanged();
    void capabilitiesChanged();
    void isTransferringChanged();

    void pairingCompleted();
    void setupRequested();
    void pairingForgotten(const QString& serviceName);
    void pairingForgottenLocally();
    void webPushSetupResult(const QUuid& id, bool accepted);

    // File reception.
    void receiving(tavrin::link::Destination destination);
    void receptionEvent(const tavrin::link::FileReception& reception);
    void batches(const std::vector<tavrin::link::PreviewArrival>& arrivals);
    // A file meant for the photo library was kept in the file library instead.
    void photoFallback(const QString& name, bool permissionDenied);

    // Live previews: the local drag changed in a way views of the departing card show; the peer's drag
    // as received changed.
    void localFilePreviewChanged();
    void remoteFilePreviewChanged();

private:
    friend class CubeTrial;
    friend class MacCubePairing;

    using ConnectionPtr = std::shared_ptr<LinkConnection>;
    // Readers get the connection back from the read, so no handler stored in a connection holds it.
    using ReadHandler = std::function<void(const ConnectionPtr&, const QByteArray&)>;
    using NameHandler = std::function<void(const ConnectionPtr&, const QString&)>;

    double now() const { return environment_.scheduler.clock().mediaTime(); }

    // setActive(false), and disconnect() and stopTransport() under it, with what a reception they end is
    // told: `interruption` (the connection ended, or Photos access changed).
    void deactivate(const FileReception& interruption);
    void stopTransport(const FileReception& interruption);
    void disconnect(const FileReception& interruption);

    // Cancels a network object and destroys it on a later turn: it may be the one whose callback is
    // running now.
    template <class T> void retire(std::shared_ptr<T> object) {
        if (object) {
            object->cancel();
            environment_.scheduler.after(0, [doomed = std::move(object)] {}).release();
        }
    }
    QString roleWordForItems() const;

    // Published setters: assign and notify only on change.
    void setStatus(Status status);
    void setIssue(std::optional<QString> issue);
    void updateProblem();
    void setPeerDisplayName(std::optional<QString> name);
    void setShareDestinationName(std::optional<QString> name);
    void setRemoteTavrinPull(std::optional<double> pull);
    void setCapabilities(const Capabilities& capabilities);
    void updateTransferActivity();

    // Connections (TavrinLinkConnection.cpp).
    void attach(const ConnectionPtr& connection, const PairingKey& key, bool sharing);
    void acceptIncoming(const ConnectionPtr& connection, const PairingKey& key, bool sharing);
    void handleConnectionState(const ConnectionPtr& connection, const PairingKey& key, bool sharing,
                               ConnectionState state, std::optional<net::Error> error);
    void connectionReady(const ConnectionPtr& connection, const PairingKey& key, bool sharing);
    void dial(const net::Endpoint& endpoint, const PairingKey& key, ConnectionPurpose purpose);
    void listen(const PairingKey& key, const QString& name, bool sharing);
    void handleListenerState(LinkListener* listener, bool sharing, bool fixedPort, ListenerState state,
                             std::optional<net::Error> error);
    void handleNewConnection(LinkListener* listener, const PairingKey& key, bool sharing,
                             const ConnectionPtr& connection);
    void browse();
    void handleBrowseResults(LinkBrowser* browser, const std::vector<dnssd::BrowseResult>& results);
    void handleBrowserState(LinkBrowser* browser, BrowserState state, std::optional<net::Error> error);
    void connectToPhone();
    void connectToShareReceiver(const PairingKey& key);
    void dialPhonePeer(const PairingKey& key);
    std::optional<QString> localNetworkIssue() const;

    // Frames (TavrinLinkFrames.cpp).
    void send(const QByteArray& bytes, const ConnectionPtr& connection);
    void receive(const ConnectionPtr& connection, std::size_t count, ReadHandler handle);
    void receiveMessage(const ConnectionPtr& connection, const PairingKey& key);
    void dispatchFrame(const ConnectionPtr& connection, const PairingKey& key, std::uint8_t typeByte);
    void receiveLengthPrefixed(const ConnectionPtr& connection, FileMessage type, ReadHandler handle);
    void handleSnapshot(std::uint8_t byte, const ConnectionPtr& connection, const PairingKey& key);
    void sendSnapshot(const ConnectionPtr& connection);
    void startShareSession(const ConnectionPtr& connection, const PairingKey& key);
    void receiveDeviceName(const ConnectionPtr& connection, NameHandler handle);
    void receiveShareDestination(const ConnectionPtr& connection, const PairingKey& key);
    void receivePeerDisplayName(const ConnectionPtr& connection, const PairingKey& key);
    void receiveWebPushSetup(const ConnectionPtr& connection, const PairingKey& key);
    bool sendWebPushSetup(const WebPushSetup& message, const ConnectionPtr& connection);
    FrameContext frameContext() const;

    // File transfers (TavrinLinkFiles.cpp): the sending and receiving components, what they see of the
    // link, and the reading of their frames.
    class TransferLinkHost;
    void setUpTransfers();
    void receiveFileHeader(const ConnectionPtr& connection, const PairingKey& key);
    void receiveFileChunk(const ConnectionPtr& connection, const PairingKey& key);
    // The next frame: its type byte when it came with the chunk, else read now.
    void continueAfterChunk(const ConnectionPtr& connection, const PairingKey& key,
                            std::optional<std::uint8_t> nextType);
    void receiveFileReceipt(const ConnectionPtr& connection, const PairingKey& key, FileMessage type);
    // The peer's batch lands at `destination`: the phone shows its drag from now on.
    void routeIncomingBatch(Destination destination);
    // Ends the transfers of a dropped connection; whether a reception was open.
    bool endTransfers();

    // Live previews (TavrinLinkOutgoingPreview.cpp, TavrinLinkIncomingPreview.cpp, TavrinLinkClock.cpp).
    // Work for later that runs only while the current connection is still the link's.
    ScheduledWork afterOnConnection(double delay, std::function<void(const ConnectionPtr&)> work);
    void sendPreviewPose(const ConnectionPtr& connection);
    void sendPreview(const PreviewMessage& message, const ConnectionPtr& connection);
    void receivePreview(const ConnectionPtr& connection, const PairingKey& key);
    void handlePreview(const PreviewMessage& message, const ConnectionPtr& connection);
    void handlePreviewPose(const PreviewMessage& message);
    void setRemoteFilePreview(std::optional<TavrinFilePreview> preview);
    // The peer's released drag a received file belongs to.
    std::optional<TavrinFilePreview> previewFor(const IncomingFile& file) const;
    // Ends both previews with the connection; nothing is sent.
    void endPreviews();
    void probeClock(const ConnectionPtr& connection);
    bool isListeningPhonePeer() const;
    void handleClockMessage(const PreviewMessage& message, const ConnectionPtr& connection);

    // Pairing upkeep (TavrinLinkPairing.cpp).
    void maintainRevocations();
    void addRevocation(const PairingKey& key);
    std::optional<PairingKey> trustedReceptionKey() const;
    void updateShareReceiver();

    // Share route (TavrinLinkShareRoute.cpp).
    void advertiseSharePort(const ConnectionPtr& connection);
    void receiveSharePort(const ConnectionPtr& connection, const PairingKey& key);
    void cacheShareRoute(std::uint16_t port, const LinkConnection& connection, const PairingKey& key);
    std::optional<ShareRoute> readShareRoute(const PairingKey& key) const;

    // PIN key exchange (TavrinLinkPinExchange.cpp).
    void exchangeKey(const ConnectionPtr& connection);
    void sendHandoffPort(std::uint16_t port);

    // Unpairing exchange (TavrinLinkUnpairing.cpp).
    QString forgetServiceName(const PairingKey& key, bool ownListener) const;
    void listenForRevocation(const PairingKey& key);
    void sendRevocation(const PairingKey& key);
    void acceptRevocation(const ConnectionPtr& connection, const PairingKey& key);
    void exchangeRevocation(const ConnectionPtr& connection, const PairingKey& key, bool sending);
    // The exchange's time limit, and its end when the connection fails.
    void watchRevocation(const ConnectionPtr& connection, const PairingKey& key, bool sending);
    // On a ready connection: the protocol check, then the request (when sending) and the one-byte answer.
    void beginRevocationExchange(const ConnectionPtr& connection, const PairingKey& key, bool sending);
    void receiveForgetRequest(const ConnectionPtr& connection, const PairingKey& key, const QByteArray& data);
    void receiveForgetReply(const ConnectionPtr& connection, const PairingKey& key, const QByteArray& data);
    bool isCurrentRevocation(const LinkConnection* connection, const QString& serviceName,
                             bool sending) const;
    void finishRevocation(const LinkConnection* connection, const QString& serviceName);
    void stopRevocationTransport();

    const Role role_;
    const bool sharingOnly_;
    const bool phonePeer_;
    LinkEnvironment environment_;
    Logger shareLog_;
    Logger phonePairingLog_;
    LinkKeychain keychain_;

    // Published.
    Status status_ = Status::Unpaired;
    std::optional<QString> issue_;
    std::optional<LinkProblem> problem_;
    std::optional<double> peerCodeDiffersSince_;
    std::optional<QString> peerDisplayName_;
    std::optional<QString> shareDestinationName_;
    std::optional<double> remoteTavrinPull_;
    bool isTransferring_ = false;
    Capabilities capabilities_;

    // Activity.
    bool active_ = false;
    bool receivesTrustedFilesOnly_ = false;
    ScheduledWork timer_;

    // Pairing.
    std::optional<PairingKey> pairedKey_;
    std::optional<PairingKey> pin_;
    std::optional<PairingKey> offeredKey_;
    std::vector<PairingKey> revocations_;
    std::optional<double> pairingDeadline_;
    bool completingPairing_ = false;
    bool phonePairingRequiresConfirmation_ = false;
    // This attempt's key reached a peer: the link sent it a snapshot under the key, after which the peer
    // may have saved the pairing. Only then does an abandoned phone pairing owe the peer an unpairing.
    bool pendingPairingReachedPeer_ = false;
    std::function<void(std::uint16_t)> phonePairingListenerReady_;
    std::unique_ptr<TavrinLink> shareReceiver_;

    // Transport.
    std::unique_ptr<LinkListener> listener_;
    std::unique_ptr<LinkBrowser> browser_;
    std::vector<net::Endpoint> endpoints_;
    std::map<QString, std::vector<net::Endpoint>> phonePeerEndpoints_;
    std::size_t phonePeerEndpointOffset_ = 0;
    std::optional<net::Endpoint> directPairingEndpoint_;
    std::optional<net::Endpoint> lastPairingEndpoint_;
    double shareDiscoveryStartedAt_ = 0;
    bool triedCachedShareRoute_ = false;
    bool triedNamedShareService_ = false;
    bool foundSharePeer_ = false;
    bool shouldReuseSharePort_ = true;
    double nextLegacyShareAttempt_ = 0;
    ConnectionPtr connection_;
    std::weak_ptr<LinkConnection> pairingHandoff_;

    // Unpairing exchange: the listener for the saved key, one outgoing exchange per pending key (by
    // service name) and at most one incoming exchange, each with its own time limit.
    struct RevocationExchange {
        ConnectionPtr connection;
        ScheduledWork deadline;
    };
    std::unique_ptr<LinkListener> revocationListener_;
    std::optional<QString> revocationListenerKey_; // code
    std::map<QString, RevocationExchange> revocationConnections_;
    std::optional<RevocationExchange> incomingRevocation_;

    // Incoming connections still in their TLS handshake, on the link's listener and on the forget
    // listener. They never take or contest a slot before they are authenticated.
    PendingHandshakes pendingIncoming_{environment_.scheduler, 5.0,
                                       [this](ConnectionPtr connection) { retire(std::move(connection)); }};
    PendingHandshakes pendingRevocations_{environment_.scheduler, 4.0,
                                          [this](ConnectionPtr connection) { retire(std::move(connection)); }};

    // Per connection.
    bool shareSession_ = false;
    std::uint8_t localSnapshot_ = 0;
    std::optional<double> receivedPull_;
    PeerClock peerClock_;

    // File transfers: where the peer's batch lands, once known (a desktop's drag shows on the phone only
    // then), and the sending and receiving halves.
    std::optional<Destination> incomingRoute_;
    // A local send is being prepared (set by the surface), which counts as transferring.
    bool preparingLocalTransfer_ = false;
    std::unique_ptr<TransferHost> transferHost_;
    std::unique_ptr<FileSending> fileSending_;
    std::unique_ptr<FileReceiving> fileReceiving_;

    struct AdvertisedPort {
        std::uint16_t port = 0;
        double at = 0;
    };
    std::optional<AdvertisedPort> lastAdvertisedSharePort_;

    // Live previews: the local drag and its throttles, the peer's drag, and what the overlay draws.
    OutgoingPreview outgoingPreview_;
    IncomingPreview incomingPreview_;
    RemotePreview remotePreview_;
    Logger previewLog_{"local.tavrin-vask", "PreviewTiming"};

    // Liveness, in media-clock seconds.
    double lastReceived_ = 0;
    double lastSent_ = 0;
    double retryAfter_ = 0;

    // Cube trial and cube pairing (CubeTrial.cpp, MacCubePairing.cpp).
    std::unique_ptr<CubeTrial> trial_;
    std::unique_ptr<MacCubePairing> macCube_;
    // Clipboard (TavrinLinkClipboard.cpp): frames of type 6 read in pieces within a deadline.
    class ClipboardLinkHost;
    void setUpClipboard();
    void receiveClipboard(const ConnectionPtr& connection, const PairingKey& key);
    void receiveClipboardPiece(const ConnectionPtr& connection, const PairingKey& key,
                               std::shared_ptr<QByteArray> payload, std::uint32_t remaining, double deadline);
    std::unique_ptr<ClipboardHost> clipboardHost_;
    std::unique_ptr<ClipboardExchange> clipboard_;

    // Last: callbacks check it, and it ends before the members above go.
    Lifetime lifetime_;
};

} // namespace tavrin::link
