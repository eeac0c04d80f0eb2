/*
 * Decodes an XML property list into one Value in a single forward pass over a QXmlStreamReader.
 * read() checks the root element, has readValue turn the one element inside it into a value, then
 * runs the stream to its end. readValue calls itself through readArray and readDictionary, which
 * pass down a depth that grows by one per container. A value that cannot be read comes back as an
 * empty optional with its reason in error_, and read() returns that reason once the recursion has
 * unwound.
 */
#include "platform/plist/Codec.h"

#include <QDate>
#include <QTime>
#include <QXmlStreamReader>
#include <algorithm>
#include <limits>
#include <optional>

namespace tavrin::plist {
namespace {

// QChar::isDigit would also accept the digits of other scripts; dates and integers here take ASCII
// ones only.
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Reals as writers spell them, including "nan", "inf" and "+infinity".
std::optional<double> parseReal(const QString& text) {
    const QString word = text.trimmed().toLower();
    if (word == u"nan") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const bool negative = word.startsWith(u'-');
    const QStringView magnitude = QStringView(word).mid(negative || word.startsWith(u'+') ? 1 : 0);
    if (magnitude == u"inf" || magnitude == u"infinity") {
        const double infinity = std::numeric_limits<double>::infinity();
        return negative ? -infinity : infinity;
    }
    bool ok = false;
    const double value = word.toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// "2001-01-01T00:00:00Z": whole seconds in UTC, as XML property lists hold dates.
std::optional<double> parseDate(const QString& text) {
    static constexpr char kPattern[] = "dddd-dd-ddTdd:dd:ddZ";
    const QString trimmed = text.trimmed();
    // The loop below indexes kPattern by positions in the text, so the lengths must agree first.
    // sizeof counts the terminating NUL: 21 - 1 = 20 characters.
    if (trimmed.size() != qsizetype(sizeof(kPattern) - 1)) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const bool matches =
            kPattern[i] == 'd' ? isAsciiDigit(trimmed[i]) : trimmed[i] == QLatin1Char(kPattern[i]);
        if (!matches) {
            return std::nullopt;
        }
    }
    // toInt needs no success flag, because the loop has already proved that these positions hold
    // digits.
    const auto field = [&](qsizetype from, qsizetype length) {
        return QStringView(trimmed).mid(from, length).toInt();
    };
    const QDate date(field(0, 4), field(5, 2), field(8, 2));
    const QTime time(field(11, 2), field(14, 2), field(17, 2));
    // Digits in the right places may still name no real moment: "2001-02-30T00:00:00Z" fits the
    // pattern and is refused here.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    // "2001-01-02T00:00:10Z" is 1 day on, so 86400 + 10 = 86410. Earlier dates come out negative:
    // "2000-12-31T23:59:59Z" is -86400 + 86399 = -1.
    const qint64 days = date.toJulianDay() - QDate(2001, 1, 1).toJulianDay();
    return double(days * 86400 + time.msecsSinceStartOfDay() / 1000);
}

// Base64, with the line breaks and indentation writers put in.
std::optional<QByteArray> parseData(const QString& text) {
    QByteArray base64;
    for (const QChar c : text) {
        if (c.isSpace()) {
            continue;
        }
        // Has to come before the narrowing to char, which would drop the high byte and let U+0141
        // pass as 'A' (0x41).
        if (c.unicode() >= 0x80) {
            return std::nullopt;
        }
        base64.append(char(c.unicode()));
    }
    // By default Qt skips characters outside the alphabet; this option makes them a failure. Empty
    // text decodes to empty data, not to a failure.
    auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? std::optional(std::move(decoded.decoded)) : std::nullopt;
}

// Good for one read(): the stream only moves forward.
class XmlReader {
public:
    explicit XmlReader(const QByteArray& bytes) : xml_(bytes) {}

    DecodeResult read() {
        // Empty input, or markup that breaks before the first tag, is also reported as
        // NotPropertyList; faults after the root tag get other errors.
        if (!nextTag() || !xml_.isStartElement() || xml_.name() != u"plist") {
            return DecodeError::NotPropertyList;
        }
        if (!nextTag() || !xml_.isStartElement()) {
            return DecodeError::Malformed;
        }
        auto top = readValue(0);
        if (!top) {
            return error_;
        }
        // The next tag must close the root, so a second value beside the first is Malformed.
        if (!nextTag() || !xml_.isEndElement()) {
            return DecodeError::Malformed;
        }
        // The stream reader reports a fault only when it gets there, so content after the root's
        // end tag would go unnoticed without this loop.
        while (!xml_.atEnd()) {
            xml_.readNext();
        }
        if (xml_.hasError()) {
            return DecodeError::Malformed;
        }
        return std::move(*top);
    }

private:
    // Records the reason and returns nullopt, so that a caller can do both in one return
    // statement.
    std::nullopt_t fail(DecodeError error) {
        error_ = error;
        return std::nullopt;
    }

