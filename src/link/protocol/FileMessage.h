#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace tavrin::link {

// The frame types of the link's byte stream. Each frame is the type byte followed by a body whose shape
// depends on the type (see FrameTable.h).
enum class FileMessage : std::uint8_t {
    Snapshot = 0,
    FileHeader = 1,
    FileChunk = 2,
    FileSaved = 3,
    FileSaveFailed = 4,
    Preview = 5,
    Clipboard = 6,
    BatchInterrupted = 7,
    ShareDestination = 8,
    SharePort = 9,
    Trial = 10,
    PeerDisplayName = 11,
    WebPushSetup = 12,
};

inline constexpr std::uint32_t kMaxFramedPayload = 0xFFFFFF;
// A file chunk frame carries this many bytes of the file, the last one what is left.
inline constexpr std::int64_t kFileChunkBytes = 65536;

// The frame type for a raw byte; 13 to 255 are no frame type.
std::optional<FileMessage> fileMessageFromRaw(std::uint8_t raw);

// Type byte, 24-bit big-endian payload length, payload. Nothing for a payload that does not fit in 24 bits;
// every caller bounds its payloads far below that.
std::optional<QByteArray> framed(FileMessage type, const QByteArray& payload);

// Big-endian integers as the frame bodies carry them.
QByteArray bigEndian16(std::uint16_t value);
QByteArray bigEndian24(std::uint32_t value);
std::uint32_t readBigEndian(const QByteArray& bytes); // 1 to 4 bytes

// The pull byte: an optional fraction in one byte. 0 is none, 1 a full pull, 2...255 the fractions
// 0 to 253/254.
namespace snapshot {
std::uint8_t encode(std::optional<double> pull);
std::optional<double> decode(std::uint8_t byte);
} // namespace snapshot

// A nominal 0...1 value as one byte: round(min(x, 1) * 255) with halves away from zero; 0 for negative
// or not-a-number values.
std::uint8_t heightByte(double value);

} // namespace tavrin::link
