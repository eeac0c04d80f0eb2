/*
 * Turns frame types, integers and fractions into the bytes a link carries, and such bytes back
 * into values. A whole frame is built by framed on top of bigEndian24, while the snapshot pair and
 * heightByte squeeze a fraction into one byte. No state is kept.
 */
#include "link/protocol/FileMessage.h"

#include <algorithm>
#include <cmath>

namespace tavrin::link {

// The values run from 0 to 12 without a gap, so one comparison with the last of them is enough; a
// type added after WebPushSetup needs a new bound here.
std::optional<FileMessage> fileMessageFromRaw(std::uint8_t raw) {
    if (raw > static_cast<std::uint8_t>(FileMessage::WebPushSetup)) {
        return std::nullopt;
    }
    return static_cast<FileMessage>(raw);
}

QByteArray bigEndian16(std::uint16_t value) {
    QByteArray bytes(2, '\0');
    bytes[0] = static_cast<char>(value >> 8);
    bytes[1] = static_cast<char>(value & 0xFF);
    return bytes;
}

QByteArray bigEndian24(std::uint32_t value) {
    QByteArray bytes(3, '\0');
    bytes[0] = static_cast<char>((value >> 16) & 0xFF);
    bytes[1] = static_cast<char>((value >> 8) & 0xFF);
    bytes[2] = static_cast<char>(value & 0xFF);
    return bytes;
}

std::uint32_t readBigEndian(const QByteArray& bytes) {
    std::uint32_t value = 0;
    for (const char byte : bytes) {
        // The cast keeps a byte above 0x7F from being sign-extended where char is signed. 01 00 02
        // reads as 65538, and no bytes at all read as 0.
        value = (value << 8) | static_cast<std::uint8_t>(byte);
    }
    return value;
}

std::optional<QByteArray> framed(FileMessage type, const QByteArray& payload) {
    // Checked before bigEndian24, which would drop the bits above 24. A payload of 300 bytes gets
    // the length 00 01 2C.
    if (static_cast<std::uint64_t>(payload.size()) > kMaxFramedPayload) {
        return std::nullopt;
    }
    QByteArray frame;
    frame.reserve(4 + payload.size());
    frame.append(static_cast<char>(type));
    frame.append(bigEndian24(static_cast<std::uint32_t>(payload.size())));
    frame.append(payload);
    return frame;
}

namespace snapshot {

// A pull of 0.5 gives q = 127 and byte 129, which decode turns back into 127 / 254. A negative
// pull becomes byte 2, a pull of zero, and not 0, which means none.
std::uint8_t encode(std::optional<double> pull) {
    if (!pull || !std::isfinite(*pull)) {
        return 0;
    }
    const double value = *pull;
    // std::round rounds halves away from zero.
    const auto q = value >= 0 ? static_cast<int>(std::round(std::min(value, 1.0) * 254.0)) : 0;
    // A full pull has q = 254, and 254 + 2 would not fit in a byte, hence its own code 1.
    return q == 254 ? 1 : static_cast<std::uint8_t>(q + 2);
}

std::optional<double> decode(std::uint8_t byte) {
    if (byte == 0) {
        return std::nullopt;
    }
    if (byte == 1) {
        return 1.0;
    }
    return static_cast<double>(byte - 2) / 254.0;
}

} // namespace snapshot

std::uint8_t heightByte(double value) {
    // Not-a-number is caught first because std::min would pass it on to the integer cast. 0.5
    // gives 127.5 and so 128; infinity is capped to 255.
    if (std::isnan(value) || value < 0) {
        return 0;
    }
    return static_cast<std::uint8_t>(std::round(std::min(value, 1.0) * 255.0));
}

} // namespace tavrin::link
