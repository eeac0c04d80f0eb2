/*
 * Runs the cube pairing for both roles: the phone finds a desktop, dials it and shows, then
 * offers, the cube; the desktop takes it and later gives it back, and both then start link pairing
 * with the key their session derived. One attempt at a time lives in the session, its timeout, the
 * agreed key and the trial held by CubeTrial. Handlers of the browser, listener and current
 * session first check that their object is still the one in use. Failure and cancelling both end
 * in reset(), which drops the transport before it clears the trial.
 */
#include "link/cube/MacCubePairing.h"

#include "link/connection/DeviceDisplayName.h"
#include "link/core/TavrinLink.h"
#include "link/cube/CubeTrial.h"
#include "link/cube/MacCubeSession.h"
#include "link/protocol/Constants.h"
#include "link/protocol/FileMessage.h"

#include <algorithm>

namespace tavrin::link {
namespace {

// Attempt expiries, in seconds.
constexpr double kPreviewSessionExpiry = 60.0;
// Covers a released cube that has no session yet, including the time the user takes to choose a
// desktop; connecting replaces it with kOfferExpiry.
constexpr double kReleasedExpiry = 60.0;
// Runs from dialling and again from sending the offer, until the desktop answers that it took the
// cube.
constexpr double kOfferExpiry = 8.0;
// Used on both sides: by the phone once the desktop has the cube, by the desktop from each preview
// it shows and from the offer it takes.
constexpr double kOnDesktopExpiry = 60.0;
// Two seconds more than the kPairingTimeout given to startPairing(), so the link's own limit comes
// first and this one is the backstop.
constexpr double kPairingExpiry = 22.0;
// What an accepted connection gets to show a first preview or offer, either of which sets a longer
// expiry.
constexpr double kAcceptedConnectionExpiry = 5.0;
// Newcomers while a held cube's preview runs: from how many addresses they may show what they are at
// once (one an address), and for how long.
constexpr std::size_t kMaxContenders = 8;
constexpr double kContenderPatience = 2.0;
constexpr double kPairingTimeout = 20.0;
// How long a released cube waits for desktops once the browser is ready, and before it is.
constexpr double kWaitAfterReady = 1.5;
constexpr double kWaitBeforeReady = 10.0;
constexpr double kPreviewInterval = 1.0 / 30.0;
constexpr int kDnsPolicyDenied = -65570;

const QString kConnectFailed = QStringLiteral("Couldn’t connect. Try again.");
const QString kNoDesktops = QStringLiteral("No nearby Macs found.");
const QString kTimedOut = QStringLiteral("Pairing timed out.");

// A byte that decodes to nothing counts as no pull.
double pullOf(std::uint8_t byte) {
    return snapshot::decode(byte).value_or(0.0);
}

} // namespace

MacCubePairing::MacCubePairing(TavrinLink& link) : link_(link) {}

MacCubePairing::~MacCubePairing() {
    lifetime_.renew();
    if (session_) {
        // Cleared before close(), so that closing cannot call back into an object that is being
        // destroyed.
        session_->onClose = nullptr;
        session_->close();
    }
}

double MacCubePairing::now() const {
    return link_.now();
}

CubeTrial& MacCubePairing::trial() const {
    return *link_.trial_;
}

// Null when there is no trial or it is not a cube pairing. The pointer leads into CubeTrial's own
// state and does not outlast a setPhoneTrial(), which is why callers copy the trial, change the
// copy and publish that.
const PhoneTrial* MacCubePairing::cubeTrial() const {
    const auto& trial = link_.trial_->phoneTrial();
    return trial && trial->isCubePairing() ? &*trial : nullptr;
}

void MacCubePairing::setTargets(std::vector<MacCubeTarget> targets) {
    if (targets_ != targets) {
        targets_ = std::move(targets);
        Q_EMIT targetsChanged();
    }
}

void MacCubePairing::setIssue(std::optional<QString> issue) {
    if (issue_ != issue) {
        issue_ = std::move(issue);
        Q_EMIT issueChanged();
    }
}

// Discovery.

void MacCubePairing::setDiscoveryActive(bool active) {
    if (link_.sharingOnly_ || link_.phonePeer_ || active == discoveryActive_) {
        return;
    }
    // Set before updateListener(), which reads it to decide whether a listener is wanted.
    discoveryActive_ = active;
    if (active) {
        updateListener();
    } else {
        // cancelTrial() returns early when no attempt is under way, so the listener is retired
        // separately.
        cancelTrial();
        retireListener();
    }
}

// May be called repeatedly, as prepareTrial() does for each drag sample: a running browser or
// session makes it do nothing.
void MacCubePairing::beginDiscovery() {
    if (link_.role_ == Role::Phone && link_.active_ && !link_.receivesTrustedFilesOnly_ && discoveryActive_ &&
        link_.status_ == Status::Unpaired && !browser_ && !session_) {
        startBrowser();
    }
}

void MacCubePairing::startBrowser() {
    browser_ = link_.environment_.network.makeBrowser(constants::text(constants::kCubeServiceType), true);
    // The handlers keep this address just to compare it with browser_, so results from a browser
    // already replaced or stopped are dropped.
    LinkBrowser* browser = browser_.get();
    browser->setResultsHandler(
        lifetime_.guard([this, browser](const std::vector<dnssd::BrowseResult>& results) {
            handleResults(browser, results);
        }));
    browser->setStateHandler(
        lifetime_.guard([this, browser](BrowserState state, std::optional<net::Error> error) {
            handleBrowserState(browser, state, error);
        }));
    browser->start();
}

// Besides the browser this empties the candidates and the chooser's list and ends the wait for
// desktops. References into candidates_ do not survive it.
void MacCubePairing::stopBrowser() {
    link_.retire(std::shared_ptr<LinkBrowser>(std::move(browser_)));
    browserReadyAt_.reset();
    discoveryTimeout_.cancel();
    candidates_.clear();
    setTargets({});
}

void MacCubePairing::handleResults(LinkBrowser* browser, const std::vector<dnssd::BrowseResult>& results) {
    if (browser != browser_.get()) {
        return;
    }
    // Each set of results replaces the one before, so a desktop that is gone from it is no longer
    // a candidate.
    candidates_ = macCubeCandidates(results);
    connectPreviewIfPossible();
    // An empty list means the chooser is not open; waitForTargets() opens it. Once open it follows
    // the results, and the attempt fails when the last desktop disappears.
    if (!targets_.empty()) {
        auto sorted = sortedMacCubeTargets(candidates_);
        if (sorted.empty()) {
            fail(kNoDesktops);
        } else {
            setTargets(std::move(sorted));
        }
    }
}

void MacCubePairing::handleBrowserState(LinkBrowser* browser, BrowserState state,
                                        std::optional<net::Error> error) {
    if (browser != browser_.get()) {
        return;
    }
    const auto* trial = cubeTrial();
    // The cube is let go but no desktop is dialled yet. Only then do browser changes concern the
    // user; otherwise they pass without an issue.
    const bool offerWaiting = trial && trial->stage == PhoneTrial::Stage::Sending && !session_;
    const bool denied = error && error->domain == net::Error::Domain::Dns && error->code == kDnsPolicyDenied;
    switch (state) {
    case BrowserState::Ready:
        // Kept even with no cube waiting: sendMacCubeTrial() subtracts the time since then from
        // its own wait.
        browserReadyAt_ = now();
        if (offerWaiting) {
            setIssue(std::nullopt);
            // Takes the place of the longer wait that was set while the browser was not ready.
            waitForTargets(kWaitAfterReady);
        }
        return;
    case BrowserState::Waiting:
        if (denied) {
            // The browser is no longer ready, so a later release must use the long wait again. The
            // issue set below is also the text waitForTargets() fails with if permission does not
            // come in time.
            browserReadyAt_.reset();
            if (offerWaiting) {
                setIssue(link_.localNetworkIssue());
                waitForTargets(kWaitBeforeReady);
            }
        }
        return;
    case BrowserState::Failed:
        if (offerWaiting) {
            fail(denied ? *link_.localNetworkIssue() : QStringLiteral("Couldn’t look for nearby Macs."));
        } else {
            // Dropping the browser lets the next beginDiscovery() start a new one.
            stopBrowser();
        }
        return;
    }
}

// Decides when the time is up: no desktop fails the attempt, a single one is dialled at once, and
// several are put up for the user to choose from. A new call replaces the wait that was running.
void MacCubePairing::waitForTargets(double seconds) {
    LinkBrowser* browser = browser_.get();
    discoveryTimeout_ = link_.environment_.scheduler.after(seconds, lifetime_.guard([this, browser] {
        if (browser == nullptr || browser != browser_.get()) {
            return;
        }
        auto sorted = sortedMacCubeTargets(candidates_);
        if (sorted.empty()) {
            fail(issue_.value_or(kNoDesktops));
        } else if (sorted.size() == 1) {
            const auto found = candidates_.find(sorted.front().id);
            if (found != candidates_.end()) {
                // A copy, because connectToTarget() stops the browser, and that clears the map
                // this entry lives in.
                const auto candidate = found->second;
                connectToTarget(candidate);
            } else {
                setTargets(std::move(sorted));
            }
        } else {
            setTargets(std::move(sorted));
        }
    }));
}

void MacCubePairing::selectTarget(const QUuid& id) {
    const auto found = candidates_.find(id);
    // Ignored when the chooser is not open or the chosen desktop has gone meanwhile.
    if (targets_.empty() || found == candidates_.end()) {
        return;
    }
    // Copied for the same reason as in waitForTargets().
    const auto candidate = found->second;
    connectToTarget(candidate);
}

// Dials ahead of the release, so the desktop can show the cube while it is still held. This needs
// exactly one candidate that supports it: with two in reach, the phone cannot tell which is meant
// until the user chooses. The browser keeps running, so further desktops are still noticed.
void MacCubePairing::connectPreviewIfPossible() {
    const auto* trial = cubeTrial();
    if (!previewPull_ || session_ || !trial || trial->stage != PhoneTrial::Stage::Ready ||
        candidates_.size() != 1 || !candidates_.begin()->second.supportsPreview) {
        return;
    }
    const auto& candidate = candidates_.begin()->second;
    auto session = dial(candidate, trial->id);
    if (!session) {
        return;
    }
    // There is no session at this point, so attach() closes nothing and this value stays;
    // closeSession() would clear it.
    previewTarget_ = candidate.target.id;
    MacCubeSession* raw = session.get();
    attach(std::move(session));
    expireAttempt(kPreviewSessionExpiry);
    raw->start(lifetime_.guard([this, raw] {
        if (raw != session_.get()) {
            return;
        }
        // The cube may have been let go while the session was being set up. In that case the offer
        // goes out now, as sendOffer() did nothing while the session was not ready.
        const auto* current = cubeTrial();
        if (current && current->stage == PhoneTrial::Stage::Sending) {
            sendOffer(*raw);
        } else {
            sendPreview(*raw);
        }
    }));
}

// Brings the listener in line with the current state, so it is called after changes to the session
// or the attempt rather than with an instruction. It keeps a running listener when one is still
// wanted.
void MacCubePairing::updateListener() {
    if (link_.role_ != Role::Mac) {
        return;
    }
    // A session streaming a held cube's preview keeps the service up: the phone offers the cube it lets
    // go on a connection of its own, to the desk it must still find.
    const bool previewing = carriesOnlyAPreview() && trial().trialDragActive();
    const bool wanted = link_.active_ && discoveryActive_ && link_.status_ == Status::Unpaired &&
                        !link_.pairedKey_ && (!session_ || previewing);
    if (!wanted) {
        retireListener();
        return;
    }
    if (listener_) {
        return;
    }
    // Without an identity or a listener the desktop is simply not advertised; the next call tries
    // again.
    auto identity = MacCubeIdentity::generate();
    if (!identity) {
        return;
    }
    // Port 0 leaves the choice to the system. The number is known once the listener is ready, and
    // the service record is set there.
    auto made = link_.environment_.network.makeListener(TlsSettings{}, 0);
    if (std::holds_alternative<net::Error>(made)) {
        return;
    }
    listener_ = std::move(std::get<std::unique_ptr<LinkListener>>(made));
    LinkListener* listener = listener_.get();
    listener->setStateHandler(lifetime_.guard(
        [this, listener, identity = *identity](ListenerState state, std::optional<net::Error>) {
            if (listener != listener_.get()) {
                return;
            }
            if (state == ListenerState::Ready) {
                if (const auto port = listener->port()) {
                    listener->setService(
                        macCubeService(identity, *port, localDeviceDisplayName(link_.environment_.device)));
                }
            } else if (state == ListenerState::Failed) {
                // Leaves listener_ empty, so a later updateListener() can make a new one with a
                // new identity.
                retireListener();
            }
        }));
    listener->setConnectionHandler(
        lifetime_.guard([this, listener, identity = *identity](std::shared_ptr<LinkConnection> connection) {
            acceptConnection(listener, identity, std::move(connection));
        }));
    listener->start();
}

void MacCubePairing::acceptConnection(LinkListener* listener, const MacCubeIdentity& identity,
                                      std::shared_ptr<LinkConnection> connection) {
    // A second connection is let in just while the session carries no more than a preview. Once a
    // cube is taken or a key agreed, newcomers are turned away.
    if (listener != listener_.get() || (session_ && !carriesOnlyAPreview()) || link_.status_ != Status::Unpaired) {
        link_.retire(std::move(connection));
        return;
    }
    // Read before the connection moves into the session. Connections without a host address get an
    // empty source and so share one contender place.
    const net::Endpoint from = connection->endpoint();
    QString source = from.hostPort() != nullptr ? from.hostPort()->host.toString() : QString();
    auto session = std::make_shared<MacCubeSession>(std::move(connection), identity);
    if (session_) {
        contend(std::move(session), std::move(source));
        return;
    }
    MacCubeSession* raw = session.get();
    // Attached before start(), so the handlers are in place when the first message arrives.
    attach(std::move(session));
    expireAttempt(kAcceptedConnectionExpiry);
    raw->start();
}

void MacCubePairing::contend(std::shared_ptr<MacCubeSession> contender, QString source) {
    // One an address, the newer in the older's place, so connections opened in bulk push out only their
    // own; beyond kMaxContenders addresses a newcomer goes at once, closed with its session.
    const auto sameAddress = std::find_if(contenders_.begin(), contenders_.end(),
                                          [&](const Contender& held) { return held.source == source; });
    if (sameAddress != contenders_.end()) {
        dropContender(sameAddress->session.get());
    } else if (contenders_.size() >= kMaxContenders) {
        return;
    }
    MacCubeSession* raw = contender.get();
    raw->onGreeting = lifetime_.guard([this, raw](const MacCubeHello& hello) {
        // An equal greeting means the same attempt and public key, and so the same derived keys
        // under this identity. The newcomer therefore carries on the session's counts instead of
        // starting over with those keys.
        if (session_ && session_->hello() == hello) {
            raw->continueCountsOf(*session_);
        }
    });
    raw->onMessage = lifetime_.guard(
        [this, raw](const MacCubeMessage& message, const QUuid& attempt) { judgeContender(raw, message, attempt); });
    raw->onClose = lifetime_.guard([this, raw] { dropContender(raw); });
    // The timer belongs to the entry; a contender that has not been judged by then is dropped.
    contenders_.push_back(Contender{
        std::move(contender), std::move(source),
        link_.environment_.scheduler.after(kContenderPatience, lifetime_.guard([this, raw] { dropContender(raw); }))});
    raw->start();
}

void MacCubePairing::judgeContender(MacCubeSession* contender, const MacCubeMessage& message, const QUuid& attempt) {
    // A session that has shown nothing yet (silent, or a greeting alone) is no live preview: it holds
    // nothing against the first newcomer whose message opens.
    if (session_ && (session_->heardFromPeer() || !carriesOnlyAPreview())) {
        const bool preview = carriesOnlyAPreview() && session_->hello();
        const bool samePhone = preview && session_->hello() == contender->hello();
        const bool ownOffer =
            preview && session_->hello()->attempt == attempt && std::holds_alternative<cube::Offer>(message);
        if (!samePhone && !ownOffer) {
            dropContender(contender);
            return;
        }
    }
    // The preview's connection gives way (or has gone already): the contender is the session now.
    auto session = takeContender(contender);
    closeSession();
    // closeSession() has cancelled the attempt's timeout; handleMessage() sets a new one when it
    // accepts the preview or offer. The local pointer keeps the session alive should handling the
    // message close it.
    attach(session);
    handleMessage(message, attempt, *session);
}

// Null when the session is no longer among the contenders, so a late or repeated drop does
// nothing.
std::shared_ptr<MacCubeSession> MacCubePairing::takeContender(MacCubeSession* contender) {
    const auto found = std::find_if(contenders_.begin(), contenders_.end(),
                                    [&](const Contender& c) { return c.session.get() == contender; });
    if (found == contenders_.end()) {
        return nullptr;
    }
    auto session = std::move(found->session);
    contenders_.erase(found);
    session->onGreeting = nullptr;
    return session;
}

void MacCubePairing::dropContender(MacCubeSession* contender) {
    if (auto session = takeContender(contender)) {
        // Cleared so that close() does not lead back into dropContender().
        session->onClose = nullptr;
        session->close();
        // It may be the contender whose callback is running now.
        link_.environment_.scheduler.after(0, [doomed = std::move(session)] {}).release();
    }
}

void MacCubePairing::dropContenders() {
    // Takes the front entry each time, since every drop removes one from the vector and would
    // upset an iterator.
    while (!contenders_.empty()) {
        dropContender(contenders_.front().session.get());
    }
}

void MacCubePairing::retireListener() {
    // The move leaves listener_ null, so callbacks still on their way from the old listener fail
    // the comparison with it.
    link_.retire(std::shared_ptr<LinkListener>(std::move(listener_)));
}

// The attempt.

bool MacCubePairing::prepareTrial() {
    if (link_.role_ != Role::Phone || !link_.active_ || link_.receivesTrustedFilesOnly_ ||
        !discoveryActive_ || link_.status_ != Status::Unpaired) {
        return false;
    }
    beginDiscovery();
    if (const auto* trial = cubeTrial()) {
        // A trial that has moved on is left as it is.
        return trial->stage == PhoneTrial::Stage::Ready;
    }
    setIssue(std::nullopt);
    trial().setPhoneTrial(PhoneTrial::freshCubePairing());
    return true;
}

void MacCubePairing::updatePreview(std::optional<double> pull, double height, double fraction) {
    if (!pull) {
        const auto* trial = cubeTrial();
        // Only a preview that was actually shown is withdrawn. After a release previewPull_ is
        // empty and the stage has changed, so the end of the drag does not cancel the offer.
        if (trial && trial->stage == PhoneTrial::Stage::Ready && previewPull_) {
            previewPull_.reset();
            launchEdge_.reset();
            closeSession();
            // The local variable hides the method of the same name, hence the explicit this.
            this->trial().setPhoneTrial(std::nullopt);
        }
        return;
    }
    if (!prepareTrial()) {
        return;
    }
    previewPull_ = pull;
    launchEdge_ = TrialEdgePose::of(height, fraction);
    if (session_) {
        sendPreview(*session_);
    } else {
        connectPreviewIfPossible();
    }
}

// Samples that come too early are dropped, not queued: with samples at 0, 20 and 40 ms, the first
// and third go out. The next one sent carries the latest pull and edge anyway.
void MacCubePairing::sendPreview(MacCubeSession& session) {
    if (!session.isReady() || !previewPull_) {
        return;
    }
    if (previewSentAt_ && now() - *previewSentAt_ < kPreviewInterval) {
        return;
    }
    previewSentAt_ = now();
    session.send(cube::Preview{snapshot::encode(*previewPull_), launchEdge_});
}

// Releases the held cube. True means the attempt has started, not that a desktop was found; later
// trouble is reported through the issue.
bool MacCubePairing::sendMacCubeTrial(double height) {
    const auto* current = cubeTrial();
    if (link_.role_ != Role::Phone || !link_.active_ || !discoveryActive_ ||
        link_.status_ != Status::Unpaired || !current || current->stage != PhoneTrial::Stage::Ready) {
        return false;
    }
    auto released = *current;
    released.stage = PhoneTrial::Stage::Sending;
    released.launchHeight = heightByte(height);
    trial().setPhoneTrial(released);
    setIssue(std::nullopt);
    // The pull ends with the release, but launchEdge_ stays, because the offer carries it.
    previewPull_.reset();
    // The previewed desktop is no longer the sole choice, or has gone. The session is given up so
    // that the release goes through the candidates again.
    if (previewTarget_ && (candidates_.size() > 1 || !candidates_.contains(*previewTarget_))) {
        closeSession();
    }
    if (session_) {
        // If the session is still being set up this sends nothing, and its ready callback makes
        // the offer instead.
        sendOffer(*session_);
        return true;
    }
    beginDiscovery();
    if (browser_) {
        // Only the rest of the 1.5 s counts. With the browser ready at 10.0 and the release at
        // 10.4, 1.1 s remain; a release at 12.0 waits 0 and decides on the candidates already
        // found.
        waitForTargets(browserReadyAt_ ? std::max(0.0, *browserReadyAt_ + kWaitAfterReady - now())
                                       : kWaitBeforeReady);
    }
    expireAttempt(kReleasedExpiry);
    return true;
}

std::shared_ptr<MacCubeSession> MacCubePairing::dial(const MacCubeCandidate& candidate,
                                                     const QUuid& attempt) {
    return MacCubeSession::dial(link_.environment_.network, candidate.endpoint, candidate.target.id,
                                candidate.key, attempt);
}

void MacCubePairing::connectToTarget(const MacCubeCandidate& candidate) {
    const auto* trial = cubeTrial();
    // A trial that is no longer waiting to be sent and a dial that fails both leave no session and
    // end the attempt.
    auto session = trial && trial->stage == PhoneTrial::Stage::Sending ? dial(candidate, trial->id) : nullptr;
    if (!session) {
        fail(kConnectFailed);
        return;
    }
    stopBrowser();
    MacCubeSession* raw = session.get();
    attach(std::move(session));
    expireAttempt(kOfferExpiry);
    raw->start(lifetime_.guard([this, raw] {
        if (raw == session_.get()) {
            sendOffer(*raw);
        }
    }));
}

void MacCubePairing::sendOffer(MacCubeSession& session) {
    const auto* trial = cubeTrial();
    if (!session.isReady() || !trial || trial->stage != PhoneTrial::Stage::Sending) {
        return;
    }
    const auto height = trial->launchHeight;
    stopBrowser();
    // Starts the 8 s afresh, so the time spent dialling is not taken from the desktop's time to
    // answer.
    expireAttempt(kOfferExpiry);
    session.send(cube::Offer{height, launchEdge_});
}

// Makes this the current session, closing an earlier one first. Since that closing cancels the
// attempt's timeout, callers set their expiry after attaching, not before.
void MacCubePairing::attach(std::shared_ptr<MacCubeSession> session) {
    if (session_) {
        closeSession();
    }
    session_ = std::move(session);
    MacCubeSession* raw = session_.get();
    raw->onMessage = lifetime_.guard([this, raw](const MacCubeMessage& message, const QUuid& attempt) {
        if (raw == session_.get()) {
            handleMessage(message, attempt, *raw);
        }
    });
    raw->onClose = lifetime_.guard([this, raw] {
        if (raw == session_.get()) {
            sessionClosedByItself();
        }
    });
}

// True on a desktop whose session has neither delivered a cube nor agreed a key. That includes one
// that has not sent anything yet, which judgeContender() tells apart by heardFromPeer().
bool MacCubePairing::carriesOnlyAPreview() const {
    return link_.role_ == Role::Mac && session_ && !pairingKey_ && !trial().macTrial();
}

void MacCubePairing::sessionClosedByItself() {
    if (pairingKey_) {
        // The code is agreed; the pairing goes on over the link.
        return;
    }
    if (carriesOnlyAPreview()) {
        // The phone's preview ends when the cube is let go (its offer comes on a connection of its own)
        // or taken back from this side: nothing failed.
        closeSession();
        trial().updateTrialPull(std::nullopt, false, std::nullopt);
        // With the session gone the listener is wanted again, or stays, so the phone can come back
        // with its offer.
        updateListener();
        return;
    }
    const auto* trial = cubeTrial();
    if (link_.role_ == Role::Phone && trial && trial->stage == PhoneTrial::Stage::Ready) {
        // Losing a preview is not reported. The browser still runs, and the next drag sample finds
        // no session and dials again.
        closeSession();
        return;
    }
    fail(kConnectFailed);
}

void MacCubePairing::handleMessage(const MacCubeMessage& message, const QUuid& attempt,
                                   MacCubeSession& session) {
    if (link_.role_ == Role::Phone) {
        handleAsPhone(message, attempt, session);
    } else {
        handleAsMac(message, attempt, session);
    }
}

void MacCubePairing::handleAsPhone(const MacCubeMessage& message, const QUuid& attempt,
                                   MacCubeSession& session) {
    using Stage = PhoneTrial::Stage;
    const auto* current = cubeTrial();
    // Messages are matched to the current trial by attempt id, so an answer to an earlier one
    // cannot move it on.
    const bool ours = current && current->id == attempt;
    if (std::holds_alternative<cube::Received>(message)) {
        if (!ours || current->stage != Stage::Sending) {
            fail(kConnectFailed);
            return;
        }
        auto onDesk = *current;
        onDesk.stage = Stage::OnMac;
        trial().setPhoneTrial(onDesk);
        trial().updateTrialPull(CubeTrial::kRestingPull, false, std::nullopt);
        expireAttempt(kOnDesktopExpiry);
    } else if (const auto* motion = std::get_if<cube::Motion>(&message)) {
        // Motion that does not fit, such as a sample after the return, is ignored, while other
        // messages out of place fail the attempt.
        if (ours && current->stage == Stage::OnMac && !pairingKey_) {
            const double pull = pullOf(motion->pull);
            // A pull of 0.5 is a drag and shown as such; 0.2 is below the resting 0.32, so the
            // cube is shown at rest.
            const bool dragging = pull > CubeTrial::kRestingPull;
            trial().updateTrialPull(dragging ? pull : CubeTrial::kRestingPull, dragging, motion->edge);
        }
    } else if (const auto* returned = std::get_if<cube::ReturnCube>(&message)) {
        if (!ours || current->stage != Stage::OnMac || pairingKey_ || !session.keys() || !session.hello()) {
            fail(kConnectFailed);
            return;
        }
        const auto key = session.keys()->pairing;
        auto back = *current;
        // connectionCompleted() recognises the trial by this name once the link is up.
        back.peer = key.serviceName();
        back.returnHeight = returned->height;
        back.returnEdgePose = trial().trialEdgePose();
        trial().setPhoneTrial(back);
        // No endpoint: the phone is the one that listens, and it sends its port when
        // pairingListenerReady() reports it.
        beginPairing(key, std::nullopt, session);
    } else {
        fail(kConnectFailed);
    }
}

void MacCubePairing::handleAsMac(const MacCubeMessage& message, const QUuid& attempt,
                                 MacCubeSession& session) {
    const auto& macTrial = trial().macTrial();
    const bool unpaired = link_.status_ == Status::Unpaired;
    if (const auto* preview = std::get_if<cube::Preview>(&message)) {
        if (!macTrial && unpaired) {
            // Each preview renews the expiry, so a cube held for long does not time out while
            // samples arrive.
            expireAttempt(kOnDesktopExpiry);
            // A pull of 0 shows no cube, but the drag still counts as active, which is what keeps
            // the listener up in updateListener().
            trial().updateTrialPull(preview->pull == 0 ? std::nullopt : std::optional(pullOf(preview->pull)),
                                    true, preview->edge);
        }
    } else if (const auto* offer = std::get_if<cube::Offer>(&message)) {
        if (macTrial || !unpaired) {
            fail(kConnectFailed);
            return;
        }
        // An offer without an edge falls back on the last preview's. It must be read before
        // updateTrialPull() below clears it.
        const auto arrival = offer->edge ? offer->edge : trial().trialEdgePose();
        retireListener();
        expireAttempt(kOnDesktopExpiry);
        trial().updateTrialPull(std::nullopt, false, std::nullopt);
        trial().setMacTrial(MacTrial{attempt, offer->height, std::nullopt, arrival, true});
        session.send(cube::Received{});
    } else if (const auto* accepted = std::get_if<cube::Accepted>(&message)) {
        // A port is accepted once, and only after this desktop has given back the very cube the
        // message names.
        if (!macTrial || macTrial->id != attempt || !macTrial->returnHeight || pairingKey_ ||
            !session.keys() || accepted->port == 0) {
            fail(kConnectFailed);
            return;
        }
        // The desktop dials the phone at the port it announced.
        beginPairing(session.keys()->pairing, session.endpoint(accepted->port), session);
    } else {
        fail(kConnectFailed);
    }
}

void MacCubePairing::sendMotion(std::uint8_t pull, std::optional<TrialEdgePose> edge) {
    if (session_) {
        session_->send(cube::Motion{pull, edge});
    }
}

// False when nothing was sent, so the caller can leave the cube where it is.
bool MacCubePairing::sendReturn(std::uint8_t height) {
    if (link_.role_ != Role::Mac || !session_ || session_->isClosed() || !session_->keys()) {
        return false;
    }
    session_->send(cube::ReturnCube{height});
    return true;
}

void MacCubePairing::beginPairing(const PairingKey& key, std::optional<net::Endpoint> endpoint,
                                  const MacCubeSession& session) {
    // The peer's key came from an unauthenticated record or greeting: its fingerprint lets a user or an
    // administrator tell which device the pairing was made with, by comparing it with the one the other
    // device logs as its own.
    link_.phonePairingLog_.info("Cube pairing begins with peer key {}",
                                keyFingerprint(session.peerPublicKey()).toStdString());
    link_.phonePairingLog_.info("Cube pairing key of this device {}",
                                keyFingerprint(session.ownPublicKey()).toStdString());
    // Set before startPairing(), because pairingListenerReady(), connectionCompleted() and
    // pairingCleared() do nothing unless they find a key here.
    pairingKey_ = key;
    link_.startPairing(key, kPairingTimeout, std::nullopt);
    // Given on the desktop alone, which connects straight to the phone.
    if (endpoint) {
        link_.directPairingEndpoint_ = std::move(endpoint);
        link_.maintainConnection();
    }
    expireAttempt(kPairingExpiry);
}

void MacCubePairing::pairingListenerReady(std::optional<std::uint16_t> port, const PairingKey& key) {
    // acceptedByPhone_ limits this to one answer per attempt, even if the listener reports its
    // port again.
    if (link_.role_ == Role::Phone && pairingKey_ && pairingKey_->code() == key.code() && port &&
        !acceptedByPhone_) {
        acceptOn(*port, key);
    }
}

void MacCubePairing::acceptOn(std::uint16_t port, const PairingKey& key) {
    // Stored before the port goes out. From then on the desktop may complete the pairing while
    // this side gives up, and pairingCleared() then relies on the revocation.
    if (!link_.keychain_.storeRevocation(key)) {
        fail(QStringLiteral("Couldn’t prepare pairing in Keychain."));
        return;
    }
    acceptedByPhone_ = true;
    if (session_) {
        session_->send(cube::Accepted{port});
    }
}

void MacCubePairing::connectionCompleted(const PairingKey& key) {
    if (!pairingKey_ || pairingKey_->code() != key.code()) {
        return;
    }
    // Clears pairingKey_, so the comparison with the key has to come first.
    discardTransport();
    if (const auto* current = cubeTrial(); current && current->peer == key.serviceName()) {
        auto returned = *current;
        returned.stage = PhoneTrial::Stage::Returned;
        trial().updateTrialPull(std::nullopt, false, std::nullopt);
        // The earlier stages went through setPhoneTrial(), which does not persist them.
        trial().updatePhoneTrial(returned);
    }
    if (trial().macTrial() && trial().macTrial()->isPairing) {
        trial().setMacTrial(std::nullopt);
    }
}

void MacCubePairing::pairingCleared() {
    if (!pairingKey_) {
        return;
    }
    // The desktop was told the port and may hold the key, although the phone ended up unpaired;
    // the key is therefore revoked.
    if (link_.role_ == Role::Phone && acceptedByPhone_ && !link_.pairedKey_) {
        link_.addRevocation(*pairingKey_);
        link_.maintainRevocations();
    }
    reset(true, kConnectFailed);
}

// There is one timeout per attempt, and each step replaces it with its own.
void MacCubePairing::expireAttempt(double seconds) {
    attemptTimeout_ =
        link_.environment_.scheduler.after(seconds, lifetime_.guard([this] { fail(kTimedOut); }));
}

void MacCubePairing::fail(const QString& issue) {
    if (pairingKey_ && !link_.pairedKey_) {
        // Should this lead to pairingCleared(), the reset there leaves a general issue, which the
        // reset below replaces with the actual one.
        link_.clearPendingPairing(std::nullopt);
    }
    reset(true, issue);
    updateListener();
}

void MacCubePairing::cancelTrial() {
    const auto* current = cubeTrial();
    // A returned trial is finished and is not counted as something to cancel.
    const bool acts = (current && current->stage != PhoneTrial::Stage::Returned) ||
                      (trial().macTrial() && trial().macTrial()->isPairing) || browser_ || session_;
    if (!acts) {
        return;
    }
    if (pairingKey_ && !link_.pairedKey_) {
        link_.clearPendingPairing(std::nullopt);
    }
    reset(false, std::nullopt);
    updateListener();
}

void MacCubePairing::reset(bool keepPhoneTrial, std::optional<QString> issue) {
    // Goes first, so that whatever reacts to the trial's signals finds no session or agreed key
    // left over.
    discardTransport();
    if (const auto* current = cubeTrial(); current && current->stage != PhoneTrial::Stage::Returned) {
        trial().updateTrialPull(std::nullopt, false, std::nullopt);
        // After a failure the phone gets a fresh cube to try again with; after cancelling it gets
        // none.
        trial().setPhoneTrial(keepPhoneTrial ? std::optional(PhoneTrial::freshCubePairing()) : std::nullopt);
    }
    if (trial().macTrial() && trial().macTrial()->isPairing) {
        trial().setMacTrial(std::nullopt);
    }
    // A desktop has no phone trial, so the branch above does not clear a preview it was showing.
    if (link_.role_ == Role::Mac && !link_.pairedKey_) {
        trial().updateTrialPull(std::nullopt, false, std::nullopt);
    }
    trial().resetTrialMotion();
    setIssue(std::move(issue));
}

void MacCubePairing::closeSession() {
    // session_ is emptied before close(), so an onClose that comes from it no longer matches the
    // current session and is ignored.
    if (auto session = std::exchange(session_, nullptr)) {
        session->close();
        // It may be the session whose callback is running now.
        link_.environment_.scheduler.after(0, [doomed = std::move(session)] {}).release();
    }
    // Done even without a session, as a released cube waiting for desktops has a timeout too.
    attemptTimeout_.cancel();
    previewSentAt_.reset();
    previewTarget_.reset();
}

// Forgets the whole attempt on the transport side. fail() and cancelTrial() must look at
// pairingKey_ before they get here, and launchEdge_ is cleared here rather than in closeSession()
// so that it outlives a change of session before the offer.
void MacCubePairing::discardTransport() {
    dropContenders();
    stopBrowser();
    closeSession();
    pairingKey_.reset();
    launchEdge_.reset();
    previewPull_.reset();
    acceptedByPhone_ = false;
}

} // namespace tavrin::link
