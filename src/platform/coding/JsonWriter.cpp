/*
 * Serialises a Value by walking it recursively and appending to one buffer. write() picks a
 * function by the stored type, and arrays and objects call write() again for their children with a
 * path extended by the index or key. The first failure records that path and a message, then false
 * travels up through every level. The buffer may hold half a document by then, and toJson()
 * returns the error instead of it.
 */
#include "platform/coding/Json.h"

#include <charconv>
#include <cmath>

namespace tavrin::coding {
namespace {

class Writer {
public:
    // False with error() set when something cannot be written.
    bool write(const Value& value, const CodingPath& path);

    // Moves the buffer out, so a Writer serves for one document.
    QByteArray take() { return std::move(out_); }
    EncodingError error() const { return error_; }

private:
    bool fail(const CodingPath& path, QString message);
    bool writeInteger(std::int64_t value);
    bool writeDouble(double value, const CodingPath& path);
    bool writeString(const QString& value, const CodingPath& path);
    bool writeArray(const Array& array, const CodingPath& path);
    bool writeObject(const Object& object, const CodingPath& path);

    QByteArray out_;
    EncodingError error_;
};

bool Writer::write(const Value& value, const CodingPath& path) {
    // Goes by the stored alternative, which keeps integers and doubles apart: 9007199254740993 is
    // written digit for digit, though a double could not hold it.
    const auto& storage = value.storage();
    if (std::holds_alternative<std::monostate>(storage)) {
        out_ += "null";
    } else if (const auto* boolean = std::get_if<bool>(&storage)) {
        out_ += *boolean ? "true" : "false";
    } else if (const auto* integer = std::get_if<std::int64_t>(&storage)) {
        return writeInteger(*integer);
    } else if (const auto* number = std::get_if<double>(&storage)) {
        return writeDouble(*number, path);
    } else if (const auto* string = std::get_if<QString>(&storage)) {
        return writeString(*string, path);
    } else if (const auto* array = std::get_if<Array>(&storage)) {
        return writeArray(*array, path);
    } else {
        return writeObject(std::get<Object>(storage), path);
    }
    return true;
}

bool Writer::fail(const CodingPath& path, QString message) {
    error_ = EncodingError{path, std::move(message)};
    return false;
}

bool Writer::writeInteger(std::int64_t value) {
    // The longest value, -9223372036854775808, has 20 characters.
    char text[24];
    const auto end = std::to_chars(std::begin(text), std::end(text), value).ptr;
    // std::to_chars writes no terminating zero, so the length comes from the end pointer.
    out_.append(text, end - text);
    return true;
}

bool Writer::writeDouble(double value, const CodingPath& path) {
    // JSON has no spelling for NaN or the infinities, so they have to be caught before
    // std::to_chars, which would write "nan" or "inf".
    if (std::isnan(value)) {
        return fail(path, QStringLiteral("Unable to encode Double.nan directly in JSON."));
    }
    if (std::isinf(value)) {
        return fail(path, value > 0 ? QStringLiteral("Unable to encode Double.infinity directly in JSON.")
                                    : QStringLiteral("Unable to encode -Double.infinity directly in JSON."));
    }
    // The shortest text that reads back to the same double ("-0" included, which the reader keeps
    // negative); it is always valid JSON: no leading "+", ".", or trailing ".".
    char text[32];
    // The shortest form needs at most 24 characters, as in -2.2250738585072014e-308, so the buffer
    // suffices. A whole double loses its fraction: 1.0 is written as "1", which the reader stores
    // as an integer.
    const auto end = std::to_chars(std::begin(text), std::end(text), value).ptr;
    out_.append(text, end - text);
    return true;
}

bool Writer::writeString(const QString& value, const CodingPath& path) {
    // Checked before the conversion, because toUtf8() would replace a lone surrogate and the text
    // would change without an error.
    if (!QStringView(value).isValidUtf16()) {
        return fail(path, QStringLiteral("Unable to encode a string that is not valid Unicode."));
    }
    const QByteArray utf8 = value.toUtf8();
    out_ += '"';
    // Working on bytes is enough: what needs escaping is ASCII, and the bytes of longer UTF-8
    // sequences are all 0x80 or above, so they are copied unchanged.
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out_ += "\\\"";
            break;
        case '\\':
            out_ += "\\\\";
            break;
        case '\b':
            out_ += "\\b";
            break;
        case '\f':
            out_ += "\\f";
            break;
        case '\n':
            out_ += "\\n";
            break;
        case '\r':
            out_ += "\\r";
            break;
        case '\t':
            out_ += "\\t";
            break;
        default:
            if (byte < 0x20) {
                constexpr char hex[] = "0123456789abcdef";
                out_ += "\\u00";
                out_ += hex[byte >> 4];
                out_ += hex[byte & 0xF];
            } else {
                out_ += c;
            }
        }
    }
    out_ += '"';
    return true;
}

bool Writer::writeArray(const Array& array, const CodingPath& path) {
    out_ += '[';
    for (qsizetype i = 0; i < static_cast<qsizetype>(array.size()); ++i) {
        if (i > 0) {
            out_ += ',';
        }
        if (!write(array[static_cast<std::size_t>(i)], path.appending(i))) {
            return false;
        }
    }
    out_ += ']';
    return true;
}

bool Writer::writeObject(const Object& object, const CodingPath& path) {
    out_ += '{';
    bool first = true;
    for (const auto& member : object.members()) {
        if (!first) {
            out_ += ',';
        }
        first = false;
        // A key that cannot be written is reported at the path of the object holding it, while a
        // failing value is reported under its key.
        if (!writeString(member.key, path)) {
            return false;
        }
        out_ += ':';
        if (!write(member.value, path.appending(member.key))) {
            return false;
        }
    }
    out_ += '}';
    return true;
}

} // namespace

Result<QByteArray, EncodingError> toJson(const Value& value) {
    Writer writer;
    if (!writer.write(value, CodingPath{})) {
        return writer.error();
    }
    return writer.take();
}

} // namespace tavrin::coding
