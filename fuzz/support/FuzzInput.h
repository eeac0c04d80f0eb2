#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace tavrin::fuzz {

// Reads a fuzzer's bytes from the front: single bytes for choices, then pieces. Past the end every read
// gives zeros or nothing, so a target never needs to check the length itself.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : bytes_(QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))) {
    }

    bool atEnd() const { return offset_ >= bytes_.size(); }
    std::uint8_t takeByte() { return atEnd() ? 0 : static_cast<std::uint8_t>(bytes_[offset_++]); }
    // Up to `count` bytes (fewer at the end).
    QByteArray take(qsizetype count) {
        const QByteArray piece = bytes_.mid(offset_, count);
        offset_ += piece.size();
        return piece;
    }
    // A piece whose length is the next byte.
    QByteArray takeShortPiece() { return take(takeByte()); }
    // Everything left, copied so it outlives the fuzzer's buffer.
    QByteArray rest() {
        QByteArray piece = bytes_.mid(offset_);
        offset_ = bytes_.size();
        piece.detach();
        return piece;
    }

private:
    QByteArray bytes_;
    qsizetype offset_ = 0;
};

} // namespace tavrin::fuzz
