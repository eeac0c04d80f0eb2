#pragma once

#include "platform/crypto/SymmetricKey.h"

#include <QByteArray>
#include <optional>

namespace tavrin::crypto {

// ChaCha20-Poly1305 sealed boxes in combined form: nonce ‖ ciphertext ‖ tag.
inline constexpr qsizetype kChaChaPolyNonceSize = 12;
inline constexpr qsizetype kChaChaPolyTagSize = 16;
inline constexpr qsizetype kChaChaPolyOverhead = kChaChaPolyNonceSize + kChaChaPolyTagSize;

// Seals `plaintext` and authenticates `associatedData` with it. A fresh random nonce is used unless one is
// given. No value when a given nonce is not kChaChaPolyNonceSize bytes or sealing fails.
std::optional<QByteArray> sealBox(const SymmetricKey& key, const QByteArray& plaintext,
                                  const QByteArray& associatedData,
                                  const std::optional<QByteArray>& nonce = std::nullopt);

// The plaintext of a combined box. No value when the box is shorter than kChaChaPolyOverhead or fails
// authentication (wrong key, associated data, or any altered byte).
std::optional<QByteArray> openBox(const SymmetricKey& key, const QByteArray& combined,
                                  const QByteArray& associatedData);

} // namespace tavrin::crypto
