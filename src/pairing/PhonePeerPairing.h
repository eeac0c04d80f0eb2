#pragma once

#include "link/connection/LinkNetwork.h"
#include "link/core/PhotoAccess.h"
#include "link/presence/TavrinFilePreview.h"
#include "link/protocol/LinkTypes.h"
#include "pairing/ClaimExchange.h"
#include "pairing/CubeReceipt.h"
#include "pairing/CubeRecords.h"
#include "pairing/HeldPreview.h"
#include "pairing/IncomingOffers.h"
#include "pairing/IncomingPull.h"
#include "pairing/OfferIntake.h"
#include "pairing/OutgoingOffer.h"
#include "pairing/PairingProof.h"
#include "pairing/PeerLink.h"
#include "pairing/PreviewConnection.h"
#include "pairing/RefusedRecords.h"
#include "pairing/ReversePullRequests.h"
#include "platform/crypto/X25519PrivateKey.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/Scheduler.h"

#include <QObject>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::pairing {

// Why the last offered cube went away.
struct Departure {
    QUuid id;
    QByteArray offerId;
    DepartureReason reason;
    double height = 0;
    double parkedAtUnix = 0;
    bool outgoing = false;
    std::optional<link::TavrinFilePreview::Pose> pose;

    bool operator==(const Departure&) const = default;
};

// Pairs this phone with a nearby phone by handing it the cube: finds nearby phones on the cube service and
// announces this one, reads the offers aimed at it, and parks a released cube as an offer for one phone.
// Main thread only; every wait runs on the scheduler.
class PhonePeerPairing final : public QObject {
    Q_OBJECT

public:
    struct Environment {
        link::LinkNetwork& network;
        Scheduler& scheduler;
        PeerLink& link;
        const link::PhotoAccess& photos;
        QUuid discoveryId;   // the same for the whole process
        QString displayName; // this phone's name as others list it
    };

    // Timings of the flows, in seconds.
    static constexpr double kDiscoveryRetryDelay = 1.0;
    static constexpr double kNearbySearchLimit = 30.0;
    static constexpr double kNearbyCollection = 1.5;
    static constexpr double kOfferLifetime = 30.0;
    static constexpr double kEndedOfferAnnouncement = 2.0;

    explicit PhonePeerPairing(Environment environment);
    ~PhonePeerPairing() override;

    // Made once per process: names the presence service and every record this phone publishes.
    static QUuid processDiscoveryId();

    // Tests put their own in place of the offer intake and the preview streams.
    void setOfferTransport(OfferTransport* transport) { transport_ = transport; }
    void setPreviewStreams(PreviewStreams* streams) { previewStreams_ = streams; }

    // Published state; `changed` follows every change.
    const std::vector<Offer>& offers() const { return offers_; }
    const std::optional<QString>& issue() const { return issue_; }
    const std::optional<Departure>& departure() const { return departure_; }
    bool searchingNearby() const { return searchingNearby_; }
    const std::vector<NearbyPhone>& nearbyChoices() const { return nearbyChoices_; }
    const std::vector<NearbyPhone>& nearbyPhones() const { return nearbyPhones_; }
    const std::optional<ParkedOffer>& parking() const { return parking_; }
    const std::optional<OutgoingOffer>& outgoing() const { return outgoing_; }
    bool discovering() const { return browser_ != nullptr && presenceListener_ != nullptr; }
    // A decline is still on its way to the giving phone.
    bool declining() const { return declineConnection_ != nullptr; }
    // The raw public key this phone announces, while discovery runs.
    std::optional<QByteArray> presenceKey() const;
    // A claim or a pull has committed and the pairing is being completed.
    bool completing() const { return completing_; }
    // Giving phone: how far the receiving phone pulls the cube, 0...1.
    const std::optional<double>& remotePull() const { return remotePull_; }
    // Receiving phone: the offer being pulled.
    const std::optional<Offer>& pullingOffer() const { return pull_.offer(); }
    const std::optional<CubeReceipt>& receivedCube() const { return receivedCube_; }

