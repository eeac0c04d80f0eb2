/*
 * Passes a cube from a phone to its peer and back, and shows each side how the other is pulling
 * it. One class plays both roles: handleTrial chooses the phone or Mac handler by the link's role.
 * The phone's trial moves from Ready through Sending and OnMac to Returned as replies arrive, and
 * its stage is saved so that resumePhoneTrial can repeat the fitting message on a later
 * connection; the handlers therefore accept repeats. The Mac's trial and its unconfirmed return
 * are held in memory. Motion passes through one queued sample with a minimum interval, and cube
 * pairings go through link_.macCube_.
 */
#include "link/cube/CubeTrial.h"

#include "link/core/TavrinLink.h"
#include "link/cube/MacCubePairing.h"
#include "link/protocol/FileMessage.h"

namespace tavrin::link {
namespace {

const QString kPendingTrialKey = QStringLiteral("pendingTrialState");
const QString kFinishedTrialKey = QStringLiteral("finishedTrialState");

// A received pull byte: 0 none (read as no pull), 1 full, else a fraction.
double pullOf(std::uint8_t byte) {
    return snapshot::decode(byte).value_or(0.0);
}

// The resting pull as it comes back from the wire, so a peer at rest never reads as dragging.
double restingPullOnTheWire() {
    return pullOf(snapshot::encode(CubeTrial::kRestingPull));
}

} // namespace

CubeTrial::CubeTrial(TavrinLink& link) : link_(link) {}

CubeTrial::~CubeTrial() = default;

double CubeTrial::now() const {
    return link_.now();
}

bool CubeTrial::linkReadyForTrial() const {
    return link_.capabilities_.twoWayTrial && link_.status_ == Status::Connected && link_.connection_;
}

// Missing and undecodable data both read as no finished trial.
std::optional<PhoneTrial> CubeTrial::completedPhoneTrial() const {
    const auto data = link_.environment_.defaults.data(kFinishedTrialKey);
    return data ? decodePhoneTrial(*data) : std::nullopt;
}

// The id and stage must both match, so an asset that arrives late for another trial is not
// attached to the current one.
void CubeTrial::recordTrialAsset(const QString& assetID, const QUuid& id) {
    if (!phoneTrial_ || phoneTrial_->id != id || phoneTrial_->stage != PhoneTrial::Stage::Returned) {
        return;
    }
    auto trial = *phoneTrial_;
    trial.returnAssetID = assetID;
    updatePhoneTrial(trial);
}

void CubeTrial::finishPhoneTrial() {
    if (!phoneTrial_ || phoneTrial_->stage != PhoneTrial::Stage::Returned) {
        return;
    }
    const auto encoded = encodePhoneTrial(*phoneTrial_);
    if (!encoded) {
        return;
    }
    // The finished copy is written before the pending one is removed, and an encoding failure
    // leaves the trial as it was. The phone later uses this copy to confirm a return that the Mac
    // sends again.
    link_.environment_.defaults.set(kFinishedTrialKey, *encoded);
    updatePhoneTrial(std::nullopt);
}

// Saves the trial, then publishes it. No trial, a cube pairing that has not reached Returned, or a
// failed encoding removes the saved copy and clears the pull; in the last two cases the trial is
// still set in memory, so it lasts only as long as this object.
void CubeTrial::updatePhoneTrial(std::optional<PhoneTrial> trial) {
    const bool unfinishedCubePairing =
        trial && trial->isCubePairing() && trial->stage != PhoneTrial::Stage::Returned;
    const auto encoded = trial && !unfinishedCubePairing ? encodePhoneTrial(*trial) : std::nullopt;
    if (encoded) {
        link_.environment_.defaults.set(kPendingTrialKey, *encoded);
    } else {
        link_.environment_.defaults.remove(kPendingTrialKey);
        updateTrialPull(std::nullopt, false, std::nullopt);
    }
    // Gives a cube on the peer a pull to show before the first motion message arrives.
    if (trial && trial->stage == PhoneTrial::Stage::OnMac && !trialPull_) {
        trialPull_ = kRestingPull;
        Q_EMIT trialPullChanged();
    }
    setPhoneTrial(std::move(trial));
}

void CubeTrial::setPhoneTrial(std::optional<PhoneTrial> trial) {
    if (phoneTrial_ != trial) {
        phoneTrial_ = std::move(trial);
        Q_EMIT phoneTrialChanged();
    }
}

void CubeTrial::setMacTrial(std::optional<MacTrial> trial) {
    if (macTrial_ != trial) {
        macTrial_ = std::move(trial);
        Q_EMIT macTrialChanged();
    }
}

// Each value is compared and announced separately. A slot that runs directly on the first signal
// can still read the old drag flag and edge, because those are assigned afterwards.
void CubeTrial::updateTrialPull(std::optional<double> pull, bool dragging,
                                std::optional<TrialEdgePose> edge) {
    if (trialPull_ != pull) {
        trialPull_ = pull;
        Q_EMIT trialPullChanged();
    }
    if (trialDragActive_ != dragging) {
        trialDragActive_ = dragging;
        Q_EMIT trialDragActiveChanged();
    }
    if (trialEdgePose_ != edge) {
        trialEdgePose_ = edge;
        Q_EMIT trialEdgePoseChanged();
    }
}

// Forgetting the last sent sample matters as much as cancelling the timer: the next sample is then
// neither dropped as a repeat nor delayed on account of an earlier send.
void CubeTrial::resetTrialMotion() {
    pendingTrialMotion_.cancel();
    queuedTrialMotion_.reset();
    lastTrialMotion_.reset();
}

// The trial's stage survives the loss of the connection. Only the live motion is reset: a cube on
// the peer returns to the resting pull, and otherwise there is no pull.
void CubeTrial::connectionEnded() {
    resetTrialMotion();
    incomingTrialID_.reset();
    const bool onPeer = phoneTrial_ && phoneTrial_->stage == PhoneTrial::Stage::OnMac;
    updateTrialPull(onPeer ? std::optional(kRestingPull) : std::nullopt, false, std::nullopt);
}

void CubeTrial::pairingRemoved() {
    if (link_.role_ == Role::Phone && !link_.phonePeer_) {
        updatePhoneTrial(std::nullopt);
        link_.environment_.defaults.remove(kFinishedTrialKey);
    }
    pendingTrialReturn_.reset();
    setMacTrial(std::nullopt);
}

void CubeTrial::send(const TrialMessage& message, const std::shared_ptr<LinkConnection>& connection) {
    if (link_.receivesTrustedFilesOnly_) {
        return;
    }
    const auto json = encodeTrialMessage(message);
    const auto frame = json ? framed(FileMessage::Trial, *json) : std::nullopt;
    if (frame) {
        link_.send(*frame, connection);
    }
}

bool CubeTrial::sendPhoneTrial(double height) {
    if (link_.receivesTrustedFilesOnly_) {
        return false;
    }
    // A cube pairing is handed over before the link is checked, since it travels through macCube_
    // and not through this connection.
    if (phoneTrial_ && phoneTrial_->isCubePairing()) {
        return link_.macCube_->sendMacCubeTrial(height);
    }
    if (!phoneTrial_ || phoneTrial_->stage != PhoneTrial::Stage::Ready || !linkReadyForTrial()) {
        return false;
    }
    const auto connection = link_.connection_;
    // The flush must come before the stage changes, because outgoingTrialID gives the phone an id
    // only in Ready and the sample would otherwise be dropped. It also puts the last edge pose
    // ahead of the offer, and the Mac uses that pose as the arrival point.
    flushTrialMotion(connection);
    resetTrialMotion();
    auto trial = *phoneTrial_;
    trial.stage = PhoneTrial::Stage::Sending;
    trial.launchHeight = heightByte(height);
    // Sending is recorded before the offer goes out, so an offer lost with the connection is
    // repeated by resumePhoneTrial.
    updatePhoneTrial(trial);
    send(trial::Offer{trial.id, trial.launchHeight}, connection);
    return true;
}

void CubeTrial::resumePhoneTrial() {
    if (link_.role_ != Role::Phone || !linkReadyForTrial()) {
        return;
    }
    // With no current trial the finished one stands in. It was saved in Returned, so it leads to
    // another Accepted, which lets a Mac still waiting for confirmation clear its return.
    const auto trial = phoneTrial_ ? phoneTrial_ : completedPhoneTrial();
    if (!trial || trial->isCubePairing()) {
        return;
    }
    if (!link_.pairedKey_ || trial->peer != link_.pairedKey_->serviceName()) {
        return;
    }
    switch (trial->stage) {
    case PhoneTrial::Stage::Ready:
        publishTrialMotion(kRestingPull, std::nullopt);
        return;
    // Repeating the offer is harmless to a Mac that already has this id: it answers Received and
    // makes no second trial. If its return is still unconfirmed, it sends that again too.
    case PhoneTrial::Stage::Sending:
    case PhoneTrial::Stage::OnMac:
        send(trial::Offer{trial->id, trial->launchHeight}, link_.connection_);
        return;
    case PhoneTrial::Stage::Returned:
        send(trial::Accepted{trial->id}, link_.connection_);
        return;
    }
}

// Only the side holding the cube has an id to send motion for: the phone while in Ready, the Mac
// until a return height is set.
std::optional<QUuid> CubeTrial::outgoingTrialID() const {
    if (link_.role_ == Role::Phone) {
        if (phoneTrial_ && phoneTrial_->stage == PhoneTrial::Stage::Ready) {
            return phoneTrial_->id;
        }
        return std::nullopt;
    }
    if (macTrial_ && !macTrial_->returnHeight) {
        return macTrial_->id;
    }
    return std::nullopt;
}

void CubeTrial::publishTrialMotion(double pull, std::optional<EdgePosition> position) {
    std::optional<TrialEdgePose> edge;
    if (position) {
        edge = TrialEdgePose::of(position->height, position->fraction);
    }
    if (phoneTrial_ && phoneTrial_->isCubePairing() && phoneTrial_->stage == PhoneTrial::Stage::Ready) {
        link_.macCube_->setLaunchEdge(edge);
        return;
    }
    if (macTrial_ && macTrial_->isPairing && !macTrial_->returnHeight && link_.macCube_->session()) {
        const TrialMotion sample{macTrial_->id, snapshot::encode(pull), edge};
        // A sample equal to the last one sent also empties the queue. If A was sent, B is waiting
        // and the pull goes back to A, B is out of date and must not follow.
        if (lastTrialMotion_ && lastTrialMotion_->sample == sample) {
            queuedTrialMotion_.reset();
            return;
        }
        queuedTrialMotion_ = sample;
        // This path sets no timer. A sample that comes too early stays queued until another
        // publish or a call to flushMacCubeMotion.
        if (!lastTrialMotion_ || now() - lastTrialMotion_->time >= kMotionInterval) {
            flushMacCubeMotion();
        }
        return;
    }
    const auto id = outgoingTrialID();
    if (!id || !linkReadyForTrial()) {
        return;
    }
    const TrialMotion sample{*id, snapshot::encode(pull), edge};
    // The comparison is with what the peer will see next: the queued sample if there is one, else
    // the last one sent. After sending A with B queued, a new A therefore replaces B, and
    // flushTrialMotion then drops it as already sent.
    if (queuedTrialMotion_ == sample ||
        (!queuedTrialMotion_ && lastTrialMotion_ && lastTrialMotion_->sample == sample)) {
        return;
    }
    queuedTrialMotion_ = sample;
    // If a quarter of the interval has passed since the last send, the delay is the remaining
    // three quarters. Further samples in that time replace the queued one but leave the timer
    // alone, so only the newest is sent. With nothing sent yet, the last time counts as 0.
    const double delay = (lastTrialMotion_ ? lastTrialMotion_->time : 0.0) + kMotionInterval - now();
    if (delay > 0) {
        if (!pendingTrialMotion_.isScheduled()) {
            std::weak_ptr<LinkConnection> weak = link_.connection_;
            pendingTrialMotion_ = link_.environment_.scheduler.after(delay, [this, weak] {
                const auto connection = weak.lock();
                // The timer belongs to the connection it was set for; if that has been replaced,
                // the sample is not sent on the new one.
                if (connection && connection == link_.connection_) {
                    flushTrialMotion(connection);
                }
            });
        }
        return;
    }
    pendingTrialMotion_.cancel();
    flushTrialMotion(link_.connection_);
}

void CubeTrial::flushTrialMotion(const std::shared_ptr<LinkConnection>& connection) {
    // The sample is taken out before the checks, so one whose trial no longer belongs to this side
    // is discarded and not kept for later.
    const auto sample = std::exchange(queuedTrialMotion_, std::nullopt);
    if (!sample || sample->id != outgoingTrialID()) {
        return;
    }
    if (lastTrialMotion_ && lastTrialMotion_->sample == *sample) {
        return;
    }
    lastTrialMotion_ = SentMotion{*sample, now()};
    send(*sample, connection);
}

void CubeTrial::flushMacCubeMotion() {
    if (!queuedTrialMotion_ || !macTrial_ || queuedTrialMotion_->id != macTrial_->id) {
        return;
    }
    const auto sample = *std::exchange(queuedTrialMotion_, std::nullopt);
    lastTrialMotion_ = SentMotion{sample, now()};
    link_.macCube_->sendMotion(sample.pull, sample.edge);
}

bool CubeTrial::returnCube(double height) {
    if (link_.role_ != Role::Mac || !macTrial_ || macTrial_->returnHeight) {
        return false;
    }
    const std::uint8_t byte = heightByte(height);
    if (macTrial_->isPairing) {
        // The trial is marked as returned only if macCube_ took the return, so after a failure the
        // call can be repeated.
        if (!link_.macCube_->sendReturn(byte)) {
            return false;
        }
    } else {
        if (!linkReadyForTrial() || !link_.pairedKey_) {
            return false;
        }
        // The return is remembered until the phone's Accepted arrives. If the message is lost, the
        // phone's next offer with this id is answered with the same height.
        pendingTrialReturn_ = PendingReturn{link_.pairedKey_->serviceName(), macTrial_->id, byte};
        send(trial::ReturnCube{macTrial_->id, byte}, link_.connection_);
    }
    auto trial = *macTrial_;
    // The trial stays in place with its height set. That refuses a second return and makes
    // outgoingTrialID stop giving an id, so no more motion is sent for it.
    trial.returnHeight = byte;
    setMacTrial(trial);
    resetTrialMotion();
    return true;
}

void CubeTrial::receiveTrial(const std::shared_ptr<LinkConnection>& connection, const PairingKey& key) {
    link_.receiveLengthPrefixed(
        connection, FileMessage::Trial,
        [this, key](const std::shared_ptr<LinkConnection>& current, const QByteArray& json) {
            const auto message = decodeTrialMessage(json);
            if (!message) {
                link_.disconnect();
                return;
            }
            handleTrial(*message, current, key);
            // Handling the message may have ended or replaced the connection, so reading goes on
            // only if it is still the current one. A message that cannot be decoded disconnects
            // the link instead.
            if (current == link_.connection_) {
                link_.receiveMessage(current, key);
            }
        });
}

void CubeTrial::handleTrial(const TrialMessage& message, const std::shared_ptr<LinkConnection>& connection,
                            const PairingKey& key) {
    if (link_.receivesTrustedFilesOnly_) {
        return;
    }
    if (link_.role_ == Role::Phone) {
        handleAsPhone(message, connection, key);
    } else {
        handleAsMac(message, connection, key);
    }
}

void CubeTrial::followPeerMotion(const TrialMotion& motion) {
    const double pull = pullOf(motion.pull);
    // The threshold has been through the same encoding as the received pull. A peer at rest
    // therefore compares as equal, not greater, and is shown at exactly kRestingPull with no drag.
    if (pull > restingPullOnTheWire()) {
        updateTrialPull(pull, true, motion.edge);
    } else {
        updateTrialPull(kRestingPull, false, motion.edge);
    }
}

void CubeTrial::handleAsPhone(const TrialMessage& message, const std::shared_ptr<LinkConnection>& connection,
                              const PairingKey& key) {
    using Stage = PhoneTrial::Stage;
    const auto holds = [&](const QUuid& id, Stage stage) {
        return phoneTrial_ && phoneTrial_->id == id && phoneTrial_->stage == stage;
    };
    if (const auto* received = std::get_if<trial::Received>(&message)) {
        if (holds(received->id, Stage::Sending)) {
            updateTrialPull(kRestingPull, false, std::nullopt);
            auto trial = *phoneTrial_;
            trial.stage = Stage::OnMac;
            updatePhoneTrial(trial);
        }
    } else if (const auto* motion = std::get_if<trial::Motion>(&message)) {
        if (holds(motion->id, Stage::OnMac)) {
            followPeerMotion(*motion);
        }
    } else if (const auto* returned = std::get_if<trial::ReturnCube>(&message)) {
        const bool samePairing =
            phoneTrial_ && phoneTrial_->id == returned->id && phoneTrial_->peer == key.serviceName();
        if (samePairing && phoneTrial_->stage == Stage::OnMac) {
            auto trial = *phoneTrial_;
            trial.stage = Stage::Returned;
            trial.returnHeight = returned->height;
            // The pose has to be copied now, because the updateTrialPull call below clears it. The
            // Returned stage is also stored before Accepted is sent, since that message lets the
            // Mac forget the return.
            trial.returnEdgePose = trialEdgePose_;
            updatePhoneTrial(trial);
            updateTrialPull(std::nullopt, false, std::nullopt);
            send(trial::Accepted{returned->id}, connection);
        } else if (samePairing && phoneTrial_->stage == Stage::Returned) {
            // A repeated return means the earlier Accepted may not have arrived, so it is sent
            // again without changing the trial. The finished trial below gets the same treatment.
            send(trial::Accepted{returned->id}, connection);
        } else if (const auto finished = completedPhoneTrial();
                   finished && finished->id == returned->id && finished->peer == key.serviceName()) {
            send(trial::Accepted{returned->id}, connection);
        }
    }
}

void CubeTrial::handleAsMac(const TrialMessage& message, const std::shared_ptr<LinkConnection>& connection,
                            const PairingKey& key) {
    if (const auto* offer = std::get_if<trial::Offer>(&message)) {
        // Received goes first, even for a repeated offer: the phone needs it to move from Sending
        // to OnMac, and only in OnMac does it take the ReturnCube that may follow.
        send(trial::Received{offer->id}, connection);
        if (pendingTrialReturn_ && pendingTrialReturn_->id == offer->id &&
            pendingTrialReturn_->peer == key.serviceName()) {
            send(trial::ReturnCube{offer->id, pendingTrialReturn_->height}, connection);
            return;
        }
        if (macTrial_ && macTrial_->id == offer->id) {
            return;
        }
        pendingTrialReturn_.reset();
        // The arrival pose is read before updateTrialPull clears it, and only if the motion seen
        // so far carried the offer's id; otherwise the cube arrives without one.
        const auto arrival = incomingTrialID_ == offer->id ? trialEdgePose_ : std::nullopt;
        incomingTrialID_.reset();
        updateTrialPull(std::nullopt, false, std::nullopt);
        resetTrialMotion();
        setMacTrial(MacTrial{offer->id, offer->height, std::nullopt, arrival, false});
    } else if (const auto* motion = std::get_if<trial::Motion>(&message)) {
        // The phone's pull is followed only while the Mac neither has a cube nor waits for a
        // return to be confirmed, so late motion cannot disturb either.
        if (!macTrial_ && !pendingTrialReturn_) {
            incomingTrialID_ = motion->id;
            followPeerMotion(*motion);
        }
    } else if (const auto* accepted = std::get_if<trial::Accepted>(&message)) {
        // Both the id and the peer must match the waiting return, so a confirmation for another
        // trial or pairing does not remove the cube.
        if (pendingTrialReturn_ && pendingTrialReturn_->id == accepted->id &&
            pendingTrialReturn_->peer == key.serviceName()) {
            pendingTrialReturn_.reset();
            setMacTrial(std::nullopt);
        }
    }
}

} // namespace tavrin::link