    // Moves to the next start or end tag. False when the markup breaks, text stands between
    // elements, or the document ends.
    bool nextTag() {
        while (!xml_.atEnd()) {
            switch (xml_.readNext()) {
            case QXmlStreamReader::StartElement:
            case QXmlStreamReader::EndElement:
                return true;
            case QXmlStreamReader::Characters:
                if (!xml_.isWhitespace()) {
                    return false;
                }
                break;
            case QXmlStreamReader::DTD:
                // Declared entities could make a small file expand into a huge one.
                if (!xml_.entityDeclarations().isEmpty()) {
                    return false;
                }
                break;
            case QXmlStreamReader::StartDocument:
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                break;
            // Covers Invalid, which readNext gives for broken markup, as well as EndDocument and
            // unresolved entity references.
            default:
                return false;
            }
        }
        return false;
    }

    // The value whose start tag was just read, through its end tag.
    std::optional<Value> readValue(int depth) {
        // Copied because name() is a view into the reader's own storage, and readElementText moves
        // the reader on before the comparisons below.
        const QString name = xml_.name().toString();
        if (name == u"array") {
            return readArray(depth);
        }
        if (name == u"dict") {
            return readDictionary(depth);
        }
        // Containers are handled above because a child element is an error here. An element
        // without content, such as an empty string, gives empty text.
        const QString text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml_.hasError()) {
            return fail(DecodeError::Malformed);
        }
        std::optional<Value> value;
        if (name == u"string") {
            value = text;
        } else if (name == u"true" || name == u"false") {
            if (text.trimmed().isEmpty()) {
                value = name == u"true";
            }
        } else if (name == u"integer") {
            // Returned directly because readInteger sets its own error; the check at the end would
            // turn Unsupported into Malformed.
            return readInteger(text);
        } else if (name == u"real") {
            if (const auto real = parseReal(text)) {
                value = *real;
            }
        } else if (name == u"date") {
            if (const auto seconds = parseDate(text)) {
                value = Date{*seconds};
            }
        } else if (name == u"data") {
            if (auto data = parseData(text)) {
                value = std::move(*data);
            }
        }
        // Still empty when the text did not parse, when a true or false element had content, or
        // when the element name is unknown.
        if (!value) {
            return fail(DecodeError::Malformed);
        }
        return value;
    }

    // Negative numbers are parsed as signed and the others as unsigned, so the range runs from
    // -2^63 to 2^64 - 1: 18446744073709551615 is accepted, -9223372036854775809 is Unsupported.
    std::optional<Value> readInteger(const QString& text) {
        const QString trimmed = text.trimmed();
        const bool negative = trimmed.startsWith(u'-');
        const QStringView digits = QStringView(trimmed).mid(negative ? 1 : 0);
        // With only ASCII digits let through, the conversions below can fail for size alone. "+5",
        // "0x10" and a lone "-" stop here as Malformed.
        if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isAsciiDigit)) {
            return fail(DecodeError::Malformed);
        }
        bool ok = false;
        const Value value =
            negative ? Value(QStringView(trimmed).toLongLong(&ok)) : Value(digits.toULongLong(&ok));
        if (!ok) {
            return fail(DecodeError::Unsupported); // beyond 64 bits
        }
        return value;
    }

    std::optional<Value> readArray(int depth) {
        // Bounds the recursion, and so the stack a nested file can use. The top value has depth 0,
        // so kMaxDepth containers may nest and one more is refused; plain values do not count.
        if (depth >= kMaxDepth) {
            return fail(DecodeError::TooDeep);
        }
        Array items;
        while (nextTag()) {
            // readValue consumes each item through its end tag, so an end tag seen here is the
            // array's own.
            if (xml_.isEndElement()) {
                return Value(std::move(items));
            }
            auto item = readValue(depth + 1);
            // The inner call has already set error_; calling fail() again would overwrite its
            // reason.
            if (!item) {
                return std::nullopt;
            }
            items.push_back(std::move(*item));
        }
        return fail(DecodeError::Malformed);
    }

    std::optional<Value> readDictionary(int depth) {
        if (depth >= kMaxDepth) {
            return fail(DecodeError::TooDeep);
        }
        std::vector<Dictionary::Entry> entries;
        while (nextTag()) {
            if (xml_.isEndElement()) {
                // Entries are passed on in document order, with no check for repeated keys here.
                return Value(Dictionary(std::move(entries)));
            }
            if (xml_.name() != u"key") {
                return fail(DecodeError::Malformed);
            }
            QString key = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            // A key must be followed by a start tag; one that stands last in its dictionary meets
            // the end tag instead and is Malformed.
            if (xml_.hasError() || !nextTag() || !xml_.isStartElement()) {
                return fail(DecodeError::Malformed);
            }
            auto value = readValue(depth + 1);
            if (!value) {
                return std::nullopt;
            }
            entries.push_back({std::move(key), std::move(*value)});
        }
        return fail(DecodeError::Malformed);
    }

    QXmlStreamReader xml_;
    DecodeError error_ = DecodeError::Malformed;
};

} // namespace

DecodeResult decodeXml(const QByteArray& bytes) {
    return XmlReader(bytes).read();
}

} // namespace tavrin::plist
