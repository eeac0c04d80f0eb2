/*
 * Runs a link from start to teardown. setActive settles the photo access mode, loads a pairing key
 * and starts a repeating timer. Each tick goes through maintainConnection, which checks deadlines
 * and silence, waits out the retry delay, and then listens, browses or dials according to the
 * link's role. disconnect clears what belongs to one connection and sets that delay; stopTransport
 * calls it and also removes the listener, the browser and the known endpoints. A mac-role link
 * that is not sharing-only owns a second, sharing-only link whose key and activity follow its own.
 */
#include "link/core/TavrinLink.h"

#include "link/cube/CubeTrial.h"
#include "link/cube/MacCubePairing.h"
#include "link/pairing/LinkDefaults.h"
#include "link/protocol/Constants.h"
#include "platform/runtime/MainThread.h"

namespace tavrin::link {
namespace {

constexpr double kTickInterval = 1.0;
constexpr double kKeepAliveInterval = 2.0;
// Keep-alives are sent on ticks, so two of them can lie almost three seconds apart; this limit
// still leaves room for one to go missing.
constexpr double kSilenceLimit = 7.0;
constexpr double kReconnectDelay = 1.0;
// How long a cause must last before the link reports it.
constexpr double kProblemDelay = 2.0;

} // namespace

TavrinLink::TavrinLink(Role role, bool sharingOnly, bool phonePeer, LinkEnvironment environment,
                       QObject* parent)
    : QObject(parent), role_(role), sharingOnly_(sharingOnly), phonePeer_(phonePeer),
      environment_(environment), shareLog_("local.tavrin-vask", "ShareTransport"),
      phonePairingLog_("local.tavrin-vask.ios", "PhonePairing"),
      keychain_(environment.keychain, environment.bundle, roleWordForItems(), !phonePeer,
                phonePeer ? &phonePairingLog_ : nullptr),
      trial_(std::make_unique<CubeTrial>(*this)), macCube_(std::make_unique<MacCubePairing>(*this)) {
    // These create the transfer and clipboard parts, which disconnect and updateTransferActivity
    // use without a null check, so they must run before the link is activated.
    setUpTransfers();
    setUpClipboard();
}

TavrinLink::~TavrinLink() {
    // Releasing a link sends nothing; its network objects go with it and are cancelled by their owners.
    lifetime_.renew();
    // A send still waiting ends, and so does a store of a received file; they see the link gone and
    // touch nothing of it.
    fileSending_.reset();
    fileReceiving_.reset();
}

// Runs while the constructor is still initializing keychain_, so it may read nothing but members
// declared before that one, as role_ and phonePeer_ are.
QString TavrinLink::roleWordForItems() const {
    return phonePeer_ ? QStringLiteral("phone-peer") : roleWord(role_);
}

bool TavrinLink::hasInteractivePhotoAccess() const {
    return role_ == Role::Mac || environment_.photoAccess.hasInteractiveAccess();
}

// In a share session the phone role alone may preview.
bool TavrinLink::canPreviewFiles() const {
    return capabilities_.filePreview && status_ == Status::Connected &&
           (!shareSession_ || role_ == Role::Phone);
}

void TavrinLink::setStatus(Status status) {
    if (status_ != status) {
        status_ = status;
        Q_EMIT statusChanged();
    }
}

void TavrinLink::setIssue(std::optional<QString> issue) {
    if (issue_ != issue) {
        issue_ = std::move(issue);
        Q_EMIT issueChanged();
    }
}

void TavrinLink::updateProblem() {
    // Only a dialling side sees the others' services; results arrive one by one, so a mismatch counts
    // once it has lasted.
    std::vector<QString> names;
    for (const auto& endpoint : endpoints_) {
        if (endpoint.service()) {
            names.push_back(endpoint.service()->service.name);
        }
    }
    const bool differs = active_ && pairedKey_ && !sharingOnly_ && browser_ && status_ != Status::Connected &&
                         onlyOtherPairingsSeen(names, pairedKey_->serviceName());
    // The clock starts at the first mismatch and any check without one resets it. With a mismatch
    // first seen at 10.0, the check at 11.0 reports nothing and the one at 12.0 reports the
    // problem; once the mismatch ends, the problem clears at once.
    if (!differs) {
        peerCodeDiffersSince_.reset();
    } else if (!peerCodeDiffersSince_) {
        peerCodeDiffersSince_ = now();
    }
    const auto problem = peerCodeDiffersSince_ && now() - *peerCodeDiffersSince_ >= kProblemDelay
                             ? std::optional(LinkProblem::PeerCodeDiffers)
                             : std::nullopt;
    if (problem_ != problem) {
        problem_ = problem;
        Q_EMIT problemChanged();
    }
}

void TavrinLink::setPeerDisplayName(std::optional<QString> name) {
    if (peerDisplayName_ != name) {
        peerDisplayName_ = std::move(name);
        Q_EMIT peerDisplayNameChanged();
    }
}

void TavrinLink::setShareDestinationName(std::optional<QString> name) {
    if (shareDestinationName_ != name) {
        shareDestinationName_ = std::move(name);
        Q_EMIT shareDestinationNameChanged();
    }
}

void TavrinLink::setRemoteTavrinPull(std::optional<double> pull) {
    if (remoteTavrinPull_ != pull) {
        remoteTavrinPull_ = pull;
        Q_EMIT remoteTavrinPullChanged();
    }
}

void TavrinLink::setCapabilities(const Capabilities& capabilities) {
    if (!(capabilities_ == capabilities)) {
        capabilities_ = capabilities;
        Q_EMIT capabilitiesChanged();
    }
}

void TavrinLink::setPreparingLocalTransfer(bool preparing) {
    preparingLocalTransfer_ = preparing;
    updateTransferActivity();
}

void TavrinLink::updateTransferActivity() {
    const bool transferring = fileReceiving_->isActive() || fileSending_->isActive() || preparingLocalTransfer_;
    if (isTransferring_ != transferring) {
        isTransferring_ = transferring;
        Q_EMIT isTransferringChanged();
    }
}

void TavrinLink::setActive(bool active) {
    Q_ASSERT(onMainThread());
    if (!active) {
        deactivate(FileReception::interrupted());
        return;
    }

    // A change of Photos access restarts the link (or stops it, with no trusted pairing left), but not
    // under a file that arrived whole: it is stored and answered first, and the next tick comes back.
    const bool interactive = hasInteractivePhotoAccess();
    // Without interactive access, a stored trusted pairing is enough to run in the restricted
    // mode.
    const bool allowed = interactive || trustedReceptionKey();
    // receivesTrustedFilesOnly_ holds the mode chosen at the last start. If the link started with
    // access, it is false; once access is withdrawn, !interactive is true and the two differ.
    const bool modeChanges = active_ && receivesTrustedFilesOnly_ != !interactive;
    if (active_ && (!allowed || modeChanges) && fileReceiving_->storingWholeFile()) {
        return;
    }
    if (!allowed) {
        deactivate(FileReception::interruptedByPhotoAccessChange());
        return;
    }
    if (modeChanges) {
        // This clears active_, so the code below does not return early but starts the link again
        // in the new mode.
        deactivate(FileReception::interruptedByPhotoAccessChange());
    }
    // Set after the deactivation above, which resets the flag to false.
    receivesTrustedFilesOnly_ = !interactive;
    if (active_) {
        return;
    }
    active_ = true;
    // Partial files of receptions an earlier run never finished.
    fileReceiving_->removeStalePartialFiles();
    foundSharePeer_ = false;
    shareDiscoveryStartedAt_ = now();
    triedCachedShareRoute_ = false;
    triedNamedShareService_ = false;
    shouldReuseSharePort_ = true;

    std::optional<PairingKey> key;
    // The sharing-only phone rereads the shared pairing at every start, even with a key in memory.
    // Other links prefer the key in memory, which is how a share receiver keeps the key its owner
    // assigned.
    if (sharingOnly_ && role_ == Role::Phone) {
        key = keychain_.readSharedPairing();
    } else if (pairedKey_) {
        key = pairedKey_;
    } else {
        key = sharingOnly_ ? keychain_.readSharedPairing() : keychain_.readPairing();
    }
    if (sharingOnly_) {
        shareLog_.info("Starting transport, role: {}, pairing loaded: {}", roleWord(role_), key.has_value());
    }

    if (key) {
        pairedKey_ = key;
        // Paired first, then the peer's name: no one sees the name beside the status "unpaired".
        setStatus(Status::Disconnected);
        if (!sharingOnly_) {
            setPeerDisplayName(
                environment_.defaults.string(pairedPeerDisplayNameKey(*key)));
        }
        if (!sharingOnly_) {
            keychain_.copyPairingToShareKeychain(*key);
            revocations_ = keychain_.readRevocations();
        }
    } else if (sharingOnly_) {
        pairedKey_.reset();
        setStatus(Status::Unpaired);
    } else {
        revocations_ = keychain_.readRevocations();
    }

    timer_ = environment_.scheduler.every(kTickInterval, lifetime_.guard([this] { maintainConnection(); }));
    // Run once directly, so that the first attempt need not wait for a tick.
    maintainConnection();
    updateShareReceiver();
}

void TavrinLink::deactivate(const FileReception& interruption) {
    receivesTrustedFilesOnly_ = false;
    if (!active_) {
        return;
    }
    // Cleared before the teardown, because updateShareReceiver at the end reads it to decide that
    // the share receiver must stop too.
    active_ = false;
    timer_.cancel();
    localSnapshot_ = 0;
    macCube_->setDiscoveryActive(false);
    stopRevocationTransport();
    stopTransport(interruption);
    // An unfinished pairing attempt ends with the link; a saved pairing stays for the next start.
    if (!pairedKey_) {
        clearPendingPairing(std::nullopt);
    }
    updateShareReceiver();
}

void TavrinLink::maintainConnection() {
    // Photos access changed: the link restarts for it, once no file that arrived whole is being stored.
    if (active_ && role_ == Role::Phone && receivesTrustedFilesOnly_ == hasInteractivePhotoAccess() &&
        !fileReceiving_->storingWholeFile()) {
        // The flag is the opposite of the access at the start, so equal values mean the access has
        // changed. setActive runs this method again itself when it restarts the link, hence the
        // return.
        setActive(true);
        return;
    }
    // These three come before the activity check, so they also run when this method is called on
    // an inactive link.
    maintainRevocations();
    macCube_->updateListener();
    updateProblem();
    if (!active_) {
        return;
    }
    // Until a pairing is saved, the key of the current attempt stands in for it.
    const std::optional<PairingKey> key = pairedKey_ ? pairedKey_ : pin_;
    if (!key) {
        return;
    }
    // The shared pairing can vanish or be replaced while this link runs, so it is compared on
    // every tick, and a key that no longer matches is forgotten.
    if (sharingOnly_ && role_ == Role::Phone) {
        const auto shared = keychain_.readSharedPairing();
        if (!shared || shared->code() != key->code()) {
            shareLog_.error("Shared pairing disappeared during the connection attempt");
            pairedKey_.reset();
            clearPendingPairing(std::nullopt);
            return;
        }
    }

    const double time = now();

    if (pairingDeadline_ && *pairingDeadline_ <= time) {
        // The key is already saved but the pairing was never completed, so it has to be revoked
        // and not just cleared.
        if (pairedKey_ && completingPairing_) {
            revokePairing();
            if (!pairedKey_) {
                setIssue(QStringLiteral("Pairing did not finish. Check the local network and try again."));
            } else {
                // The key is still there after the revocation; dropping the deadline keeps the
                // next ticks from trying it again.
                pairingDeadline_.reset();
            }
            return;
        }
        // An issue already published is more specific than these general texts and is kept.
        std::optional<QString> text = issue_;
        if (!text) {
            if (phonePeer_) {
                text = QStringLiteral("Couldn’t connect to the other iPhone.");
            } else if (role_ == Role::Phone) {
                text = QStringLiteral("Mac not found. Check the gate code and local network.");
            }
        }
        clearPendingPairing(text);
        return;
    }

    if (connection_) {
        const bool silent = time - lastReceived_ >= kSilenceLimit;
        if (silent || fileSending_->stalled(time)) {
            if (sharingOnly_ && status_ != Status::Connected) {
                shareLog_.error("Connection closed before Share handshake completed");
            }
            disconnect();
        } else if (fileReceiving_->nextFileOverdue(time)) {
            disconnect();
        } else if (status_ == Status::Connected) {
            // With a last send at 10.3, the tick at 12.0 sees 1.7 seconds and waits, and the one
            // at 13.0 sends.
            if (time - lastSent_ >= kKeepAliveInterval) {
                sendSnapshot(connection_);
            }
            probeClock(connection_);
            advertiseSharePort(connection_);
        }
    }

    // Also stops a redial in the tick that just dropped the connection: a disconnect at 20.0 sets
    // retryAfter_ to 21.0, which is later than time, so the earliest attempt is the tick at 21.0.
    if (retryAfter_ > time) {
        return;
    }

    // The two ends take opposite parts. For sharing, the phone dials and the mac listens;
    // otherwise the phone listens and the mac browses and dials. Between two phones, a stored
    // setting for the key picks the listener.
    if (sharingOnly_ && role_ == Role::Phone) {
        if (!connection_) {
            connectToShareReceiver(*key);
        }
    } else if (sharingOnly_ && role_ == Role::Mac) {
        if (!listener_) {
            listen(*key, key->shareServiceName(), true);
        }
    } else if ((role_ == Role::Phone && !phonePeer_) ||
               (phonePeer_ &&
                environment_.defaults.boolValue(phonePeerListensKey(*key)))) {
        // Checked apart from connection_, since disconnect leaves the listener in place and a peer
        // can come back to it.
        if (!listener_) {
            // A PIN attempt is found among the pairing services the desktop peer tries in turn.
            listen(*key,
                   key->isPIN() ? QStringLiteral("tavrin-vask-pair-") + key->serviceDigits()
                                : key->serviceName(),
                   false);
        }
    } else if (phonePeer_) {
        if (!browser_) {
            browse();
        }
        if (!connection_) {
            dialPhonePeer(*key);
        }
    } else {
        if (!browser_) {
            browse();
        }
        if (!connection_) {
            connectToPhone();
        }
    }
}

void TavrinLink::disconnect() {
    disconnect(FileReception::interrupted());
}

void TavrinLink::disconnect(const FileReception& interruption) {
    pairingHandoff_.reset();
    // connection_ is already null when the old object is cancelled, so a callback that compares
    // against the current connection no longer matches. Without a connection, retire does nothing
    // and the rest is still reset.
    retire(std::exchange(connection_, nullptr));
    shareSession_ = false;
    receivedPull_.reset();
    lastAdvertisedSharePort_.reset();
    setShareDestinationName(std::nullopt);
    setCapabilities(Capabilities{});
    trial_->connectionEnded();
    peerClock_.reset();
    clipboard_->linkDisconnected();
    const bool receptionEnded = endTransfers();
    endPreviews();
    // An unpaired link keeps its status; it does not become disconnected.
    if (status_ == Status::Connected) {
        setStatus(Status::Disconnected);
    }
    retryAfter_ = now() + kReconnectDelay;
    // Emitted last, so that receivers find the status, capabilities and retry time already
    // settled.
    if (receptionEnded) {
        Q_EMIT receptionEvent(interruption);
    }
}

void TavrinLink::stopTransport() {
    stopTransport(FileReception::interrupted());
}

void TavrinLink::stopTransport(const FileReception& interruption) {
    disconnect(interruption);
    // Moving the listener out leaves the member null, which lets a later tick create a new one,
    // while the old object survives until the turn on which retire destroys it.
    retire(std::shared_ptr<LinkListener>(std::move(listener_)));
    retire(std::shared_ptr<LinkBrowser>(std::move(browser_)));
    pendingIncoming_.clear();
    endpoints_.clear();
    phonePeerEndpoints_.clear();
    phonePeerEndpointOffset_ = 0;
    lastPairingEndpoint_.reset();
    directPairingEndpoint_.reset();
    nextLegacyShareAttempt_ = 0;
    // Undoes the delay that disconnect has just set, so a restart can connect immediately.
    retryAfter_ = 0;
}

TavrinLink* TavrinLink::shareReceiver() {
    if (role_ != Role::Mac || sharingOnly_) {
        return nullptr;
    }
    if (!shareReceiver_) {
        // Created on first use as a sharing-only link, for which this method returns null, so the
        // nesting ends there.
        shareReceiver_ = std::make_unique<TavrinLink>(Role::Mac, true, false, environment_);
    }
    return shareReceiver_.get();
}

void TavrinLink::updateShareReceiver() {
    if (role_ != Role::Mac || sharingOnly_) {
        return;
    }
    TavrinLink* receiver = shareReceiver();
    if (active_ && pairedKey_) {
        // Same key: activating a receiver that already runs in the right mode changes nothing, so
        // its connection is not interrupted.
        if (receiver->pairedKey_ && receiver->pairedKey_->code() == pairedKey_->code()) {
            receiver->setActive(true);
            return;
        }
        // Stopped before the key is replaced, because a running receiver still listens under the
        // old key and setActive would leave that listener in place.
        receiver->setActive(false);
        receiver->pairedKey_ = pairedKey_;
        receiver->setActive(true);
    } else {
        receiver->setActive(false);
        receiver->pairedKey_.reset();
    }
}

} // namespace tavrin::link
