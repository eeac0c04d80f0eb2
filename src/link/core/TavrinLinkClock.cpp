// Clock probes: the phone role asks the peer for its media clock every 5 s and keeps the offset of the
// answers it trusts; the answering side keeps its own clock.

#include "link/core/TavrinLink.h"
#include "link/pairing/LinkDefaults.h"

namespace tavrin::link {

bool TavrinLink::isListeningPhonePeer() const {
    return phonePeer_ && pairedKey_ &&
           environment_.defaults.boolValue(phonePeerListensKey(*pairedKey_));
}

void TavrinLink::probeClock(const ConnectionPtr& connection) {
    if (!capabilities_.filePreview || role_ != Role::Phone ||
        (phonePeer_ && (!pairedKey_ || isListeningPhonePeer()))) {
        return;
    }
    const double time = now();
    if (!peerClock_.isProbeDue(time)) {
        return;
    }
    peerClock_.probeSent(time);
    sendPreview(PreviewMessage::clockRequest(time), connection);
}

void TavrinLink::handleClockMessage(const PreviewMessage& message, const ConnectionPtr& connection) {
    if (message.kind == PreviewMessage::Kind::ClockRequest) {
        if (role_ == Role::Mac || isListeningPhonePeer()) {
            sendPreview(PreviewMessage::clockReply(message.probeSentAt, now()), connection);
        }
    } else if (role_ == Role::Phone) {
        peerClock_.acceptReply(message.probeSentAt, message.answeredAt, now());
    }
}

} // namespace tavrin::link
