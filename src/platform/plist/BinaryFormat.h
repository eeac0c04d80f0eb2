#pragma once

#include <cstdint>

// Layout of the binary format, shared by its reader and writer: the header, the objects, a table of
// object offsets and a 32-byte trailer. Each object starts with a marker byte whose high nibble is
// its kind and whose low nibble is a size, or 0xF when an integer object with the size follows.
namespace tavrin::plist::binary {

inline constexpr char kHeader[] = "bplist00";
inline constexpr int kHeaderSize = 8;
inline constexpr int kMagicSize = 6; // "bplist", then the version
inline constexpr int kTrailerSize = 32;
// In the trailer: 6 unused bytes, then these.
inline constexpr int kTrailerOffsetSize = 6;
inline constexpr int kTrailerRefSize = 7;
inline constexpr int kTrailerObjectCount = 8;
inline constexpr int kTrailerTopObject = 16;
inline constexpr int kTrailerOffsetTable = 24;

inline constexpr std::uint8_t kFalse = 0x08;
inline constexpr std::uint8_t kTrue = 0x09;
inline constexpr std::uint8_t kInteger = 0x1;
inline constexpr std::uint8_t kReal = 0x2;
inline constexpr std::uint8_t kDate = 0x3;
inline constexpr std::uint8_t kData = 0x4;
inline constexpr std::uint8_t kAsciiString = 0x5;
inline constexpr std::uint8_t kUtf16String = 0x6;
inline constexpr std::uint8_t kArray = 0xA;
inline constexpr std::uint8_t kDictionary = 0xD;
inline constexpr std::uint8_t kLengthFollows = 0xF;

} // namespace tavrin::plist::binary
