/*
 * Encodes a value tree as a binary property list in two passes. First collect flattens the tree
 * into objects_, where an object's position is its number, and records which numbers each
 * container refers to. Then write emits the objects in that order, noting their offsets, and
 * appends the offset table and trailer. The passes are separate because the width of a reference
 * depends on the number of objects, which must be known before the first container is written.
 */
#include "platform/plist/BinaryFormat.h"
#include "platform/plist/Codec.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <vector>

namespace tavrin::plist {
namespace {

using namespace binary;

// The fewest of 1, 2, 4 or 8 bytes that hold `value`.
int widthFor(quint64 value) {
    if (value <= 0xFF) {
        return 1;
    }
    if (value <= 0xFFFF) {
        return 2;
    }
    if (value <= 0xFFFFFFFF) {
        return 4;
    }
    return 8;
}

// Good for one write(), since objects_ and out_ are not cleared. objects_ points into the caller's
// tree, which must not change or go away during the call.
class BinaryWriter {
public:
    QByteArray write(const Value& top) {
        collect(top);
        // Sized for the highest number, not the count: 256 objects end at number 255 and take
        // 1-byte references, 257 need 2 bytes.
        refSize_ = widthFor(objects_.size() - 1);

        std::vector<quint64> offsets;
        offsets.reserve(objects_.size());
        out_.append(kHeader, kHeaderSize);
        for (const auto& object : objects_) {
            offsets.push_back(quint64(out_.size()));
            if (object.key) {
                writeString(*object.key);
            } else {
                writeValue(*object.value, object.refs);
            }
        }

        const quint64 offsetTable = quint64(out_.size());
        // Offsets grow from object to object, so the last one is the largest and its width fits
        // them all.
        const int offsetSize = widthFor(offsets.back());
        for (const quint64 offset : offsets) {
            writeBigEndian(offset, offsetSize);
        }
        out_.append(kTrailerOffsetSize, '\0');
        out_.append(char(offsetSize));
        out_.append(char(refSize_));
        writeBigEndian(objects_.size(), 8);
        writeBigEndian(0, 8); // the top object is collected first
        writeBigEndian(offsetTable, 8);
        return out_;
    }

private:
    // One object of the file: a value, or a dictionary key. Containers list the objects they refer
    // to (a dictionary its keys, then its values).
    struct Object {
        const Value* value = nullptr;
        const QString* key = nullptr;
        std::vector<quint64> refs;
    };

    // Numbers `value` and everything inside it; returns its object number.
    quint64 collect(const Value& value) {
        // Taking the number before visiting the contents makes the top value object 0. The
        // references are gathered in a local vector because the recursion appends to objects_ and
        // may reallocate it. A dictionary {a: 1, b: 2} becomes object 0, with keys 1 and 2 and
        // values 3 and 4.
        const quint64 index = objects_.size();
        objects_.push_back({&value, nullptr, {}});
        std::vector<quint64> refs;
        if (const auto* array = value.asArray()) {
            for (const auto& item : *array) {
                refs.push_back(collect(item));
            }
        } else if (const auto* dictionary = value.asDictionary()) {
            for (const auto& entry : dictionary->entries()) {
                refs.push_back(objects_.size());
                objects_.push_back({nullptr, &entry.key, {}});
            }
            for (const auto& entry : dictionary->entries()) {
                refs.push_back(collect(entry.value));
            }
        }
        objects_[index].refs = std::move(refs);
        return index;
    }

    void writeValue(const Value& value, const std::vector<quint64>& refs) {
        const auto& storage = value.storage();
        if (const auto* flag = std::get_if<bool>(&storage)) {
            out_.append(char(*flag ? kTrue : kFalse));
        } else if (const auto* integer = std::get_if<Integer>(&storage)) {
            writeInteger(*integer);
        } else if (const auto* real = std::get_if<double>(&storage)) {
            writeDouble(kReal, *real);
        } else if (const auto* date = std::get_if<Date>(&storage)) {
            writeDouble(kDate, date->secondsSince2001);
        } else if (const auto* data = std::get_if<QByteArray>(&storage)) {
            writeMarker(kData, quint64(data->size()));
            out_.append(*data);
        } else if (const auto* text = std::get_if<QString>(&storage)) {
            writeString(*text);
        } else {
            // A dictionary has two references per entry, but its marker counts entries.
            const bool isDictionary = value.asDictionary() != nullptr;
            writeMarker(isDictionary ? kDictionary : kArray, isDictionary ? refs.size() / 2 : refs.size());
            for (const quint64 ref : refs) {
                writeBigEndian(ref, refSize_);
            }
        }
    }

    void writeInteger(const Integer& integer) {
        if (integer.isNegative()) {
            out_.append(char(kInteger << 4 | 3));
            // Negative numbers take 8 bytes however small they are, because shorter integers are
            // read as unsigned: -1 in one byte would come back as 255.
            writeBigEndian(quint64(*integer.toSigned()), 8);
            return;
        }
        const quint64 value = *integer.toUnsigned();
        if (value > quint64(std::numeric_limits<qint64>::max())) {
            // Read back as signed, so it needs the 16-byte form.
            out_.append(char(kInteger << 4 | 4));
            writeBigEndian(0, 8);
            writeBigEndian(value, 8);
            return;
        }
        writeUnsigned(value);
    }

    void writeUnsigned(quint64 value) {
        const int width = widthFor(value);
        // The marker stores the width as a power of two. 300 needs 2 bytes, so it is written as 11
        // 01 2C.
        out_.append(char(kInteger << 4 | std::countr_zero(unsigned(width))));
        writeBigEndian(value, width);
    }

    void writeDouble(uchar kind, double value) {
        out_.append(char(kind << 4 | 3));
        writeBigEndian(std::bit_cast<quint64>(value), 8);
    }

    void writeString(const QString& text) {
        // An empty string passes this test and becomes the single byte 50. In the UTF-16 form the
        // length counts code units, so a surrogate pair counts as 2.
        const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii) {
            writeMarker(kAsciiString, quint64(text.size()));
            out_.append(text.toLatin1());
            return;
        }
        writeMarker(kUtf16String, quint64(text.size()));
        for (const QChar unit : text) {
            writeBigEndian(unit.unicode(), 2);
        }
    }

    void writeMarker(uchar kind, quint64 length) {
        // Lengths up to 14 fit in the nibble, as 15 is the flag itself. An ASCII string of 15
        // characters therefore starts 5F 10 0F.
        if (length < kLengthFollows) {
            out_.append(char(kind << 4 | length));
            return;
        }
        out_.append(char(kind << 4 | kLengthFollows));
        writeUnsigned(length);
    }

    void writeBigEndian(quint64 value, int width) {
        for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
            out_.append(char((value >> shift) & 0xFF));
        }
    }

    std::vector<Object> objects_;
    int refSize_ = 1;
    QByteArray out_;
};

} // namespace

QByteArray encodeBinary(const Value& value) {
    return BinaryWriter().write(value);
}

} // namespace tavrin::plist