    void setDiscoveryActive(bool active, bool announcesWithdrawal);
    // The owner calls this on every status change of the phone-peer link: a link that pairs or is
    // paired needs no discovery, one that falls back to unpaired looks again.
    void linkStatusChanged();
    // The owner calls this when the phone-peer link reports a completed pairing.
    void linkPairingCompleted();
    void warmNearbyDiscovery();
    void preparePresentation();
    // The offer the cube views show.
    void setVisibleOffer(std::optional<QByteArray> key);

    // Every move of a held cube: with its pose while it is held toward the phone side, else without. The
    // pose streams to the one nearby phone, if there is exactly one, until the cube is parked.
    void updateOutgoingPreview(double pull, std::optional<link::TavrinFilePreview::Pose> pose);
    // Where the held-cube preview streams now.
    const std::optional<NearbyPhone>& outgoingPreviewTarget() const { return outgoingPreviewTarget_; }
    // The latest sample of a cube held on a nearby phone.
    const std::optional<HeldPreview>& incomingPreview() const { return incomingPreview_; }
    static constexpr double kPreviewHandoff = 3.0;
    static constexpr double kIncomingPreviewLifetime = 75.0;

    // A cube released toward the phone side: parks it and looks for the phone to offer it to.
    bool beginNearbyPairing(double height, std::optional<link::TavrinFilePreview::Pose> pose, double pull);
    bool chooseNearbyPhone(const NearbyPhone& phone);
    // Takes this phone's parked cube back; with an id, only when it is the parked offer's.
    void withdrawOffer(const std::optional<QByteArray>& id);
    // Sends an incoming cube back; true when the decline went out.
    bool decline(const Offer& offer);
    // The cube views went away: whatever they showed is withdrawn or declined.
    void dismissPresentation();

    // What both phones derive from an offer aimed at this one; none without a presence key.
    std::optional<PairingProof> proofFor(const Offer& offer) const;

    // The receiving phone grips an offered cube: the pull starts toward the giving phone. False when
    // the offer cannot be pulled now.
    bool beginIncomingPull(const Offer& offer);
    // Every move of the gripped cube, 0...1.
    void trackIncomingPull(double pull);
    // The gripped cube goes back: an acknowledged pull gives the offer back for at least 4 s more.
    void cancelIncomingPull();
    // The receiving phone takes the cube; false when it cannot.
    bool accept(const Offer& offer, std::optional<link::TavrinFilePreview::Pose> releasePose);
    static constexpr double kRestoredOfferLifetime = 4.0;
    // How long the link may take to pair once the control connection has handed it the code: its own
    // pairing deadline and a margin.
    static constexpr double kLinkCompletionLimit = 20.0 + 5.0;

    static constexpr double kDeclineConnectionLimit = 4.0;

Q_SIGNALS:
    void changed();

private:
    using BrowserPtr = std::shared_ptr<link::LinkBrowser>;
    using ListenerPtr = std::shared_ptr<link::LinkListener>;

    double now() const;
    bool mayDiscover() const;
    void restartDiscovery();
    void startBrowsing();
    void startPresence();
    void retryDiscovery();
    void stopDiscovery();
    void stopBrowsing();
    void browserState(const link::LinkBrowser* browser, link::BrowserState state, std::optional<net::Error> error);
    void presenceState(const link::LinkListener* listener, link::ListenerState state);
    void resultsChanged(const std::vector<dnssd::BrowseResult>& results);
    void updateNearbyPhones(const std::vector<dnssd::BrowseResult>& results);
    void updateOffers(const std::vector<dnssd::BrowseResult>& results);
    void findReversePullRequest(const std::vector<dnssd::BrowseResult>& results);
    void monitorIncomingDeadline();
    // The offer being pulled or accepted.
    std::optional<QByteArray> pulledKey() const;
    std::optional<Offer> observedOffer() const;

    void connectNearbyPreviewIfPossible();
    void retryOutgoingPreview();
    void stopOutgoingPreview();
    void acceptNearbyPreview(std::shared_ptr<link::LinkConnection> connection);
    void stopIncomingPreview();

