// The pairing lifecycle: starting an attempt, saving the key once the peer is reached, abandoning,
// revoking and removing a pairing, and the bookkeeping of pending unpairings.

#include "link/core/TavrinLink.h"
#include "link/cube/CubeTrial.h"
#include "link/cube/MacCubePairing.h"
#include "link/pairing/LinkDefaults.h"

#include <algorithm>

namespace tavrin::link {
namespace {

bool containsCode(const std::vector<PairingKey>& keys, const PairingKey& key) {
    return std::any_of(keys.begin(), keys.end(), [&](const auto& k) { return k.code() == key.code(); });
}

} // namespace

// Gives no key while a pairing is being completed or awaits confirmation. Otherwise the key in
// memory wins over the saved one, and a stored revocation rules out either.
std::optional<PairingKey> TavrinLink::trustedReceptionKey() const {
    if (sharingOnly_ || completingPairing_ || phonePairingRequiresConfirmation_) {
        return std::nullopt;
    }
    const auto candidate = pairedKey_ ? pairedKey_ : keychain_.readPairing();
    if (!candidate || keychain_.hasRevocation(*candidate)) {
        return std::nullopt;
    }
    return candidate;
}

// Keeps the list in memory free of duplicate codes. It does not write to the keychain; callers
// that need the request to outlast a restart store it there themselves.
void TavrinLink::addRevocation(const PairingKey& key) {
    if (!containsCode(revocations_, key)) {
        revocations_.push_back(key);
    }
}

void TavrinLink::startPairing(const PairingKey& key, double timeout,
                              std::optional<net::Endpoint> directEndpoint) {
    // The old transport is stopped before the key changes, and maintainConnection comes last
    // because it takes no arguments and must find the attempt's state already set.
    stopTransport();
    pin_ = key;
    pendingPairingReachedPeer_ = false;
    directPairingEndpoint_ = std::move(directEndpoint);
    // The deadline is a point in time, not a duration: a 20 second timeout begun at 100 ends at
    // 120.
    pairingDeadline_ = now() + timeout;
    setIssue(std::nullopt);
    setStatus(Status::Pairing);
    maintainConnection();
}

bool TavrinLink::beginPhonePairing(const QString& secret, bool listens, bool requiresConfirmation,
                                   std::optional<net::Endpoint> endpoint,
                                   std::function<void(std::uint16_t)> listenerReady) {
    const auto key = PairingKey::fromSaved(secret);
    const bool interactive = hasInteractivePhotoAccess();
    if (!phonePeer_ || !active_ || !interactive || pairedKey_ || !key) {
        phonePairingLog_.error(
            "Pairing unavailable (phone peer: {}, active: {}, already paired: {}, valid secret: {})",
            phonePeer_, active_, pairedKey_.has_value(), key.has_value());
        setIssue(QStringLiteral("This iPhone is no longer available to pair."));
        return false;
    }
    environment_.defaults.set(phonePeerListensKey(*key), listens);
    // A revocation is stored before the attempt begins, so a pairing cut short leaves a record
    // that can undo it. It is dropped once the pairing is saved without needing confirmation, once
    // it is confirmed, or if the peer was never reached.
    if (!keychain_.storeRevocation(*key)) {
        setIssue(QStringLiteral("Couldn’t prepare iPhone pairing in Keychain."));
        return false;
    }
    phonePairingRequiresConfirmation_ = requiresConfirmation;
    phonePairingListenerReady_ = std::move(listenerReady);
    startPairing(*key, 20.0, std::move(endpoint));
    return true;
}

void TavrinLink::confirmPhonePairing(const QString& secret) {
    // A confirmation counts only after the key has been saved and only for that same code; an
    // early or outdated one changes nothing.
    if (!phonePeer_ || !phonePairingRequiresConfirmation_ || !pairedKey_ || pairedKey_->code() != secret) {
        return;
    }
    phonePairingRequiresConfirmation_ = false;
    keychain_.dropRevocation(*pairedKey_);
}

bool TavrinLink::savePairingIfNeeded(const PairingKey& key) {
    // Repeated calls are harmless: once a pairing exists, nothing is written again.
    if (pairedKey_) {
        return true;
    }
    if (sharingOnly_ || !keychain_.storePairing(key)) {
        // This also stops the transport, so a caller that gets false must not carry on with the
        // connection.
        clearPendingPairing(QStringLiteral("Couldn’t save pairing in Keychain."));
        return false;
    }
    const auto& cubeKey = macCube_->pairingKey();
    // The stored revocation is dropped at once when no confirmation is awaited, or when the phone
    // role has accepted this very key through macCube_.
    if ((phonePeer_ && !phonePairingRequiresConfirmation_) ||
        (role_ == Role::Phone && cubeKey && cubeKey->code() == key.code() && macCube_->acceptedByPhone())) {
        keychain_.dropRevocation(key);
    } else if (phonePeer_) {
        // Kept until the other phone confirms; written again so it is newer than the saved pairing and
        // still undoes it after a restart.
        keychain_.storeRevocation(key);
    }
    // Set before maintainRevocations, which listens for revocations only when a paired key is
    // present.
    pairedKey_ = key;
    completingPairing_ = true;
    maintainRevocations();
    updateShareReceiver();
    keychain_.copyPairingToShareKeychain(key);
    // With pin_ empty, a later clearPendingPairing no longer treats this key as an unfinished
    // attempt.
    pin_.reset();
    offeredKey_.reset();
    pairingDeadline_.reset();
    return true;
}

void TavrinLink::clearPendingPairing(std::optional<QString> issue) {
    phonePairingRequiresConfirmation_ = false;
    phonePairingListenerReady_ = nullptr;
    macCube_->pairingCleared();
    // Must run before pin_ is reset below, as it decides what becomes of the attempt's revocation.
    if (phonePeer_ && !pairedKey_ && pin_) {
        // A peer that was reached may have saved the key, so it has to be told; the queued request
        // goes out through maintainRevocations.
        if (pendingPairingReachedPeer_) {
            addRevocation(*pin_);
        } else {
            // No peer ever heard from this phone under the key, so none can hold it.
            keychain_.dropRevocation(*pin_);
        }
    }
    pin_.reset();
    pendingPairingReachedPeer_ = false;
    offeredKey_.reset();
    pairingDeadline_.reset();
    stopTransport();
    setIssue(std::move(issue));
    completingPairing_ = false;
    setStatus(Status::Unpaired);
}

// Returns true only if a saved pairing was removed. Without one, it just ends the pending attempt
// and returns false.
bool TavrinLink::revokePairing() {
    if (sharingOnly_) {
        return false;
    }
    if (!pairedKey_) {
        clearPendingPairing(std::nullopt);
        return false;
    }
    const PairingKey key = *pairedKey_;
    // The request is stored before the pairing is deleted, so a stop between the two steps still
    // leaves the unpairing on record. If the deletion fails, the request is withdrawn and the
    // pairing stays.
    if (!keychain_.storeRevocation(key)) {
        setIssue(QStringLiteral("Couldn’t save the unpairing request in Keychain."));
        return false;
    }
    if (!removePairing(key)) {
        keychain_.deleteRevocation(key);
        return false;
    }
    // Queued after the removal, so maintainRevocations finds no paired key and goes straight to
    // telling the peer.
    addRevocation(key);
    maintainRevocations();
    return true;
}

bool TavrinLink::removePairing(const PairingKey& key) {
    if (!pairedKey_ || pairedKey_->code() != key.code()) {
        return false;
    }
    // The shared copy goes first. If the main item then cannot be deleted, the copy is put back,
    // so a failed removal leaves both in place.
    if (!keychain_.deleteSharedPairing()) {
        setIssue(QStringLiteral("Couldn’t remove pairing from Keychain."));
        return false;
    }
    if (!keychain_.deletePairing()) {
        keychain_.copyPairingToShareKeychain(key);
        setIssue(QStringLiteral("Couldn’t remove pairing from Keychain."));
        return false;
    }
    keychain_.deleteShareRoute();
    pairedKey_.reset();
    setPeerDisplayName(std::nullopt);
    environment_.defaults.remove(pairedPeerDisplayNameKey(key));
    localSnapshot_ = 0;
    trial_->pairingRemoved();
    completingPairing_ = false;
    updateShareReceiver();
    clearPendingPairing(std::nullopt);
    Q_EMIT pairingForgotten(key.serviceName());
    return true;
}

void TavrinLink::abandonPairing() {
    // An established pairing is left alone: only one still being completed, or a phone attempt in
    // progress, can be abandoned.
    if (!completingPairing_ && !(phonePeer_ && status_ == Status::Pairing)) {
        return;
    }
    if (pairedKey_) {
        revokePairing();
    } else {
        clearPendingPairing(std::nullopt);
    }
}

void TavrinLink::abandonPhonePairing(const QString& secret) {
    if (!phonePeer_ || !phonePairingRequiresConfirmation_) {
        return;
    }
    // The secret must match the saved or the pending key, so a late call for an earlier attempt
    // cannot end the current one.
    if (pairedKey_ && pairedKey_->code() == secret) {
        phonePairingRequiresConfirmation_ = false;
        revokePairing();
    } else if (pin_ && pin_->code() == secret) {
        clearPendingPairing(std::nullopt);
    }
}

void TavrinLink::maintainRevocations() {
    if (!active_ || sharingOnly_ || !hasInteractivePhotoAccess()) {
        return;
    }
    // Pending items whose deletion failed earlier go first, so a stale one is never taken for a request.
    keychain_.retryDroppedRevocations();
    // A listener serves one code, so it is retired when the pairing is gone or has changed; a new
    // one is opened further down if a pairing remains.
    if (revocationListener_ && (!pairedKey_ || revocationListenerKey_ != pairedKey_->code())) {
        retire(std::shared_ptr<LinkListener>(std::move(revocationListener_)));
        revocationListenerKey_.reset();
    }
    if (pairedKey_ && containsCode(revocations_, *pairedKey_)) {
        if (keychain_.isStaleRevocation(*pairedKey_)) {
            // The pairing was saved after this request was written: the request is void.
            revocations_.erase(std::remove_if(revocations_.begin(), revocations_.end(),
                                              [&](const auto& k) { return k.code() == pairedKey_->code(); }),
                               revocations_.end());
            keychain_.dropRevocation(*pairedKey_);
        } else if (!removePairing(*pairedKey_)) {
            // The pairing could not be deleted, so nothing is listened for or sent until a later
            // call tries again.
            return;
        }
    }
    if (pairedKey_ && !revocationListener_) {
        listenForRevocation(*pairedKey_);
    }
    for (const auto& key : revocations_) {
        // One connection per service name: calling this again while a request is under way does
        // not send it twice.
        if (!revocationConnections_.contains(key.serviceName())) {
            sendRevocation(key);
        }
    }
}

} // namespace tavrin::link
