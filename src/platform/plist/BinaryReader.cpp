/*
 * Decodes a binary property list into a tree of values without assuming that the input is well
 * formed. After the header check, the trailer gives the offset table and the top object;
 * readObject then follows references, going through readContainer, which comes back to it for the
 * children, or through readLeaf. The two budgets, the cycle marks and the leaf cache are shared by
 * the whole walk. The first failure sets error_ and unwinds the recursion with empty results.
 */
#include "platform/plist/BinaryFormat.h"
#include "platform/plist/Codec.h"

#include <QHash>
#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

namespace tavrin::plist {
namespace {

using namespace binary;

// Each decoded value spends one unit. Objects may be referenced many times, so without a budget a
// small hostile file could expand exponentially; four values per input byte leaves room for the
// sharing that real writers do.
constexpr quint64 kValuesPerInputByte = 4;

// What a string or data object holds once decoded, counted at every reference to it: sharing keeps a
// decode cheap in memory, but whoever walks or writes the value pays for each copy.
quint64 payloadBytes(const Value& leaf) {
    if (const QString* text = leaf.asString()) {
        return quint64(text->size()) * sizeof(QChar);
    }
    if (const QByteArray* data = leaf.asData()) {
        return quint64(data->size());
    }
    return 0;
}

// The accumulator holds 8 bytes; a larger width would push the leading ones out. Bytes 01 02 with
// width 2 give 1 << 8 | 2 = 258.
quint64 readBigEndian(const uchar* bytes, int width) {
    quint64 value = 0;
    for (int i = 0; i < width; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// A read position that cannot pass `end`.
struct Cursor {
    const uchar* bytes;
    quint64 pos;
    quint64 end;

    // The next `count` bytes, or null when fewer remain.
    const uchar* take(quint64 count) {
        // Comparing with what is left, instead of computing pos + count, keeps a huge count from
        // wrapping around. It relies on pos not exceeding end, which readObject ensures when it
        // creates the cursor.
        if (count > end - pos) {
            return nullptr;
        }
        const uchar* taken = bytes + pos;
        pos += count;
        return taken;
    }
    quint64 remaining() const { return end - pos; }
};

// One reader serves one read() call, which uses up the budgets. It keeps a raw pointer into the
// caller's bytes, so they must stay alive and unchanged until read() returns; the decoded values
// hold their own copies.
class BinaryReader {
public:
    // A 100-byte file may decode to 400 values and to 100 * 64 + 1048576 = 1054976 bytes of
    // strings and data.
    explicit BinaryReader(const QByteArray& bytes)
        : bytes_(reinterpret_cast<const uchar*>(bytes.constData())), size_(quint64(bytes.size())),
          budget_(size_ * kValuesPerInputByte), payloadBudget_(maxDecodedPayload(bytes.size())) {}

    DecodeResult read() {
        if (!readTrailer()) {
            return error_;
        }
        // Sized after readTrailer has bounded objectCount_ by the room in the offset table, so a
        // false count can't cause a huge allocation.
        onPath_.assign(objectCount_, false);
        auto top = readObject(topObject_, 0);
        if (!top) {
            return error_;
        }
        return std::move(*top);
    }

private:
    bool reject(DecodeError error) {
        error_ = error;
        return false;
    }
    // std::nullopt converts to an empty optional of any type, so this serves the functions that
    // return values, integers and lengths alike.
    std::nullopt_t fail(DecodeError error) {
        error_ = error;
        return std::nullopt;
    }

    bool readTrailer() {
        if (size_ < kMagicSize || std::memcmp(bytes_, kHeader, kMagicSize) != 0) {
            return reject(DecodeError::NotPropertyList);
        }
        // Comes before the trailer is located: with fewer than 8 + 1 + 32 = 41 bytes, the trailer
        // would overlap the header or start before the data.
        if (size_ < kHeaderSize + 1 + kTrailerSize) {
            return reject(DecodeError::Malformed);
        }
        if (std::memcmp(bytes_, kHeader, kHeaderSize) != 0) {
            return reject(DecodeError::Unsupported); // another version of the format
        }
        const uchar* trailer = bytes_ + size_ - kTrailerSize;
        offsetSize_ = trailer[kTrailerOffsetSize];
        refSize_ = trailer[kTrailerRefSize];
        objectCount_ = readBigEndian(trailer + kTrailerObjectCount, 8);
        topObject_ = readBigEndian(trailer + kTrailerTopObject, 8);
        offsetTable_ = readBigEndian(trailer + kTrailerOffsetTable, 8);
        const quint64 tableEnd = size_ - kTrailerSize;
        // The count is checked by division because objectCount_ * offsetSize_ could overflow; the
        // earlier terms rule out a zero divisor and a negative difference. Afterwards each index
        // below objectCount_ has its whole entry inside the table. A 10-byte table of 2-byte
        // offsets allows 5 objects.
        const bool valid = offsetSize_ >= 1 && offsetSize_ <= 8 && refSize_ >= 1 && refSize_ <= 8 &&
                           offsetTable_ > kHeaderSize && offsetTable_ <= tableEnd && objectCount_ >= 1 &&
                           objectCount_ <= (tableEnd - offsetTable_) / offsetSize_ &&
                           topObject_ < objectCount_;
        if (!valid) {
            return reject(DecodeError::Malformed);
        }
        return true;
    }

    // The index must already be below objectCount_. Leaves come from the cache after their first
    // decode, but containers are decoded again at each reference, which charges their contents to
    // the budgets again.
    std::optional<Value> readObject(quint64 index, int depth) {
        if (budget_ == 0) {
            return fail(DecodeError::TooLarge);
        }
        --budget_;
        if (const auto cached = leaves_.constFind(index); cached != leaves_.constEnd()) {
            return spendPayload(*cached);
        }
        const quint64 offset = readBigEndian(bytes_ + offsetTable_ + index * offsetSize_, offsetSize_);
        // An offset below the table guarantees that the marker byte exists and that the cursor's
        // start, offset + 1, is not past its end.
        if (offset < kHeaderSize || offset >= offsetTable_) {
            return fail(DecodeError::Malformed);
        }
        // Objects lie between the header and the offset table.
        Cursor cursor{bytes_, offset + 1, offsetTable_};
        const uchar marker = bytes_[offset];
        const int kind = marker >> 4;
        if (kind == kArray || kind == kDictionary) {
            return readContainer(index, marker, cursor, depth);
        }
        auto leaf = readLeaf(marker, cursor);
        if (!leaf) {
            return std::nullopt;
        }
        leaves_.insert(index, *leaf);
        return spendPayload(*leaf);
    }

    // Runs for fresh and cached leaves alike: a string of 1000 characters referenced three times
    // costs 6000 bytes, though it is stored once.
    std::optional<Value> spendPayload(const Value& leaf) {
        const quint64 bytes = payloadBytes(leaf);
        if (bytes > payloadBudget_) {
            return fail(DecodeError::TooLarge);
        }
        payloadBudget_ -= bytes;
        return leaf;
    }

    std::optional<Value> readContainer(quint64 index, uchar marker, Cursor& cursor, int depth) {
        // The marks cover containers that are still open, so one reached from inside itself is a
        // cycle. Testing this before the depth reports such a loop as Cycle instead of letting it
        // run on to TooDeep.
        if (onPath_[index]) {
            return fail(DecodeError::Cycle);
        }
        // The top object has depth 0, so containers decode at depths 0 to 511. This also bounds
        // the recursion.
        if (depth >= kMaxDepth) {
            return fail(DecodeError::TooDeep);
        }
        const bool isDictionary = (marker >> 4) == kDictionary;
        const auto count = readLength(marker, cursor);
        if (!count) {
            return std::nullopt;
        }
        const quint64 refsPerItem = isDictionary ? 2 : 1;
        // Keeps the multiplication below from overflowing and limits what the reserve() calls can
        // allocate. With 10 bytes left and 1-byte references, a dictionary can have at most 5
        // entries.
        if (*count > cursor.remaining() / (refsPerItem * quint64(refSize_))) {
            return fail(DecodeError::Malformed);
        }
        const uchar* refs = cursor.take(*count * refsPerItem * quint64(refSize_));
        onPath_[index] = true;
        auto container = isDictionary ? readDictionary(refs, *count, depth) : readArray(refs, *count, depth);
        // Cleared so that a later reference to the same container from elsewhere isn't taken for a
        // cycle.
        onPath_[index] = false;
        return container;
    }

    std::optional<Value> readArray(const uchar* refs, quint64 count, int depth) {
        Array items;
        items.reserve(count);
        for (quint64 i = 0; i < count; ++i) {
            auto item = readReferenced(refs, i, depth);
            if (!item) {
                return std::nullopt;
            }
            items.push_back(std::move(*item));
        }
        return Value(std::move(items));
    }

    std::optional<Value> readDictionary(const uchar* refs, quint64 count, int depth) {
        std::vector<Dictionary::Entry> entries;
        entries.reserve(count);
        for (quint64 i = 0; i < count; ++i) {
            auto key = readReferenced(refs, i, depth);
            if (!key) {
                return std::nullopt;
            }
            if (!key->asString()) {
                return fail(DecodeError::Malformed);
            }
            // All key references come first, then all values. With 3 entries, the key at reference
            // 1 has its value at reference 4.
            auto value = readReferenced(refs, count + i, depth);
            if (!value) {
                return std::nullopt;
            }
            entries.push_back({*key->asString(), std::move(*value)});
        }
        // The file's keys need not be sorted or unique, since the Dictionary constructor sees to
        // both.
        return Value(Dictionary(std::move(entries)));
    }

    // The object named by the `position`-th reference of a container at `depth`.
    std::optional<Value> readReferenced(const uchar* refs, quint64 position, int depth) {
        const quint64 index = readBigEndian(refs + position * quint64(refSize_), refSize_);
        // readObject uses the index unchecked, both in the offset table and in onPath_.
        if (index >= objectCount_) {
            return fail(DecodeError::Malformed);
        }
        return readObject(index, depth + 1);
    }

    std::optional<Value> readLeaf(uchar marker, Cursor& cursor) {
        const int info = marker & 0xF;
        switch (marker >> 4) {
        case 0x0:
            if (marker == kFalse || marker == kTrue) {
                return Value(marker == kTrue);
            }
            return fail(DecodeError::Unsupported); // null and fill bytes
        case kInteger: {
            auto integer = readInteger(info, cursor);
            return integer ? std::optional<Value>(*integer) : std::nullopt;
        }
        case kReal:
            return readReal(info, cursor);
        case kDate: {
            const uchar* bits = info == 3 ? cursor.take(8) : nullptr;
            if (!bits) {
                return fail(DecodeError::Malformed);
            }
            return Value(Date{std::bit_cast<double>(readBigEndian(bits, 8))});
        }
        case kData:
        case kAsciiString:
        case kUtf16String:
            return readBytesOrString(marker, cursor);
        default:
            return fail(DecodeError::Unsupported);
        }
    }

    // The low nibble is a power of two: 0 to 4 mean 1, 2, 4, 8 and 16 bytes. Widths below 8 are
    // unsigned and 8 is signed, so one byte FF is 255 while eight of them are -1.
    std::optional<Integer> readInteger(int info, Cursor& cursor) {
        if (info > 4) {
            return fail(DecodeError::Malformed);
        }
        const int width = 1 << info;
        const uchar* bytes = cursor.take(width);
        if (!bytes) {
            return fail(DecodeError::Malformed);
        }
        if (width < 8) {
            return Integer(readBigEndian(bytes, width));
        }
        if (width == 8) {
            return Integer(static_cast<qint64>(readBigEndian(bytes, 8)));
        }
        // 16 bytes, signed: we hold those that fit in INT64_MIN...UINT64_MAX.
        const quint64 high = readBigEndian(bytes, 8);
        const quint64 low = readBigEndian(bytes + 8, 8);
        if (high == 0) {
            return Integer(low);
        }
        // With a high half of all ones, the number fits in 64 signed bits only if the low half's
        // top bit is set too; otherwise it lies below INT64_MIN.
        if (high == ~quint64(0) && (low >> 63) != 0) {
            return Integer(static_cast<qint64>(low));
        }
        return fail(DecodeError::Unsupported);
    }

    std::optional<Value> readReal(int info, Cursor& cursor) {
        if (info == 2) {
            if (const uchar* bits = cursor.take(4)) {
                return Value(double(std::bit_cast<float>(quint32(readBigEndian(bits, 4)))));
            }
        } else if (info == 3) {
            if (const uchar* bits = cursor.take(8)) {
                return Value(std::bit_cast<double>(readBigEndian(bits, 8)));
            }
        }
        // Reached for a size other than 4 or 8 bytes as well as for truncated data.
        return fail(DecodeError::Malformed);
    }

    // The length in the marker's low nibble, or in the integer object that follows it.
    std::optional<quint64> readLength(uchar marker, Cursor& cursor) {
        if ((marker & 0xF) != kLengthFollows) {
            return marker & 0xF;
        }
        const uchar* lengthMarker = cursor.take(1);
        // Length integers of 16 bytes are refused. On success the cursor stands at the first
        // content byte: 5F 10 14 starts an ASCII string of 20 characters.
        if (!lengthMarker || (*lengthMarker >> 4) != kInteger || (*lengthMarker & 0xF) > 3) {
            return fail(DecodeError::Malformed);
        }
        const auto length = readInteger(*lengthMarker & 0xF, cursor);
        if (!length) {
            return std::nullopt;
        }
        // An 8-byte length with its top bit set reads as negative and so has no unsigned form.
        const auto unsignedLength = length->toUnsigned();
        if (!unsignedLength) {
            return fail(DecodeError::Malformed);
        }
        return unsignedLength;
    }

    std::optional<Value> readBytesOrString(uchar marker, Cursor& cursor) {
        const auto length = readLength(marker, cursor);
        if (!length) {
            return std::nullopt;
        }
        const int kind = marker >> 4;
        const quint64 unitSize = kind == kUtf16String ? 2 : 1;
        // For UTF-16 the length counts 2-byte units, not bytes. Once it passes, the length can't
        // exceed the file's size, so the product doesn't overflow and the cast to qsizetype keeps
        // its value.
        if (*length > cursor.remaining() / unitSize) {
            return fail(DecodeError::Malformed);
        }
        const uchar* bytes = cursor.take(*length * unitSize);
        const auto count = qsizetype(*length);
        if (kind == kData) {
            return Value(QByteArray(reinterpret_cast<const char*>(bytes), count));
        }
        if (kind == kAsciiString) {
            // Without this check, fromLatin1 would quietly turn such bytes into accented letters
            // and other Latin-1 characters.
            if (std::any_of(bytes, bytes + count, [](uchar byte) { return byte >= 0x80; })) {
                return fail(DecodeError::Malformed);
            }
            return Value(QString::fromLatin1(reinterpret_cast<const char*>(bytes), count));
        }
        QString text(count, Qt::Uninitialized);
        QChar* units = text.data();
        for (qsizetype i = 0; i < count; ++i) {
            // Joined by hand, so the result doesn't depend on the machine's byte order. Surrogates
            // are not checked for pairing.
            units[i] = QChar(char16_t((bytes[2 * i] << 8) | bytes[2 * i + 1]));
        }
        return Value(std::move(text));
    }

    const uchar* bytes_;
    // Must stay declared before budget_, which is computed from it: members are initialized in
    // declaration order.
    quint64 size_;
    quint64 budget_;        // values left to decode
    quint64 payloadBudget_; // string and data bytes left to decode
    DecodeError error_ = DecodeError::Malformed;

    int offsetSize_ = 0;
    int refSize_ = 0;
    quint64 objectCount_ = 0;
    quint64 topObject_ = 0;
    quint64 offsetTable_ = 0;

    std::vector<bool> onPath_;     // containers being read, to catch cycles
    QHash<quint64, Value> leaves_; // decoded scalars by object, so shared ones share storage
};

} // namespace

DecodeResult decodeBinary(const QByteArray& bytes) {
    return BinaryReader(bytes).read();
}

} // namespace tavrin::plist
