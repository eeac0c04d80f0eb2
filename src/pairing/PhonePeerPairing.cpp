/*
 * Brings two phones together over one cube, in either role. The giving phone parks the cube,
 * settles on a nearby phone and advertises an offer aimed at that phone's key; the receiving phone
 * lists such offers and pulls, accepts or declines one. Browse results feed both roles through
 * resultsChanged, while the intake, pull and claim helpers report back through the events built
 * near the end. parking_, outgoing_, acceptedOffer_ and completing_ record how far an exchange has
 * come and gate the entry points. Endings run through departOutgoing, departIncoming or
 * completePairing, which take what they need before the resets clear it.
 */
#include "PhonePeerPairing.h"

#include "ControlConnections.h"
#include "NearbyPhones.h"
#include "PairingLog.h"
#include "link/protocol/Constants.h"
#include "platform/coding/UuidText.h"

#include <algorithm>

namespace tavrin::pairing {
namespace {

const QString kLocalNetworkIssue = QStringLiteral("Check that Local Network access is enabled.");
const QString kDiscoveryIssue = QStringLiteral("Couldn\u2019t look for nearby iPhones.");
const QString kOfferListenerIssue = QStringLiteral("Couldn\u2019t open the iPhone tavrin.");
const QString kTimedOutIssue = QStringLiteral("Pairing timed out.");
const QString kTakenBackIssue = QStringLiteral("Other iPhone took back cube.");
const QString kGoneIssue = QStringLiteral("Other iPhone went away.");
const QString kSentBackIssue = QStringLiteral("Other iPhone sent cube back.");
const QString kConnectIssue = QStringLiteral("Couldn\u2019t connect. Try again.");

QString serviceType() {
    return link::constants::text(link::constants::kCubeServiceType);
}

// A clamp in which NaN becomes the low end.
double unitInterval(double value) {
    // NaN fails the comparison and takes the 0.0 branch, whereas std::min(NaN, 1.0) would hand it
    // back. So 1.7 gives 1.0, 0.4 stays 0.4 and -0.2 gives 0.0.
    return value >= 0 ? std::min(value, 1.0) : 0.0;
}

// The id alone is not enough: a phone that stops and restarts discovery keeps its id but announces
// a new presence key, and an offer aimed at the old key is no use to it.
bool samePhone(const NearbyPhone& a, const NearbyPhone& b) {
    return a.id == b.id && a.key == b.key;
}

} // namespace

// The event builders run while the object is still being constructed and use lifetime_ and env_,
// so both must be declared ahead of intake_, pull_ and claims_ in the class; members are
// initialised in declaration order, whatever this list says.
PhonePeerPairing::PhonePeerPairing(Environment environment)
    : env_(std::move(environment)),
      intake_(env_.network, env_.scheduler, env_.photos, intakeEvents()),
      pull_(env_.network, env_.scheduler, pullEvents()),
      claims_(env_.network, env_.scheduler, env_.link, claimEvents()) {}

// Cancels in place instead of calling retire: the members that own these objects are destroyed
// right after this body, so nothing has to be kept for a later turn.
PhonePeerPairing::~PhonePeerPairing() {
    if (browser_) {
        browser_->cancel();
    }
    for (auto* listener : {presenceListener_.get(), listener_.get()}) {
        if (listener != nullptr) {
            listener->cancel();
        }
    }
    for (auto& [key, ending] : endingOfferListeners_) {
        ending.first->cancel();
    }
    if (declineConnection_) {
        declineConnection_->cancel();
    }
}

// The id is made on the first call and lasts until the process ends, so discovery can stop and
// start again under the same id.
QUuid PhonePeerPairing::processDiscoveryId() {
    static const QUuid id = QUuid::createUuid();
    return id;
}

// Empty until startPresence has made a key, and again after stopDiscovery has dropped it.
std::optional<QByteArray> PhonePeerPairing::presenceKey() const {
    if (!presenceKey_) {
        return std::nullopt;
    }
    return presenceKey_->publicKeyRaw();
}

// Deadlines are kept in Unix time because an offer's expiresAt goes into the advertised record and
// is compared with the other phone's clock there.
double PhonePeerPairing::now() const {
    return env_.scheduler.clock().unixTime();
}

// Cancels at once but destroys on a later scheduler turn, since callers are often inside one of
// the object's own callbacks and would otherwise destroy the handler that is running. Callers
// mostly move a member in, which leaves it null before cancel runs; callbacks that compare their
// captured pointer with the member then find no match and do nothing. A null pointer is ignored.
template <class T> void PhonePeerPairing::retire(std::shared_ptr<T> object) {
    if (object) {
        object->cancel();
        env_.scheduler.after(0, [doomed = std::move(object)] {}).release();
    }
}

void PhonePeerPairing::setIssue(std::optional<QString> issue) {
    issue_ = std::move(issue);
}

// The switch.

bool PhonePeerPairing::mayDiscover() const {
    return discoveryActive_ && env_.photos.hasInteractiveAccess() && !env_.link.holdsPairingKey();
}

// Can be called after any change: startBrowsing and startPresence return at once if their object
// exists, so only the missing half is started.
void PhonePeerPairing::restartDiscovery() {
    if (mayDiscover()) {
        startBrowsing();
        startPresence();
    }
}

void PhonePeerPairing::setDiscoveryActive(bool active, bool announcesWithdrawal) {
    // Runs ahead of the equality check below, so a caller that wants silence also ends
    // announcements and a decline left over from before, even when discovery is already off.
    if (!active && !announcesWithdrawal) {
        for (auto& [key, ending] : endingOfferListeners_) {
            retire(ending.first);
        }
        endingOfferListeners_.clear();
        declineTimeout_.cancel();
        retire(std::move(declineConnection_));
    }
    if (discoveryActive_ == active) {
        publish();
        return;
    }
    // Must be set before the departures below. They end in restartDiscovery, which would otherwise
    // still find discovery allowed and could start a browser and a listener just for stopDiscovery
    // to tear them down.
    discoveryActive_ = active;
    if (active) {
        restartDiscovery();
    } else {
        // Everything this phone shows or offers ends, and so does a pairing the link has not completed.
        if (parking_) {
            departOutgoing(DepartureReason::Withdrawn, std::nullopt, true, announcesWithdrawal);
        } else if (const auto incoming = acceptedOffer_ ? acceptedOffer_ : pull_.offer()) {
            departIncoming(*incoming, DepartureReason::Withdrawn, false, true);
        }
        resetAcceptance();
        stopDiscovery();
        // Catches a pairing still under way in the link when there was no cube or offer to depart,
        // or when the departure did not end it.
        if (env_.link.status() == link::Status::Pairing) {
            env_.link.abandonPairing();
        }
    }
    publish();
}

void PhonePeerPairing::linkStatusChanged() {
    // The link's status follows the pairing it was handed; while the phones still confirm it over the
    // claim, discovery keeps running.
    const bool confirming = claims_.confirmation().has_value();
    switch (env_.link.status()) {
    case link::Status::Disconnected:
    case link::Status::Connected:
        // With a confirmation outstanding, discovery is stopped later instead, by completePairing,
        // once the claim has succeeded.
        if (!confirming) {
            stopDiscovery();
        }
        break;
    case link::Status::Pairing:
        if (!confirming) {
            // The presence key stays, so the phone is announced under the same key if the pairing falls through.
            retire(std::move(presenceListener_));
        }
        break;
    case link::Status::Unpaired:
        if (completing_) {
            // The link gave up the pairing: its own text says why, and there is nothing left to undo.
            failClaim(env_.link.issue(), false);
        }
        restartDiscovery();
        break;
    }
    publish();
}

void PhonePeerPairing::warmNearbyDiscovery() {
    if (browser_ && browserFailed_) {
        stopBrowsing();
    }
    restartDiscovery();
    publish();
}

// Clears what the last presentation left on show, its message and its departure, but leaves parked
// cubes, listed offers and running exchanges alone.
void PhonePeerPairing::preparePresentation() {
    visibleOfferId_.reset();
    issue_.reset();
    departure_.reset();
    restartDiscovery();
    publish();
}

// Names the offer the user is looking at. If that one disappears, updateOffers or the deadline
// timer turns it into a departure with a message; other offers drop out of the list silently.
void PhonePeerPairing::setVisibleOffer(std::optional<QByteArray> key) {
    visibleOfferId_ = std::move(key);
}

// Ends looking, announcing and previewing, but not an outgoing offer or a claim: those belong to
// resetOutgoing and resetAcceptance. Dropping the presence key means the next startPresence
// announces a new one, unlike the Pairing case of linkStatusChanged, which retires the listener
// alone.
void PhonePeerPairing::stopDiscovery() {
    discoveryRetry_.cancel();
    stopIncomingPreview();
    stopOutgoingPreview();
    cancelNearbySelection();
    retire(std::move(presenceListener_));
    presenceKey_.reset();
    stopBrowsing();
}

// The lists go together with the browser because they are built from its results; the deadline
// timer goes too, since it watches offers_.
void PhonePeerPairing::stopBrowsing() {
    nearbyPhones_.clear();
    results_.clear();
    discoveryTimeout_.cancel();
    retire(std::move(browser_));
    browserFailed_ = false;
    offers_.clear();
    visibleOfferId_.reset();
}

// Discovery and presence.

void PhonePeerPairing::startBrowsing() {
    if (!discoveryActive_ || browser_ || env_.link.holdsPairingKey()) {
        return;
    }
    browser_ = BrowserPtr(env_.network.makeBrowser(serviceType(), true));
    // The raw pointer is kept for comparison and is not dereferenced. A retired browser lives on
    // until a later turn and may still report, and those reports must not overwrite what its
    // successor found.
    const auto* browser = browser_.get();
    browser_->setResultsHandler(lifetime_.guard([this, browser](const std::vector<dnssd::BrowseResult>& results) {
        if (browser == browser_.get()) {
            resultsChanged(results);
        }
    }));
    browser_->setStateHandler(lifetime_.guard([this, browser](link::BrowserState state, std::optional<net::Error> error) {
        browserState(browser, state, std::move(error));
    }));
    browser_->start();
}

void PhonePeerPairing::browserState(const link::LinkBrowser* browser, link::BrowserState state,
                                    std::optional<net::Error> error) {
    if (browser != browser_.get()) {
        return;
    }
    switch (state) {
    case link::BrowserState::Waiting:
        setIssue(kLocalNetworkIssue);
        break;
    case link::BrowserState::Failed:
        pairingLog().error("iPhone discovery failed: {}", error ? error->description().toStdString() : std::string());
        setIssue(kDiscoveryIssue);
        // Phones and offers from the last results stay listed until the replacement browser
        // reports, so a short failure does not empty the screen.
        retire(std::move(browser_));
        retryDiscovery();
        break;
    case link::BrowserState::Ready:
        // Outside a search the text may tell how the last cube departed. Departures call
        // restartDiscovery, so clearing it on every Ready would wipe that message as soon as a new
        // browser came up. During a search beginNearbyPairing has already cleared such a text.
        if (searchingNearby_) {
            setIssue(std::nullopt);
        }
        break;
    }
    publish();
}

void PhonePeerPairing::startPresence() {
    if (presenceListener_) {
        return;
    }
    auto made = env_.network.makeListener(plainPeerToPeer(), 0);
    if (const auto* error = std::get_if<net::Error>(&made)) {
        pairingLog().error("Could not announce iPhone availability: {}", error->description().toStdString());
        retryDiscovery();
        return;
    }
    // A key that survived, for instance when just the listener failed, is used again. Other phones
    // compare id and key, so they go on seeing the same phone.
    if (!presenceKey_) {
        auto key = crypto::X25519PrivateKey::generate();
        if (!key) {
            retryDiscovery();
            return;
        }
        presenceKey_ = std::make_shared<const crypto::X25519PrivateKey>(std::move(*key));
    }
    presenceListener_ = ListenerPtr(std::move(std::get<0>(made)));
    const auto* listener = presenceListener_.get();
    // Held-cube previews of nearby phones arrive here.
    presenceListener_->setConnectionHandler(lifetime_.guard([this, listener](std::shared_ptr<link::LinkConnection> connection) {
        if (listener == presenceListener_.get()) {
            acceptNearbyPreview(std::move(connection));
        } else {
            connection->cancel();
        }
    }));
    presenceListener_->setStateHandler(lifetime_.guard([this, listener](link::ListenerState state, std::optional<net::Error>) {
        presenceState(listener, state);
    }));
    presenceListener_->start();
}

void PhonePeerPairing::presenceState(const link::LinkListener* listener, link::ListenerState state) {
    if (listener != presenceListener_.get()) {
        return;
    }
    if (state == link::ListenerState::Failed) {
        retire(std::move(presenceListener_));
        retryDiscovery();
    } else if (state == link::ListenerState::Ready) {
        // The advert needs the listener's port, so it is set at Ready and not when the listener is
        // made. presenceKey_ is present here: startPresence sets it before the listener, and
        // stopDiscovery drops it after retiring the listener, which the check above would then
        // catch.
        presenceListener_->setService(
            link::ServiceAdvert{coding::uuidText(env_.discoveryId), serviceType(),
                                presenceRecord(env_.discoveryId, env_.displayName,
                                               presenceKey_->publicKeyRaw(), presenceListener_->port())});
    }
}

// Browser and listener share one timer, so if both fail within the delay a single restart brings
// back whichever is missing.
void PhonePeerPairing::retryDiscovery() {
    if (!discoveryActive_ || discoveryRetry_.isScheduled()) {
        return;
    }
    discoveryRetry_ = env_.scheduler.after(kDiscoveryRetryDelay, lifetime_.guard([this] {
        // Cleared before the restart because startPresence can fail on the spot and call
        // retryDiscovery again, which must not take this finished timer for a pending one.
        discoveryRetry_ = {};
        restartDiscovery();
        publish();
    }));
}

void PhonePeerPairing::resultsChanged(const std::vector<dnssd::BrowseResult>& results) {
    // Kept so that findReversePullRequest can go over the same results again after a failed dial
    // or a broken pull, without waiting for the browser to report.
    results_ = results;
    updateNearbyPhones(results);
    updateOffers(results);
    findReversePullRequest(results);
    publish();
}

void PhonePeerPairing::findReversePullRequest(const std::vector<dnssd::BrowseResult>& results) {
    if (!outgoing_ || transport_ == nullptr || transport_->busy()) {
        return;
    }
    const auto& parked = outgoing_->parking;
    // Mirror image of proofFor. Here the offer's private key meets the target's presence key;
    // there the presence private key meets the offer's key, and X25519 agreement yields the same
    // secret both ways. The last two arguments, offer key then target key, must keep the same
    // order in both places.
    const auto proof = PairingProof::derive(*parked.key, outgoing_->target.key, parked.offerId(), outgoing_->target.key);
    if (!proof) {
        return;
    }
    // Usually the giving phone waits for a connection on its listener. When the results hold a
    // matching request for this offer, it dials the target itself and the exchange runs over that
    // connection.
    if (auto dial = reversePulls_.next(results, parked.offerId(), outgoing_->target, *proof)) {
        transport_->dialBack(*outgoing_, *proof, std::move(*dial));
    }
}

void PhonePeerPairing::updateNearbyPhones(const std::vector<dnssd::BrowseResult>& results) {
    presenceRefusals_.keepOnly(results);
    nearbyPhones_ = pairing::nearbyPhones(results, env_.discoveryId, presenceRefusals_);
    if (choosingNearby_) {
        // The chooser lists the phones that are there now, however long it has been open.
        nearbyChoices_ = nearbyPhones_;
    }
    collectNearbyPhones();
    connectNearbyPreviewIfPossible();
}

// The held-cube preview.

void PhonePeerPairing::updateOutgoingPreview(double pull, std::optional<link::TavrinFilePreview::Pose> pose) {
    // No pose means the cube is no longer held, which ends the stream. Once the cube is parked the
    // stream is left running, because beginNearbyPairing has its own timer to stop it shortly
    // after the offer goes out.
    if (!pose) {
        if (!parking_) {
            stopOutgoingPreview();
        }
        return;
    }
    if (!discoveryActive_ || env_.link.holdsPairingKey() || parking_) {
        return;
    }
    warmNearbyDiscovery();
    // One key serves the held cube for all its samples. beginNearbyPairing later takes the same
    // key for the offer, which is how the receiving phone links the two.
    if (!outgoingPreviewKey_) {
        auto key = crypto::X25519PrivateKey::generate();
        if (!key) {
            return;
        }
        outgoingPreviewKey_ = std::make_shared<const crypto::X25519PrivateKey>(std::move(*key));
    }
    // The sample is stored even when no stream is open, so a stream that opens later, or on a
    // retry, can begin with the newest pose.
    outgoingPreviewSample_ = heldPreviewSample(outgoingPreviewKey_->publicKeyRaw(), pull, *pose);
    if (outgoingPreview_) {
        outgoingPreview_->send(*outgoingPreviewSample_);
    } else {
        connectNearbyPreviewIfPossible();
    }
}

// Connects just when exactly one phone is near: with several, nobody can tell yet which one the
// cube is meant for. It is called after new results, new samples and the retry delay, and returns
// quietly until everything it needs is there.
void PhonePeerPairing::connectNearbyPreviewIfPossible() {
    if (outgoingPreview_ || outgoingPreviewRetry_.isScheduled() || parking_ || !outgoingPreviewKey_ ||
        !outgoingPreviewSample_ || nearbyPhones_.size() != 1 ||
        nearbyPhones_.front().previewEndpoints.empty()) {
        return;
    }
    const NearbyPhone& phone = nearbyPhones_.front();
    const auto& routes = phone.previewEndpoints;
    // The counter grows with each closed stream and the remainder walks the routes in turn: with
    // three routes, counts 0, 1 and 2 try each once and count 3 starts over at the first. It is
    // not wrapped itself because the retry delay is worked out from it too.
    const auto& route = routes[static_cast<std::size_t>(outgoingPreviewRoute_) % routes.size()];
    auto opened = previewStreams_->open(route, outgoingPreviewKey_, phone.key);
    // No retry is scheduled for a stream that could not be opened; the next sample or browse
    // result comes through here again.
    if (!opened) {
        return;
    }
    pairingLog().info("Trying held cube preview (route: {}, attempt: {})", routeKind(route), outgoingPreviewRoute_ + 1);
    // Remembered so that beginNearbyPairing can tell whether the phone that watched the cube
    // coming is still the one nearby.
    outgoingPreviewTarget_ = phone;
    outgoingPreview_ = std::shared_ptr<PreviewStream>(std::move(opened));
    const auto* stream = outgoingPreview_.get();
    outgoingPreview_->onClose = lifetime_.guard([this, stream] {
        if (stream != outgoingPreview_.get()) {
            return;
        }
        // Destroyed on a later turn: this runs inside the stream's own close.
        env_.scheduler.after(0, [doomed = std::move(outgoingPreview_)] {}).release();
        outgoingPreviewTarget_.reset();
        ++outgoingPreviewRoute_;
        retryOutgoingPreview();
    });
    outgoingPreview_->send(*outgoingPreviewSample_);
}

void PhonePeerPairing::retryOutgoingPreview() {
    // A parked cube needs no new preview stream, since the offer itself shows it from then on.
    if (parking_ || !outgoingPreviewSample_) {
        return;
    }
    outgoingPreviewRetry_ = env_.scheduler.after(previewRetryDelay(outgoingPreviewRoute_), lifetime_.guard([this] {
        outgoingPreviewRetry_ = {};
        connectNearbyPreviewIfPossible();
    }));
}

void PhonePeerPairing::stopOutgoingPreview() {
    outgoingPreviewHandoff_.cancel();
    outgoingPreviewRetry_.cancel();
    outgoingPreviewRoute_ = 0;
    // Moved out before close, so the stream's onClose finds the member null and does not count a
    // route or schedule a retry for a stream that was stopped on purpose.
    auto stream = std::move(outgoingPreview_);
    outgoingPreviewTarget_.reset();
    outgoingPreviewKey_.reset();
    outgoingPreviewSample_.reset();
    if (stream) {
        stream->close();
        env_.scheduler.after(0, [doomed = std::move(stream)] {}).release();
    }
}

void PhonePeerPairing::acceptNearbyPreview(std::shared_ptr<link::LinkConnection> connection) {
    // One stream at a time, and none while this phone offers a cube itself.
    if (!env_.photos.hasInteractiveAccess() || incomingPreviewConnection_ || parking_ ||
        !presenceKey_) {
        connection->cancel();
        return;
    }
    // The sending phone opened its stream towards the key in this phone's presence record, so the
    // private half of that same key is needed to receive it.
    incomingPreviewConnection_ = std::shared_ptr<IncomingPreviewStream>(previewStreams_->receive(connection, presenceKey_));
    if (!incomingPreviewConnection_) {
        connection->cancel();
        return;
    }
    const auto* stream = incomingPreviewConnection_.get();
    incomingPreviewConnection_->onSample = lifetime_.guard([this, stream](const HeldPreview& sample) {
        // A sample's id is the public key the cube will be offered under. Once an offer with that
        // key is listed, late samples must not bring the preview back beside it.
        const bool offered = std::any_of(offers_.begin(), offers_.end(),
                                         [&](const Offer& offer) { return offer.key() == sample.id; });
        if (stream != incomingPreviewConnection_.get() || parking_ || offered) {
            return;
        }
        incomingPreview_ = sample;
        publish();
    });
    incomingPreviewConnection_->onClose = lifetime_.guard([this, stream] {
        if (stream == incomingPreviewConnection_.get()) {
            stopIncomingPreview();
            publish();
        }
    });
    incomingPreviewConnection_->start();
    // Samples do not renew this timer: a stream gets one fixed span from its start, after which
    // the single preview slot is free for another phone.
    incomingPreviewTimeout_ = env_.scheduler.after(kIncomingPreviewLifetime, lifetime_.guard([this, stream] {
        if (stream == incomingPreviewConnection_.get()) {
            stopIncomingPreview();
            publish();
        }
    }));
}

void PhonePeerPairing::stopIncomingPreview() {
    incomingPreviewTimeout_.cancel();
    // Emptied before close, so that a close reported from inside the call no longer matches and
    // does not run this a second time.
    auto stream = std::move(incomingPreviewConnection_);
    incomingPreview_.reset();
    if (stream) {
        stream->close();
        // Destroyed on a later turn: this may run inside the stream's own close.
        env_.scheduler.after(0, [doomed = std::move(stream)] {}).release();
    }
}

// Offers aimed at this phone.

std::optional<Offer> PhonePeerPairing::observedOffer() const {
    if (!visibleOfferId_) {
        return std::nullopt;
    }
    const auto shown = std::find_if(offers_.begin(), offers_.end(),
                                    [&](const Offer& offer) { return offer.key() == *visibleOfferId_; });
    if (shown == offers_.end()) {
        return std::nullopt;
    }
    return *shown;
}

void PhonePeerPairing::updateOffers(const std::vector<dnssd::BrowseResult>& results) {
    // A copy, taken before offers_ is replaced below: if the offer is gone from the new list, its
    // record is still needed to describe the departure.
    const auto observed = observedOffer();
    // The offer being pulled or accepted stays listed past its deadline; one given back after a broken
    // pull stays listed until its own expiry unless a fresher record replaces it.
    const auto pass = incoming_.read(
        results, IncomingOffers::Context{env_.discoveryId, presenceKey_ ? presenceKey_->publicKeyRaw() : QByteArray(),
                                         pulledKey(), restoringOffer_, now()});
    if (!pass.keepsRestoring) {
        restoringOffer_.reset();
    }
    offers_ = pass.offers;
    const auto stillListed = [&](const QByteArray& key) {
        return std::any_of(offers_.begin(), offers_.end(), [&](const Offer& offer) { return offer.key() == key; });
    };
    // The held cube has arrived as an offer: the offer shows it from now on.
    if (incomingPreview_ && stillListed(incomingPreview_->id)) {
        stopIncomingPreview();
    }
    // While a claim is completing, a vanished record says nothing, and the claim itself reports
    // how it ended.
    if (observed && !outgoing_ && !completing_ && !stillListed(observed->key())) {
        // The reason given by the other phone counts first, then this phone's clock, then silence.
        // With expiresAt at 1000 and no reason given, a record missing at 1001 has expired, while
        // one missing at 990 has gone early and gets the text set below.
        const auto ended = pass.ended.find(observed->key());
        if (ended != pass.ended.end()) {
            departIncoming(*observed, ended->second, true, false);
        } else if (observed->expiresAt <= now()) {
            departIncoming(*observed, DepartureReason::Expired, true, false);
        } else {
            // The record went without saying why: the other phone closed its window or left the network.
            departIncoming(*observed, DepartureReason::Withdrawn, true, false);
            // Has to follow departIncoming, which has just set the text for a cube taken back on
            // purpose.
            setIssue(kGoneIssue);
        }
    }
    monitorIncomingDeadline();
}

// The accepted offer comes first because an offer without live pull is accepted and claimed
// without pull_ ever holding it.
std::optional<QByteArray> PhonePeerPairing::pulledKey() const {
    const auto& pulled = acceptedOffer_ ? acceptedOffer_ : pull_.offer();
    return pulled ? std::optional(pulled->key()) : std::nullopt;
}

void PhonePeerPairing::monitorIncomingDeadline() {
    discoveryTimeout_.cancel();
    // The giving phone does not let an offer expire while it is pulled: neither does this one.
    const auto pulled = pulledKey();
    const auto earliest = IncomingOffers::earliestExpiry(offers_, pulled);
    if (!earliest) {
        return;
    }
    // The delay is floored at zero since the earliest deadline may already have passed. The pulled
    // key is captured as it is now, which is why beginIncomingPull and cancelIncomingPull call
    // this method again. With deadlines at 100 and 130 and the time at 90, it fires after 10,
    // drops the first offer and sets itself again for 30 later.
    discoveryTimeout_ = env_.scheduler.after(std::max(0.0, *earliest - now()), lifetime_.guard([this, pulled] {
        const auto observed = observedOffer();
        if (observed && !outgoing_ && !completing_ && observed->key() != pulled && observed->expiresAt <= now()) {
            departIncoming(*observed, DepartureReason::Expired, true, false);
        }
        incoming_.expire(offers_, pulled, now());
        monitorIncomingDeadline();
        publish();
    }));
}

void PhonePeerPairing::departIncoming(const Offer& offer, DepartureReason reason, bool remote, bool cancelLink) {
    // Read before resetAcceptance, which clears claims_ and the confirmation with it;
    // cancelPairing needs it to know what to abandon.
    const auto confirmation = claims_.confirmation();
    const bool pulledOrAccepted = (pull_.offer() && pull_.offer()->key() == offer.key()) ||
                                  (acceptedOffer_ && acceptedOffer_->key() == offer.key());
    if (pulledOrAccepted) {
        resetAcceptance();
    }
    if (cancelLink) {
        cancelPairing(confirmation);
    }
    // Taking the offer out of offers_ is not enough, because updateOffers rebuilds that list
    // through incoming_ whenever results arrive, and the record may still be on the network.
    incoming_.dismiss(offer.key(), now());
    departure_ = Departure{QUuid::createUuid(), offer.key(), reason, offer.record.height, offer.record.parkedAtUnix,
                           false, offer.record.pose};
    std::erase_if(offers_, [&](const Offer& listed) { return listed.key() == offer.key(); });
    // A timeout gets its text whichever side noticed it. Withdrawals and declines get one just
    // when the other phone caused them; after the user's own action the text is cleared.
    if (reason == DepartureReason::Expired) {
        setIssue(kTimedOutIssue);
    } else if (remote && reason == DepartureReason::Withdrawn) {
        setIssue(kTakenBackIssue);
    } else if (remote && reason == DepartureReason::Declined) {
        setIssue(kSentBackIssue);
    } else {
        setIssue(std::nullopt);
    }
    restartDiscovery();
}

// A released cube.

bool PhonePeerPairing::beginNearbyPairing(double height, std::optional<link::TavrinFilePreview::Pose> pose,
                                          double pull) {
    if (!env_.photos.hasInteractiveAccess() || !discoveryActive_ || parking_ || claims_.active() || completing_ ||
        env_.link.holdsPairingKey()) {
        return false;
    }
    warmNearbyDiscovery();
    // From here on this phone gives a cube, so it no longer shows one coming from elsewhere.
    stopIncomingPreview();
    // The preview's key becomes the offer's, so the phone that saw the cube coming matches it to the offer.
    auto key = outgoingPreviewKey_;
    if (!key) {
        auto made = crypto::X25519PrivateKey::generate();
        if (!made) {
            return false;
        }
        key = std::make_shared<const crypto::X25519PrivateKey>(std::move(*made));
    }
    parking_ = ParkedOffer{
        coding::uuidText(QUuid::createUuid()), key, unitInterval(height), pose, unitInterval(pull), now()};
    searchingNearby_ = true;
    issue_.reset();
    departure_.reset();
    // Skips the search only if the phone that received the preview is still the sole one nearby,
    // with the same id and key. If a second phone has appeared or the key has changed, the
    // ordinary search below decides.
    if (nearbyPhones_.size() == 1 && outgoingPreviewTarget_ && samePhone(nearbyPhones_.front(), *outgoingPreviewTarget_)) {
        // The phone already shows the cube coming: offer it at once and let the stream run a moment longer.
        const NearbyPhone target = nearbyPhones_.front();
        // Undoes the searchingNearby_ set above; left on, the next browse results would start a
        // collection for a cube that already has its target.
        cancelNearbySelection();
        offer(target);
        outgoingPreviewHandoff_ = env_.scheduler.after(kPreviewHandoff, lifetime_.guard([this] {
            outgoingPreviewHandoff_ = {};
            stopOutgoingPreview();
        }));
        publish();
        return true;
    }
    // The key outlives this call because parking_ shares ownership of it; only the stream and its
    // sample go.
    stopOutgoingPreview();
    // Ends the search just when nobody has turned up. If phones are listed by then, the collection
    // timer or the chooser settles the target.
    nearbySearchTimeout_ = env_.scheduler.after(kNearbySearchLimit, lifetime_.guard([this] {
        nearbySearchTimeout_ = {};
        if (nearbyPhones_.empty()) {
            departOutgoing(DepartureReason::NoNearbyPhones, std::nullopt, false, true);
        }
        publish();
    }));
    collectNearbyPhones();
    publish();
    return true;
}

void PhonePeerPairing::collectNearbyPhones() {
    // A collection already running is not prolonged by further results, so phones that keep
    // appearing cannot put off the decision.
    if (!searchingNearby_ || nearbyPhones_.empty() || nearbyCollection_.isScheduled()) {
        return;
    }
    // Waits after the first phone appears instead of offering at once, so that a second phone
    // found slightly later leads to a choice and not to an offer to whichever was quicker.
    nearbyCollection_ = env_.scheduler.after(kNearbyCollection, lifetime_.guard([this] {
        nearbyCollection_ = {};
        if (nearbyPhones_.empty()) {
            // The phones seen earlier have left again. While the search limit still runs, the
            // search goes on and a new phone starts a new collection; once it has passed, no timer
            // is left to end the search, so it ends here.
            if (!nearbySearchTimeout_.isScheduled()) {
                departOutgoing(DepartureReason::NoNearbyPhones, std::nullopt, false, true);
            }
        } else if (nearbyPhones_.size() == 1) {
            if (parking_) {
                const NearbyPhone target = nearbyPhones_.front();
                cancelNearbySelection();
                offer(target);
            }
        } else {
            searchingNearby_ = false;
            choosingNearby_ = true;
            nearbyChoices_ = nearbyPhones_;
        }
        publish();
    }));
}

bool PhonePeerPairing::chooseNearbyPhone(const NearbyPhone& phone) {
    if (!parking_) {
        return false;
    }
    // Looked up in the current list because the chooser's entry may be outdated: a phone that has
    // left, or has come back under another key, is refused.
    const auto found = std::find_if(nearbyPhones_.begin(), nearbyPhones_.end(),
                                    [&](const NearbyPhone& nearby) { return samePhone(nearby, phone); });
    if (found == nearbyPhones_.end()) {
        return false;
    }
    const NearbyPhone target = *found;
    cancelNearbySelection();
    offer(target);
    publish();
    return true;
}

void PhonePeerPairing::cancelNearbySelection() {
    nearbySearchTimeout_.cancel();
    nearbyCollection_.cancel();
    searchingNearby_ = false;
    choosingNearby_ = false;
    nearbyChoices_.clear();
}

void PhonePeerPairing::withdrawOffer(const std::optional<QByteArray>& id) {
    // Without an id, whatever is parked is withdrawn. With one, it has to match, so a late request
    // about an earlier cube cannot take back the current one.
    if (parking_ && (!id || *id == parking_->offerId())) {
        departOutgoing(DepartureReason::Withdrawn, std::nullopt, true, true);
        publish();
    }
}

// What dismissing means depends on the role: a parked cube is withdrawn, an accepted one is given
// up, and one merely shown is declined. The accepted case does not go through decline, which
// refuses while completing_ is set.
void PhonePeerPairing::dismissPresentation() {
    if (parking_) {
        withdrawOffer(std::nullopt);
    } else if (acceptedOffer_) {
        departIncoming(*acceptedOffer_, DepartureReason::Declined, false, true);
    } else if (const auto observed = observedOffer()) {
        decline(*observed);
    }
    visibleOfferId_.reset();
    publish();
}

std::optional<PairingProof> PhonePeerPairing::proofFor(const Offer& offer) const {
    if (!presenceKey_) {
        return std::nullopt;
    }
    return PairingProof::derive(*presenceKey_, offer.key(), offer.key(), presenceKey_->publicKeyRaw());
}

bool PhonePeerPairing::decline(const Offer& offer) {
    if (completing_ || outgoing_) {
        return false;
    }
    const auto listed = std::find_if(offers_.begin(), offers_.end(),
                                     [&](const Offer& candidate) { return candidate.key() == offer.key(); });
    if (listed == offers_.end()) {
        return false;
    }
    // Copied because departIncoming removes the entry that the iterator points at, and the offer
    // is still needed for the message to the other phone.
    const Offer declined = *listed;
    // During a pull the open connection can carry the refusal, and the departure waits until that
    // has been sent back. If sendBack returns false, the code falls through to a connection of its
    // own.
    if (pull_.offer() && pull_.offer()->key() == declined.key() &&
        pull_.sendBack(lifetime_.guard([this, declined] {
            departIncoming(declined, DepartureReason::Declined, false, true);
            publish();
        }))) {
        return true;
    }
    // Derived before the departure, so that without a proof the offer stays listed and the caller
    // learns that nothing was declined.
    const auto proof = proofFor(declined);
    if (!proof) {
        return false;
    }
    departIncoming(declined, DepartureReason::Declined, false, true);
    sendDecline(declined, *proof);
    publish();
    return true;
}

// Needs an offer with at least one route, and uses the first. One decline runs at a time: a newer
// one replaces a connection that is still open.
void PhonePeerPairing::sendDecline(const Offer& offer, const PairingProof& proof) {
    retire(std::move(declineConnection_));
    declineConnection_ = env_.network.makeConnection(offer.routes.front(), plainPeerToPeer());
    const auto* connection = declineConnection_.get();
    declineConnection_->setStateHandler(lifetime_.guard([this, connection, proof](link::ConnectionState state,
                                                                                  std::optional<net::Error>) {
        if (connection != declineConnection_.get()) {
            return;
        }
        if (state == link::ConnectionState::Ready) {
            // The giving phone speaks first. Its challenge is mixed into the token, so the token
            // fits this connection alone and nothing can be sent before the challenge has been
            // read.
            declineConnection_->receive(kChallengeSize, lifetime_.guard([this, connection, proof](
                                                                            const QByteArray& challenge,
                                                                            std::optional<net::Error> error) {
                if (connection != declineConnection_.get()) {
                    return;
                }
                if (error) {
                    endDecline(connection);
                    return;
                }
                declineConnection_->send(proof.boundTo(challenge).token(PairingMessage::Decline),
                                         [](std::optional<net::Error>) {});
                // The giving phone answers with one byte or closes; either way the decline has arrived.
                declineConnection_->receive(1, lifetime_.guard([this, connection](const QByteArray&,
                                                                                  std::optional<net::Error>) {
                    endDecline(connection);
                }));
            }));
        } else if (state == link::ConnectionState::Failed || state == link::ConnectionState::Cancelled) {
            endDecline(connection);
        }
    }));
    declineConnection_->start();
    // Covers a phone that accepts the connection but neither answers nor closes it.
    declineTimeout_ = env_.scheduler.after(kDeclineConnectionLimit, lifetime_.guard([this, connection] {
        endDecline(connection);
    }));
}

// The state handler, the reply and the timer can all lead here. The first one retires the
// connection, and later ones no longer match the pointer and change nothing.
void PhonePeerPairing::endDecline(const link::LinkConnection* connection) {
    if (connection != nullptr && connection == declineConnection_.get()) {
        declineTimeout_.cancel();
        retire(std::move(declineConnection_));
    }
}

// The aimed offer.

void PhonePeerPairing::offer(const NearbyPhone& target) {
    if (outgoing_ || !parking_ || claims_.active() || env_.link.holdsPairingKey()) {
        return;
    }
    outgoing_ = OutgoingOffer{*parking_, target, now() + kOfferLifetime};
    auto made = env_.network.makeListener(plainPeerToPeer(), 0);
    if (std::holds_alternative<net::Error>(made)) {
        departOutgoing(DepartureReason::Withdrawn, kOfferListenerIssue, true, true);
        return;
    }
    issue_.reset();
    departure_.reset();
    listener_ = ListenerPtr(std::move(std::get<0>(made)));
    const auto* listener = listener_.get();
    listener_->setConnectionHandler(lifetime_.guard([this, listener](std::shared_ptr<link::LinkConnection> connection) {
        // Connections are taken only while the offer stands and nobody has claimed it. The
        // comparison also turns away callers once departOutgoing has moved the listener out to
        // announce the end.
        if (listener == listener_.get() && outgoing_ && !claims_.active() && !completing_) {
            transport_->accept(std::move(connection), *outgoing_);
        } else {
            connection->cancel();
        }
    }));
    listener_->setStateHandler(lifetime_.guard([this, listener](link::ListenerState state, std::optional<net::Error>) {
        if (listener != listener_.get() || !outgoing_) {
            return;
        }
        if (state == link::ListenerState::Ready) {
            advertise(*outgoing_, *listener_, std::nullopt);
        } else if (state == link::ListenerState::Failed) {
            departOutgoing(DepartureReason::Withdrawn, kOfferListenerIssue, true, true);
            publish();
        }
    }));
    listener_->start();
    scheduleOfferTimeout();
}

// Needs outgoing_ to be set. It is called when the offer opens and again when a broken pull
// reopens it, each time replacing the earlier timer.
void PhonePeerPairing::scheduleOfferTimeout() {
    const QByteArray offered = outgoing_->parking.offerId();
    offerTimeout_ = env_.scheduler.after(std::max(0.0, outgoing_->expiresAt - now()), lifetime_.guard([this, offered] {
        offerTimeout_ = {};
        // The id check keeps a timer from ending a later offer. A busy transport or a claim keeps
        // the offer past its deadline; if a pull then breaks off, pullConnectionEnded gives it a
        // new one.
        if (outgoing_ && outgoing_->parking.offerId() == offered && !transport_->busy() && !completing_) {
            departOutgoing(DepartureReason::Expired, kTimedOutIssue, true, true);
            publish();
        }
    }));
}

// Serves three moments: the listener becoming ready, an offer reopened with a new deadline, and an
// ended offer, where the reason is filled in. Calling setService again with the same service name
// updates what the target sees.
void PhonePeerPairing::advertise(const OutgoingOffer& offer, link::LinkListener& listener,
                                 std::optional<DepartureReason> ended) {
    const auto port = listener.port();
    if (!port) {
        return;
    }
    const auto& parked = offer.parking;
    listener.setService(link::ServiceAdvert{
        parked.serviceName, serviceType(),
        offerRecord(env_.discoveryId, env_.displayName,
                    OfferAdvert{parked.offerId(), offer.target.key, parked.height, parked.pull, parked.pose, *port,
                                parked.parkedAtUnix, offer.expiresAt, ended})});
}

// Clears the whole giving side, including claims_ and completing_, which the receiving side
// shares. Whoever still needs the listener, the confirmation or the parked values has to take them
// first, as departOutgoing does.
void PhonePeerPairing::resetOutgoing() {
    stopOutgoingPreview();
    offerTimeout_.cancel();
    reversePulls_.reset();
    transport_->reset();
    claims_.clear();
    completionWatch_.cancel();
    completing_ = false;
    remotePull_.reset();
    retire(std::move(listener_));
    outgoing_.reset();
    parking_.reset();
    cancelNearbySelection();
}

// The receiving counterpart of resetOutgoing. Listed offers and the message stay, but the
// confirmation goes with claims_, so callers that must still abandon a pairing read it beforehand.
void PhonePeerPairing::resetAcceptance() {
    claims_.clear();
    completionWatch_.cancel();
    pull_.clear();
    completing_ = false;
    acceptedOffer_.reset();
    acceptedReleasePose_.reset();
}

void PhonePeerPairing::departOutgoing(DepartureReason reason, std::optional<QString> message, bool cancelLink,
                                      bool announcesWithdrawal) {
    // parking_ is set from the start of the search to the end of the offer, so this check also
    // makes a second departure of the same cube do nothing.
    if (!parking_) {
        return;
    }
    const auto confirmation = claims_.confirmation();
    const auto aimed = outgoing_;
    // Moved out so that resetOutgoing finds no listener to retire and the record can stay up for
    // the announcement below.
    ListenerPtr listener = std::move(listener_);
    departure_ = Departure{QUuid::createUuid(), parking_->offerId(), reason, parking_->height,
                           parking_->parkedAtUnix, true, parking_->pose};
    resetOutgoing();
    // aimed is empty when the search ended before a target was settled; then no record was ever
    // shown and nobody needs telling.
    if (listener && announcesWithdrawal && aimed) {
        // The listener keeps the record up a little longer, now saying why the offer ended, so the
        // other phone tells its user instead of seeing the cube simply vanish.
        advertise(*aimed, *listener, reason);
        const auto* key = listener.get();
        auto ending = env_.scheduler.after(kEndedOfferAnnouncement, lifetime_.guard([this, key] {
            const auto found = endingOfferListeners_.find(key);
            if (found != endingOfferListeners_.end()) {
                retire(std::move(found->second.first));
                endingOfferListeners_.erase(found);
            }
        }));
        // Each entry owns a listener together with the timer that ends it, so several ended offers
        // can be announced side by side, and erasing an entry drops both.
        endingOfferListeners_[key] = {std::move(listener), std::move(ending)};
    } else {
        retire(std::move(listener));
    }
    if (cancelLink) {
        cancelPairing(confirmation);
    }
    setIssue(std::move(message));
    restartDiscovery();
}

// The exchanges after an offer: the intake of the giving phone, the pull of the receiving phone and the
// claim that completes the pairing on both.

OfferIntake::Events PhonePeerPairing::intakeEvents() {
    OfferIntake::Events events;
    // False from reserveClaim until the claim is cleared, which keeps a second connection from
    // claiming an offer that is already being settled.
    events.mayClaim = [this] { return !claims_.active() && !completing_; };
    events.declined = lifetime_.guard([this] {
        departOutgoing(DepartureReason::Declined, kSentBackIssue, true, true);
        publish();
    });
    events.pullStarted = lifetime_.guard([this] {
        // The offer no longer expires while it is pulled; the cube starts where this phone left it.
        offerTimeout_.cancel();
        remotePull_ = parking_ ? std::optional(parking_->pull) : std::nullopt;
        publish();
    });
    events.pulled = lifetime_.guard([this](double pull) {
        // Publishes on a change only, so repeated reports of the same position cause no extra
        // updates.
        if (remotePull_ != pull) {
            remotePull_ = pull;
            publish();
        }
    });
    events.pullEnded = lifetime_.guard([this] {
        pullConnectionEnded();
        publish();
    });
    events.claimed = lifetime_.guard([this](std::shared_ptr<link::LinkConnection> connection, const PairingProof& proof,
                                            OfferIntake::Claim next) {
        claimed(std::move(connection), proof, next);
        publish();
    });
    events.dialBackFailed = lifetime_.guard([this] {
        // Tries the stored results again at once, so another request among them can be dialled
        // without a new browse report.
        if (browser_) {
            findReversePullRequest(results_);
        }
    });
    return events;
}

IncomingPull::Events PhonePeerPairing::pullEvents() {
    IncomingPull::Events events;
    // Both roles report a lost pull to the same method, which tells them apart by outgoing_.
    events.ended = lifetime_.guard([this] {
        pullConnectionEnded();
        publish();
    });
    events.committed = lifetime_.guard([this](std::shared_ptr<link::LinkConnection> connection,
                                              const PairingProof& proof, IncomingPull::Commit next) {
        pullCommitted(std::move(connection), proof, next);
        publish();
    });
    return events;
}

ClaimExchange::Events PhonePeerPairing::claimEvents() {
    ClaimExchange::Events events;
    events.completed = lifetime_.guard([this](std::optional<double> closeAt) {
        completePairing(closeAt);
        publish();
    });
    events.failed = lifetime_.guard([this](std::optional<QString> message, bool cancelLink) {
        failClaim(std::move(message), cancelLink);
        publish();
    });
    events.handedToLink = lifetime_.guard([this] { watchLinkCompletion(); });
    return events;
}

// Hands the connection over to claims_ and marks the exchange as completing, which from here on
// blocks new pulls, accepts and declines and keeps the offer timer from ending the offer. The
// limit depends on whether the two phones confirm the pairing to each other.
void PhonePeerPairing::reserveClaim(std::shared_ptr<link::LinkConnection> connection, double limit) {
    claims_.reserve(std::move(connection), limit);
    completing_ = true;
    issue_.reset();
}

void PhonePeerPairing::claimed(std::shared_ptr<link::LinkConnection> connection, const PairingProof& proof,
                               OfferIntake::Claim next) {
    // The giving side's half of the claim, which must mirror pullCommitted. In the direct case
    // this phone listens while the other awaits the listener; in the reverse case the parts are
    // swapped. If both listened or both waited, the claim would run into its limit.
    switch (next) {
    case OfferIntake::Claim::Claimed:
        // A plain claim arrives without a pull, so the expiry timer is still running; in the cases
        // below pullStarted has stopped it already.
        offerTimeout_.cancel();
        reserveClaim(std::move(connection), kUnconfirmedClaimLimit);
        claims_.acknowledge(proof);
        break;
    case OfferIntake::Claim::PullCommitted:
        remotePull_.reset();
        reserveClaim(std::move(connection), kUnconfirmedClaimLimit);
        claims_.acknowledge(proof);
        break;
    case OfferIntake::Claim::ConfirmedDirect:
        reserveClaim(std::move(connection), kConfirmedClaimLimit);
        claims_.listen(proof, true);
        break;
    case OfferIntake::Claim::ConfirmedReverse:
        reserveClaim(std::move(connection), kConfirmedClaimLimit);
        claims_.awaitListener(proof, true);
        break;
    }
}

void PhonePeerPairing::pullCommitted(std::shared_ptr<link::LinkConnection> connection, const PairingProof& proof,
                                     IncomingPull::Commit next) {
    // The receiving side's half: it waits for the acknowledgment that claimed sends for an
    // unconfirmed pull, awaits the listener where the giving phone listens, and listens where that
    // one awaits. The last argument is false here and true on the giving side.
    switch (next) {
    case IncomingPull::Commit::Unconfirmed:
        reserveClaim(std::move(connection), kUnconfirmedClaimLimit);
        claims_.awaitAcknowledgment(proof);
        break;
    case IncomingPull::Commit::ConfirmedDirect:
        reserveClaim(std::move(connection), kConfirmedClaimLimit);
        claims_.awaitListener(proof, false);
        break;
    case IncomingPull::Commit::ConfirmedReverse:
        reserveClaim(std::move(connection), kConfirmedClaimLimit);
        claims_.listen(proof, false);
        break;
    }
}

void PhonePeerPairing::pullConnectionEnded() {
    // After the commit a lost connection is a failed claim and not a broken pull, so the offer is
    // not simply reopened.
    if (completing_) {
        failClaim(std::nullopt, true);
        return;
    }
    if (outgoing_ && listener_) {
        // The pull broke off: the offer is open again for a full lifetime.
        intake_.clearPull();
        remotePull_.reset();
        // pullStarted cancelled the expiry timer, so a new deadline has to be set, advertised to
        // the target and timed again, in that order, since both later steps read expiresAt.
        outgoing_->expiresAt = now() + kOfferLifetime;
        advertise(*outgoing_, *listener_, std::nullopt);
        scheduleOfferTimeout();
        if (browser_) {
            findReversePullRequest(results_);
        }
        return;
    }
    cancelIncomingPull();
}

bool PhonePeerPairing::beginIncomingPull(const Offer& offer) {
    if (!env_.photos.hasInteractiveAccess() || env_.link.holdsPairingKey() || completing_ || parking_ ||
        claims_.active() || pull_.offer()) {
        return false;
    }
    // Works from the listed entry and not from the caller's copy, whose deadline may be older than
    // the latest record.
    const auto listed = std::find_if(offers_.begin(), offers_.end(),
                                     [&](const Offer& candidate) { return candidate.key() == offer.key(); });
    if (listed == offers_.end() || !listed->record.supportsLivePull || listed->expiresAt <= now()) {
        return false;
    }
    const auto proof = proofFor(*listed);
    if (!proof) {
        return false;
    }
    pull_.begin(*listed, *proof, IncomingPull::Identity{env_.discoveryId, env_.displayName, presenceKey_->publicKeyRaw()});
    // Sets the deadline timer again now that pull_ holds the offer, so that the offer is left out
    // of expiry while it is pulled.
    monitorIncomingDeadline();
    publish();
    return true;
}

void PhonePeerPairing::trackIncomingPull(double pull) {
    // Once committed the pull is decided, and further finger movement must not alter it.
    if (!completing_) {
        pull_.track(pull);
    }
}

void PhonePeerPairing::cancelIncomingPull() {
    if (!pull_.offer() || completing_) {
        return;
    }
    if (pull_.acknowledged()) {
        // The giving phone stopped its expiry while the pull ran: give the offer back a little longer.
        Offer restored = *pull_.offer();
        // Never shortens the deadline. If the added span were 20 and the time 1010, a deadline of
        // 1000 would become 1030, while one of 1100 would stay.
        restored.expiresAt = std::max(restored.expiresAt, now() + kRestoredOfferLifetime);
        // The next browse results may still carry the old deadline; this copy lets updateOffers
        // keep the offer listed until incoming_ reports that it is no longer needed.
        restoringOffer_ = restored;
        const auto listed = std::find_if(offers_.begin(), offers_.end(),
                                         [&](const Offer& candidate) { return candidate.key() == restored.key(); });
        if (listed != offers_.end()) {
            *listed = restored;
        } else {
            offers_.push_back(restored);
        }
    }
    // Comes before the deadline timer is set, because pulledKey would otherwise still name this
    // offer and leave it without an expiry.
    pull_.clear();
    monitorIncomingDeadline();
    publish();
}

bool PhonePeerPairing::accept(const Offer& offer, std::optional<link::TavrinFilePreview::Pose> releasePose) {
    // A phone that offers its own cube takes no other.
    if (!env_.photos.hasInteractiveAccess() || env_.link.holdsPairingKey() || completing_ || parking_ ||
        claims_.active()) {
        return false;
    }
    const auto proof = proofFor(offer);
    if (!proof) {
        return false;
    }
    // An offer with live pull is always taken through a pull: one already running is used,
    // otherwise one is begun here and committed straight away below.
    if (offer.record.supportsLivePull) {
        const bool pulling = pull_.offer() && pull_.offer()->key() == offer.key();
        if (!pulling && !beginIncomingPull(offer)) {
            return false;
        }
    } else {
        const auto listed = std::find_if(offers_.begin(), offers_.end(),
                                         [&](const Offer& candidate) { return candidate.key() == offer.key(); });
        // Without a pull there is nothing to hold the offer open, so one that has vanished or run
        // out in the meantime ends as expired instead of being claimed.
        if (listed == offers_.end() || listed->expiresAt <= now()) {
            departIncoming(offer, DepartureReason::Expired, true, true);
            publish();
            return false;
        }
    }
    departure_.reset();
    acceptedOffer_ = offer;
    acceptedReleasePose_ = releasePose;
    // Set only after beginIncomingPull, which refuses to start while an exchange is completing.
    completing_ = true;
    if (offer.record.supportsLivePull) {
        pull_.commit();
    } else {
        claims_.claim(offer.routes.front(), *proof);
    }
    publish();
    return true;
}

void PhonePeerPairing::linkPairingCompleted() {
    // With a confirmation outstanding, the link being paired is just this phone's half: claims_ is
    // told and reports completion through its own event. Without one, the link's word is enough.
    if (claims_.confirmation()) {
        claims_.linkPaired();
    } else if (completing_) {
        completePairing(std::nullopt);
    }
    publish();
}

// Once the claim has been handed over and claims_ is no longer active, this timer bounds the wait
// for the link. Both resets cancel it.
void PhonePeerPairing::watchLinkCompletion() {
    completionWatch_ = env_.scheduler.after(kLinkCompletionLimit, lifetime_.guard([this] {
        completionWatch_ = {};
        if (completing_ && !claims_.active()) {
            pairingLog().error("The link did not complete the phone pairing in time");
            failClaim(std::nullopt, true);
            publish();
        }
    }));
}

void PhonePeerPairing::completePairing(std::optional<double> closeAt) {
    // The receipt is written before the resets below clear its sources. An accepted offer marks
    // the receiving phone; otherwise parking_ can be read, since it is set for as long as
    // outgoing_ is.
    if (acceptedOffer_) {
        receivedCube_ = CubeReceipt{acceptedOffer_->key(), acceptedOffer_->record.height, false, acceptedReleasePose_,
                                    closeAt};
    } else if (outgoing_ && completing_) {
        receivedCube_ = CubeReceipt{parking_->offerId(), parking_->height, true, parking_->pose, closeAt};
    }
    pairingLog().info("Phone pairing completed (giving: {})", !acceptedOffer_.has_value());
    stopDiscovery();
    resetOutgoing();
    resetAcceptance();
}

void PhonePeerPairing::failClaim(std::optional<QString> message, bool cancelLink) {
    pairingLog().error("Cube claim ended without confirmation (committed: {})", completing_);
    const QString text = message.value_or(kConnectIssue);
    // For the receiving path below, where departIncoming or resetAcceptance clears claims_ before
    // cancelPairing runs. The giving path reads its own copy in departOutgoing.
    const auto confirmation = claims_.confirmation();
    if (outgoing_) {
        departOutgoing(DepartureReason::Withdrawn, text, cancelLink, true);
        return;
    }
    if (const auto incoming = acceptedOffer_ ? acceptedOffer_ : pull_.offer()) {
        // Told not to cancel the link, because that is done once below for both branches,
        // according to cancelLink.
        departIncoming(*incoming, DepartureReason::Withdrawn, false, false);
    } else {
        resetAcceptance();
    }
    if (cancelLink) {
        cancelPairing(confirmation);
    }
    // Set last, as departIncoming clears the message for a withdrawal that did not come from the
    // other phone.
    setIssue(text);
    restartDiscovery();
}

// A confirmation carries the proof whose secret tells the link which phone pairing to drop.
// Reading it after claims_ was cleared would lead to the general abandon instead, so callers pass
// in a copy taken earlier.
void PhonePeerPairing::cancelPairing(const std::optional<ClaimConfirmation>& confirmation) {
    if (confirmation) {
        env_.link.abandonPhonePairing(confirmation->proof.secret());
    } else {
        env_.link.abandonPairing();
    }
}

} // namespace tavrin::pairing
