#include "pairing/PairingProof.h"
#include "pairing/ProofFixture.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

using namespace tavrin;
using namespace tavrin::pairing;

namespace {

std::uint16_t takePort(fuzz::FuzzInput& input) {
    const auto high = input.takeByte();
    return static_cast<std::uint16_t>((high << 8) | input.takeByte());
}

void listenerReply(const PairingProof& proof, const QByteArray& reply) {
    const auto read = proof.readListenerReply(reply);
    if (!read) {
        return;
    }
    TAVRIN_FUZZ_CHECK(reply.size() == kListenerReplySize);
    TAVRIN_FUZZ_CHECK(read->accepted || read->port == 0);
    TAVRIN_FUZZ_CHECK(proof.listenerReply(read->accepted ? std::optional(read->port) : std::nullopt) == reply);
}

// The frame is checked against the close time the reader expects, as a phone does.
void confirmation(const PairingProof& proof, fuzz::FuzzInput& input) {
    constexpr PairingMessage kConfirmations[] = {PairingMessage::Ready, PairingMessage::Finish,
                                                 PairingMessage::Finished};
    const PairingMessage message = kConfirmations[input.takeByte() % 3];
    const bool dated = input.takeByte() % 2 != 0;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
        bits = (bits << 8) | input.takeByte();
    }
    const auto closeAt = dated ? std::optional(std::bit_cast<double>(bits)) : std::nullopt;
    const QByteArray frame = input.rest();
    if (proof.matchesConfirmation(frame, message, closeAt)) {
        TAVRIN_FUZZ_CHECK(frame.size() == kConfirmationFrameSize);
        TAVRIN_FUZZ_CHECK(proof.confirmationFrame(message, closeAt) == frame);
    }
    if (const auto date = proof.finishDate(frame)) {
        TAVRIN_FUZZ_CHECK(frame.size() == kConfirmationFrameSize && std::isfinite(*date) && *date > 0);
        TAVRIN_FUZZ_CHECK(proof.confirmationFrame(PairingMessage::Finish, *date) == frame);
        TAVRIN_FUZZ_CHECK(proof.matchesConfirmation(frame, PairingMessage::Finish, *date));
    }
}

// The request bytes of a reverse pull, checked as the offering phone checks them against the port beside
// them in the record.
void reverseRequest(const PairingProof& proof, fuzz::FuzzInput& input) {
    const std::uint16_t port = takePort(input);
    const QByteArray request = input.rest();
    const QByteArray nonce = request.left(kReverseNonceSize);
    if (!proof.matches(request.mid(kReverseNonceSize), PairingMessage::ReverseRequest,
                       reverseRequestPayload(nonce, port))) {
        return;
    }
    TAVRIN_FUZZ_CHECK(request.size() == kReverseRequestSize);
    TAVRIN_FUZZ_CHECK(proof.reverseRequest(nonce, port) == request);
}

// A control tag as the offer's listener reads it: bound to the challenge it sent on that connection. A
// tag that checks is the token of that message and challenge, and checks under no other challenge.
void boundTag(const PairingProof& proof, fuzz::FuzzInput& input) {
    constexpr PairingMessage kRequests[] = {PairingMessage::Claim, PairingMessage::Decline, PairingMessage::Pull,
                                            PairingMessage::ConfirmedPull};
    const PairingMessage message = kRequests[input.takeByte() % 4];
    const QByteArray challenge = input.take(kChallengeSize);
    const QByteArray tag = input.rest();
    const PairingProof bound = proof.boundTo(challenge);
    if (!bound.matches(tag, message)) {
        return;
    }
    TAVRIN_FUZZ_CHECK(tag == bound.token(message));
    QByteArray other = challenge;
    other.append('\0');
    TAVRIN_FUZZ_CHECK(!proof.boundTo(other).matches(tag, message));
    TAVRIN_FUZZ_CHECK(!proof.matches(tag, message));
}

} // namespace

// The first byte picks the message: a listener reply, a confirmation frame (with the message and close
// time expected), a reverse pull request (after its port), or a control tag bound to a connection's
// challenge. Both phones' proofs read every input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const testing::ProofPair keys;
    static const PairingProof giving = keys.giving();
    static const PairingProof receiving = keys.receiving();
    for (const PairingProof* proof : {&giving, &receiving}) {
        fuzz::FuzzInput input(data, size);
        switch (input.takeByte() % 4) {
        case 0: listenerReply(*proof, input.rest()); break;
        case 1: confirmation(*proof, input); break;
        case 2: reverseRequest(*proof, input); break;
        default: boundTag(*proof, input); break;
        }
    }
    return 0;
}
