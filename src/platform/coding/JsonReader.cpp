/*
 * Turns JSON bytes into a Value in a single forward pass. All read functions share the position
 * pos_: each starts on the first byte of its element and, on success, leaves pos_ just behind it.
 * A failing step calls fail(), which stores the message with the current position, and the callers
 * then return false without calling fail() again, so the first message survives up to
 * readDocument(). Nothing resumes after a failure, which is why depth_ is not restored on those
 * paths.
 */
#include "platform/coding/Json.h"

#include <charconv>

namespace tavrin::coding {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Writes one code point as one to four bytes: the lead byte carries the length and the top bits,
// each further byte six more bits. U+20AC takes the three-byte branch and becomes E2 82 AC. The
// caller must not pass a surrogate, which has no valid UTF-8 form.
void appendUtf8(QByteArray& out, char32_t codePoint) {
    const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    if (codePoint < 0x80) {
        out += byte(codePoint);
    } else if (codePoint < 0x800) {
        out += byte(0xC0 | (codePoint >> 6));
        out += byte(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += byte(0xE0 | (codePoint >> 12));
        out += byte(0x80 | ((codePoint >> 6) & 0x3F));
        out += byte(0x80 | (codePoint & 0x3F));
    } else {
        out += byte(0xF0 | (codePoint >> 18));
        out += byte(0x80 | ((codePoint >> 12) & 0x3F));
        out += byte(0x80 | ((codePoint >> 6) & 0x3F));
        out += byte(0x80 | (codePoint & 0x3F));
    }
}

// Recursive descent over the bytes; each read* function consumes one element or fails.
class Reader {
public:
    explicit Reader(QByteArrayView text) : text_(text) {}

    Result<Value> readDocument();

private:
    bool readValue(Value& out);
    bool readObject(Value& out);
    bool readArray(Value& out);
    bool readString(QString& out);
    bool readEscape(QByteArray& out);
    bool readUnicodeEscape(QByteArray& out);
    bool readHex4(char32_t& out);
    bool readNumber(Value& out);
    bool readDigits();
    bool readLiteral(QByteArrayView word, Value value, Value& out);

    void skipWhitespace();
    bool atEnd() const { return pos_ >= text_.size(); }
    // Does not check for the end, so callers test atEnd() first.
    char peek() const { return text_[pos_]; }
    bool consume(char c);
    bool fail(const char* what);
    DecodingError error() const;

    // A view, so the bytes must stay alive and unchanged while the reader works.
    QByteArrayView text_;
    qsizetype pos_ = 0;
    // Arrays and objects open at the moment.
    int depth_ = 0;
    QString failure_;
};

Result<Value> Reader::readDocument() {
    // Validating the whole text once means every byte copied into a string below is valid UTF-8.
    if (!text_.isValidUtf8()) {
        fail("invalid UTF-8");
        return error();
    }
    skipWhitespace();
    Value value;
    if (!readValue(value)) {
        return error();
    }
    skipWhitespace();
    // One document per text: "{} x" parses the object, skips the space and fails at byte 3.
    if (!atEnd()) {
        fail("unexpected text after the document");
        return error();
    }
    return value;
}

bool Reader::readValue(Value& out) {
    if (atEnd()) {
        return fail("unexpected end");
    }
    switch (peek()) {
    case '{':
        return readObject(out);
    case '[':
        return readArray(out);
    case '"': {
        QString string;
        if (!readString(string)) {
            return false;
        }
        out = Value(std::move(string));
        return true;
    }
    case 't':
        return readLiteral("true", Value(true), out);
    case 'f':
        return readLiteral("false", Value(false), out);
    case 'n':
        return readLiteral("null", Value(), out);
    default:
        // A leading "+" or "." does not start a JSON number and falls through to the failure
        // below.
        if (peek() == '-' || isDigit(peek())) {
            return readNumber(out);
        }
        return fail("unexpected character");
    }
}

bool Reader::readObject(Value& out) {
    // Counted before the members are read, so level 512 still parses and level 513 fails. The
    // limit bounds the recursion through readValue(), which would otherwise let deep input exhaust
    // the call stack.
    if (++depth_ > kMaxJsonDepth) {
        return fail("nesting too deep");
    }
    ++pos_; // '{'
    std::vector<Object::Member> members;
    skipWhitespace();
    // The empty object is handled before the loop, so a key is required after every comma and
    // {"a":1,} fails with "expected a key".
    if (!consume('}')) {
        while (true) {
            skipWhitespace();
            if (atEnd() || peek() != '"') {
                return fail("expected a key");
            }
            QString key;
            if (!readString(key)) {
                return false;
            }
            skipWhitespace();
            if (!consume(':')) {
                return fail("expected ':'");
            }
            skipWhitespace();
            Value value;
            if (!readValue(value)) {
                return false;
            }
            members.push_back({std::move(key), std::move(value)});
            skipWhitespace();
            if (consume('}')) {
                break;
            }
            if (!consume(',')) {
                return fail("expected ',' or '}'");
            }
        }
    }
    // Repeated keys are looked for once all members are read, so the byte in the message is the
    // one after the closing brace.
    auto object = Object::fromMembers(std::move(members));
    if (!object) {
        return fail("repeated key in the object that ends");
    }
    out = Value(std::move(*object));
    --depth_;
    return true;
}

bool Reader::readArray(Value& out) {
    if (++depth_ > kMaxJsonDepth) {
        return fail("nesting too deep");
    }
    ++pos_; // '['
    Array array;
    skipWhitespace();
    // As with objects, only an array without elements may close here; in "[1,]" the bracket after
    // the comma reaches readValue() and is refused as an unexpected character.
    if (!consume(']')) {
        while (true) {
            skipWhitespace();
            Value value;
            if (!readValue(value)) {
                return false;
            }
            array.push_back(std::move(value));
            skipWhitespace();
            if (consume(']')) {
                break;
            }
            if (!consume(',')) {
                return fail("expected ',' or ']'");
            }
        }
    }
    out = Value(std::move(array));
    --depth_;
    return true;
}

bool Reader::readString(QString& out) {
    ++pos_; // opening quote
    QByteArray utf8;
    // Plain bytes are not copied one at a time: runStart marks where the current run begins, and
    // the run is appended in one piece when a quote, a backslash or a control character ends it.
    qsizetype runStart = pos_;
    while (true) {
        if (atEnd()) {
            return fail("unterminated string");
        }
        // Unsigned, because the bytes of non-ASCII characters are 0x80 and above; as a signed char
        // they would be negative and pass for control characters.
        const auto c = static_cast<unsigned char>(peek());
        if (c != '"' && c != '\\' && c >= 0x20) {
            ++pos_;
            continue;
        }
        utf8.append(text_.sliced(runStart, pos_ - runStart));
        if (c == '"') {
            ++pos_;
            break;
        }
        if (c < 0x20) {
            return fail("unescaped control character in a string");
        }
        if (!readEscape(utf8)) {
            return false;
        }
        // The escape has already added its own result, so the next run starts behind it.
        runStart = pos_;
    }
    out = QString::fromUtf8(utf8);
    return true;
}

bool Reader::readEscape(QByteArray& out) {
    ++pos_; // backslash
    if (atEnd()) {
        return fail("unterminated string");
    }
    const char c = peek();
    ++pos_;
    switch (c) {
    case '"':
    case '\\':
    case '/':
        out += c;
        return true;
    case 'b':
        out += '\b';
        return true;
    case 'f':
        out += '\f';
        return true;
    case 'n':
        out += '\n';
        return true;
    case 'r':
        out += '\r';
        return true;
    case 't':
        out += '\t';
        return true;
    case 'u':
        return readUnicodeEscape(out);
    default:
        // Steps back so that the message points at the letter after the backslash.
        --pos_;
        return fail("invalid escape");
    }
}

bool Reader::readUnicodeEscape(QByteArray& out) {
    char32_t unit = 0;
    if (!readHex4(unit)) {
        return false;
    }
    char32_t codePoint = unit;
    // A low surrogate may only follow a high one, and that case is consumed below, so one met here
    // stands alone.
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        return fail("unpaired surrogate escape");
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        char32_t low = 0;
        if (!text_.sliced(pos_).startsWith("\\u")) {
            return fail("unpaired surrogate escape");
        }
        pos_ += 2;
        if (!readHex4(low)) {
            return false;
        }
        if (low < 0xDC00 || low > 0xDFFF) {
            return fail("unpaired surrogate escape");
        }
        codePoint = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(out, codePoint);
    return true;
}

// Reads exactly four digits of either case, shifting four bits for each: "00e9" gives 0xE9. On a
// bad digit pos_ stays on it for the message.
bool Reader::readHex4(char32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i, ++pos_) {
        if (atEnd()) {
            return fail("unterminated string");
        }
        const char c = peek();
        char32_t digit = 0;
        if (isDigit(c)) {
            digit = static_cast<char32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<char32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<char32_t>(c - 'A' + 10);
        } else {
            return fail("invalid \\u escape");
        }
        out = out << 4 | digit;
    }
    return true;
}

bool Reader::readNumber(Value& out) {
    const qsizetype start = pos_;
    const bool negative = consume('-');
    if (atEnd() || !isDigit(peek())) {
        return fail("invalid number");
    }
    // A leading zero ends the integer part. In "01" the number is just 0, and the caller then
    // fails on the "1" left over.
    if (!consume('0')) {
        // The result can be ignored, since the check above has already seen a digit.
        readDigits();
    }
    // Decided by the spelling, not the value: "1.0" and "1e2" become doubles, "100" an integer.
    bool integral = true;
    if (consume('.')) {
        integral = false;
        if (!readDigits()) {
            return fail("invalid number");
        }
    }
    if (consume('e') || consume('E')) {
        integral = false;
        // At most one sign is taken, so "1e+-5" fails for want of digits.
        if (!consume('+')) {
            consume('-');
        }
        if (!readDigits()) {
            return fail("invalid number");
        }
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    if (integral) {
        std::int64_t integer = 0;
        // An integer too large for 64 bits is not an error here: 9223372036854775808 is one past
        // the maximum and goes on to be parsed as a double, which may round it.
        const auto [end, status] = std::from_chars(first, last, integer);
        // "-0" goes on as a double, which keeps its sign.
        if (status == std::errc() && end == last && !(negative && integer == 0)) {
            out = Value(integer);
            return true;
        }
    }
    double number = 0;
    const auto [end, status] = std::from_chars(first, last, number);
    if (status != std::errc() || end != last) {
        // Back to the first byte of the number, so "1e400" is reported where it begins.
        pos_ = start;
        return fail("number out of range");
    }
    out = Value(number);
    return true;
}

bool Reader::readDigits() {
    const qsizetype start = pos_;
    while (!atEnd() && isDigit(peek())) {
        ++pos_;
    }
    return pos_ > start;
}

// Compares only as many bytes as the word has. "truex" therefore matches, and the leftover "x"
// fails in the caller, which expects a separator, a closing bracket or the end.
bool Reader::readLiteral(QByteArrayView word, Value value, Value& out) {
    if (!text_.sliced(pos_).startsWith(word)) {
        return fail("unexpected character");
    }
    pos_ += word.size();
    out = std::move(value);
    return true;
}

void Reader::skipWhitespace() {
    while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
        ++pos_;
    }
}

// Moves on only when the next byte is c; at the end or on a mismatch pos_ is unchanged, so calls
// can be chained to try alternatives.
bool Reader::consume(char c) {
    if (atEnd() || peek() != c) {
        return false;
    }
    ++pos_;
    return true;
}

// Takes pos_ as it is now, so a caller that wants another place named must move pos_ first.
// Returns false so that callers can fail and return in one statement.
bool Reader::fail(const char* what) {
    failure_ = QStringLiteral("The given data was not valid JSON: %1 at byte %2.")
                   .arg(QLatin1StringView(what))
                   .arg(pos_);
    return false;
}

DecodingError Reader::error() const {
    return DecodingError::dataCorrupted(CodingPath{}, failure_);
}

} // namespace

Result<Value> fromJson(QByteArrayView json) {
    return Reader(json).readDocument();
}

} // namespace tavrin::coding
