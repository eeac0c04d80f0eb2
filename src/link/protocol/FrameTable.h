#pragma once

#include "link/protocol/Capabilities.h"
#include "link/protocol/FileMessage.h"
#include "link/protocol/LinkTypes.h"

#include <cstdint>
#include <optional>

namespace tavrin::link {

// What the frame table looks at when a frame type arrives.
struct FrameContext {
    Role role = Role::Phone;
    bool phonePeer = false;
    bool shareSession = false;
    bool connected = false;
    Capabilities capabilities;
    bool incomingFileOpen = false;
    bool incomingBytesRemain = false;
    // An outgoing file exists and has handed all its bytes to the connection.
    bool outgoingFileAwaitsReceipt = false;
};

// Frames with a length field: its width and the accepted range. Anything outside ends the connection.
struct LengthRule {
    int width = 3;
    std::uint32_t minimum = 1;
    std::uint32_t maximum = 0;
};

// A connection without frame types carries bare pull bytes: no share session and no photo transfer.
bool usesLegacyPullStream(const FrameContext& context);

// Whether a frame of `type` may arrive now; a refused frame ends the connection.
bool acceptsFrame(FileMessage type, const FrameContext& context);

// The length field of `type`, or nothing for types whose body is fixed.
std::optional<LengthRule> lengthRule(FileMessage type);

inline bool lengthInRange(const LengthRule& rule, std::uint32_t length) {
    return length >= rule.minimum && length <= rule.maximum;
}

} // namespace tavrin::link
