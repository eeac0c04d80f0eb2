#pragma once

#include <QByteArray>
#include <array>
#include <optional>

namespace tavrin::crypto {

// A 256-bit key for sealed boxes. Its bytes are wiped when it goes away.
class SymmetricKey {
public:
    static constexpr qsizetype kSize = 32;
    using Bytes = std::array<unsigned char, kSize>;

    // No value unless `raw` is exactly kSize bytes.
    static std::optional<SymmetricKey> fromRaw(const QByteArray& raw);

    SymmetricKey(const SymmetricKey&) = default;
    SymmetricKey& operator=(const SymmetricKey&) = default;
    ~SymmetricKey();

    const Bytes& bytes() const { return bytes_; }

private:
    SymmetricKey() = default;

    Bytes bytes_{};
};

} // namespace tavrin::crypto
