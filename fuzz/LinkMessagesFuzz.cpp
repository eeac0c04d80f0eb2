/*
 * Feeds one input to one codec check: the first byte picks an entry of kChecks and all the bytes
 * after it go to that entry. Nine of the ten entries pass a decoder and its matching encoder to
 * fuzz::checkRoundTrip; the last one checks display names by itself. The seed files for this
 * target begin with an entry's index, so the order of kChecks is part of the input format and a
 * new check belongs at the end.
 */
#include "link/clipboard/ClipboardMessage.h"
#include "link/connection/DeviceDisplayName.h"
#include "link/cube/MacCubeMessage.h"
#include "link/cube/TrialRecords.h"
#include "link/pairing/ShareRoute.h"
#include "link/presence/PreviewMessage.h"
#include "link/protocol/WebPushSetup.h"
#include "link/transfer/FileHeader.h"
#include "support/FuzzInput.h"
#include "support/RoundTrip.h"

#include <array>
#include <cstddef>
#include <cstdint>

using namespace tavrin;
using namespace tavrin::link;

namespace {

using Check = void (*)(const QByteArray&);

// Every JSON message a peer sends, and the records stored beside them; the first byte picks one.
constexpr std::array<Check, 10> kChecks = {
    [](const QByteArray& bytes) { fuzz::checkRoundTrip(bytes, decodeFileHeader, encodeFileHeader); },
    [](const QByteArray& bytes) {
        fuzz::checkRoundTrip(bytes, decodeClipboardMessage, encodeClipboardMessage);
    },
    [](const QByteArray& bytes) { fuzz::checkRoundTrip(bytes, decodeWebPushSetup, encodeWebPushSetup); },
    [](const QByteArray& bytes) { fuzz::checkRoundTrip(bytes, decodePreviewMessage, encodePreviewMessage); },
    [](const QByteArray& bytes) { fuzz::checkRoundTrip(bytes, decodeTrialMessage, encodeTrialMessage); },
    [](const QByteArray& bytes) { fuzz::checkRoundTrip(bytes, decodePhoneTrial, encodePhoneTrial); },
    [](const QByteArray& bytes) { fuzz::checkRoundTrip(bytes, decodeShareRoute, encodeShareRoute); },
    [](const QByteArray& bytes) { fuzz::checkRoundTrip(bytes, decodeMacCubeMessage, encodeMacCubeMessage); },
    [](const QByteArray& bytes) { fuzz::checkRoundTrip(bytes, decodeMacCubeHello, encodeMacCubeHello); },
    // A name is kept exactly as sent: nothing of the bytes may be dropped on the way in.
    [](const QByteArray& bytes) {
        // Bytes the decoder turns down end the check without a complaint; the two conditions hold
        // just for a name it accepted.
        if (const auto name = decodeDisplayName(bytes)) {
            TAVRIN_FUZZ_CHECK(name->toUtf8() == bytes);
            TAVRIN_FUZZ_CHECK(isValidDisplayName(*name));
        }
    },
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    // The remainder keeps every byte value inside the table: 13 picks entry 3, the preview
    // message.
    const Check check = kChecks[input.takeByte() % kChecks.size()];
    check(input.rest());
    return 0;
}
