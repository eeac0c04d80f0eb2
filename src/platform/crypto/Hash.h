#pragma once

#include <QByteArray>

namespace tavrin::crypto {

inline constexpr qsizetype kSha256Size = 32;

// Both abort if libcrypto fails, which it does only when it cannot allocate.
QByteArray sha256(const QByteArray& data);
QByteArray hmacSha256(const QByteArray& key, const QByteArray& data);

// Compares in time that depends only on the lengths, for checking received tags. Different lengths
// are unequal.
bool constantTimeEqual(const QByteArray& a, const QByteArray& b);

} // namespace tavrin::crypto
