#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string_view>

// Fixed texts and bytes of the link protocol that every device must share. Changing any of them breaks
// pairing with devices that run another build.
namespace tavrin::link::constants {

// Prefix of the code in the hash that names a pairing's service (25 characters, ending in a colon).
inline constexpr std::string_view kDiscoveryLabel = "tavrin-vask-discovery-v1:";
// Prefixes of the code in the pre-shared-key hash: ordinary keys (18 characters) and PIN keys (23).
inline constexpr std::string_view kPskLabel = "tavrin-vask-psk-v1";
inline constexpr std::string_view kPinPskLabel = "tavrin-vask-pair-psk-v1";

// PSK identities.
inline constexpr std::string_view kPskIdentity = "tavrin-vask-v1";
inline constexpr std::string_view kPinPskIdentity = "tavrin-vask-pair-v1";

// The release build's bundle identifier (18 characters) and push entitlements path (31 characters):
// only a build that carries both offers the newest file protocol.
inline constexpr std::string_view kReleaseBundleIdentifier = "local.tavrin.phone";
inline constexpr std::string_view kPushEntitlementsPath = "Tavrin_Vask/Tavrin.entitlements";

// The one-byte request and reply of the unpairing exchange; different from each other.
inline constexpr std::uint8_t kForgetRequest = 0x46;
inline constexpr std::uint8_t kForgetReply = 0x4B;

inline constexpr std::string_view kServiceType = "_tavrin-vask._tcp";
inline constexpr std::string_view kServiceNamePrefix = "tavrin-vask-";
// The sharing-only service a desktop publishes for the share tool: this prefix and the service digits.
inline constexpr std::string_view kShareServiceNamePrefix = "tavrin-share-mac-";

// The desktop cube service: its DNS-SD type, the salt of its key derivation (23 characters) and the
// per-value labels of the phone-to-desktop key (5), the desktop-to-phone key (3) and the pairing code (7).
inline constexpr std::string_view kCubeServiceType = "_tavrin-cube._tcp";
inline constexpr std::string_view kCubeKeySalt = "tavrin-vask-cube-key-v1";
inline constexpr std::string_view kCubePhoneToMacLabel = "phone";
inline constexpr std::string_view kCubeMacToPhoneLabel = "mac";
inline constexpr std::string_view kCubePairingLabel = "pairing";

// The salt of the phone-to-phone pairing proof (14 characters).
inline constexpr std::string_view kPhonePairingSalt = "tavrin-phone-1";
// HKDF salt of the key that seals a held cube's preview samples between two phones (19 bytes).
inline constexpr std::string_view kHeldPreviewSalt = "tavrin-cube-preview";

inline QString text(std::string_view constant) {
    return QString::fromLatin1(constant.data(), static_cast<qsizetype>(constant.size()));
}
inline QByteArray bytes(std::string_view constant) {
    return QByteArray(constant.data(), static_cast<qsizetype>(constant.size()));
}

} // namespace tavrin::link::constants
