#pragma once

#include <QByteArray>
#include <optional>

namespace tavrin::crypto {

// The longest output HKDF-SHA256 can give: 255 blocks of the digest size.
inline constexpr qsizetype kHkdfSha256MaxOutput = 255 * 32;

// HKDF-SHA256, extract then expand. No value for an output length outside 1...kHkdfSha256MaxOutput.
std::optional<QByteArray> hkdfSha256(const QByteArray& inputKey, const QByteArray& salt,
                                     const QByteArray& info, qsizetype outputLength);

} // namespace tavrin::crypto