    void collectNearbyPhones();
    void cancelNearbySelection();
    void offer(const NearbyPhone& target);
    void advertise(const OutgoingOffer& offer, link::LinkListener& listener, std::optional<DepartureReason> ended);
    void scheduleOfferTimeout();
    void resetOutgoing();
    void resetAcceptance();
    void departOutgoing(DepartureReason reason, std::optional<QString> message, bool cancelLink,
                        bool announcesWithdrawal);
    void departIncoming(const Offer& offer, DepartureReason reason, bool remote, bool cancelLink);
    void cancelPairing(const std::optional<ClaimConfirmation>& confirmation);

    OfferIntake::Events intakeEvents();
    IncomingPull::Events pullEvents();
    ClaimExchange::Events claimEvents();
    void reserveClaim(std::shared_ptr<link::LinkConnection> connection, double limit);
    void claimed(std::shared_ptr<link::LinkConnection> connection, const PairingProof& proof, OfferIntake::Claim next);
    void pullCommitted(std::shared_ptr<link::LinkConnection> connection, const PairingProof& proof,
                       IncomingPull::Commit next);
    void pullConnectionEnded();
    void completePairing(std::optional<double> closeAt);
    void failClaim(std::optional<QString> message, bool cancelLink);
    void watchLinkCompletion();
    void sendDecline(const Offer& offer, const PairingProof& proof);
    void endDecline(const link::LinkConnection* connection);

    template <class T> void retire(std::shared_ptr<T> object);
    void setIssue(std::optional<QString> issue);
    void publish() { Q_EMIT changed(); }

    Environment env_;
    Lifetime lifetime_;
    OfferIntake intake_;
    OfferTransport* transport_ = &intake_;
    NetPreviewStreams netPreviews_{env_.network, env_.scheduler};
    PreviewStreams* previewStreams_ = &netPreviews_;
    IncomingPull pull_;
    ClaimExchange claims_;

    bool discoveryActive_ = false;
    BrowserPtr browser_;
    bool browserFailed_ = false;
    ListenerPtr presenceListener_;
    std::shared_ptr<const crypto::X25519PrivateKey> presenceKey_;
    ScheduledWork discoveryRetry_;
    std::vector<dnssd::BrowseResult> results_;
    std::vector<NearbyPhone> nearbyPhones_;
    RefusedRecords presenceRefusals_;

    std::vector<Offer> offers_;
    IncomingOffers incoming_;
    ScheduledWork discoveryTimeout_;
    std::optional<QByteArray> visibleOfferId_;

    std::optional<QString> issue_;
    std::optional<Departure> departure_;
    bool searchingNearby_ = false;
    std::vector<NearbyPhone> nearbyChoices_;
    // The user chooses among the nearby phones (the search found several).
    bool choosingNearby_ = false;
    ScheduledWork nearbySearchTimeout_;
    ScheduledWork nearbyCollection_;

    std::shared_ptr<PreviewStream> outgoingPreview_;
    std::shared_ptr<const crypto::X25519PrivateKey> outgoingPreviewKey_;
    std::optional<NearbyPhone> outgoingPreviewTarget_;
    std::optional<HeldPreview> outgoingPreviewSample_;
    ScheduledWork outgoingPreviewHandoff_;
    ScheduledWork outgoingPreviewRetry_;
    int outgoingPreviewRoute_ = 0; // closed attempts since the last stop
    std::shared_ptr<IncomingPreviewStream> incomingPreviewConnection_;
    ScheduledWork incomingPreviewTimeout_;
    std::optional<HeldPreview> incomingPreview_;

    std::optional<ParkedOffer> parking_;
    std::optional<OutgoingOffer> outgoing_;
    ListenerPtr listener_;
    ScheduledWork offerTimeout_;
    ReversePullRequests reversePulls_;
    std::map<const link::LinkListener*, std::pair<ListenerPtr, ScheduledWork>> endingOfferListeners_;
    std::shared_ptr<link::LinkConnection> declineConnection_;
    ScheduledWork declineTimeout_;

    bool completing_ = false;
    // Runs while the link alone carries an unconfirmed pairing: a link that never completes it ends it.
    ScheduledWork completionWatch_;
    std::optional<double> remotePull_;
    std::optional<CubeReceipt> receivedCube_;
    std::optional<Offer> acceptedOffer_;
    std::optional<link::TavrinFilePreview::Pose> acceptedReleasePose_;
    std::optional<Offer> restoringOffer_;
};

} // namespace tavrin::pairing
