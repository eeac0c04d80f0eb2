/*
 * Translates the reference list and the display order to and from binary property lists. Encoding
 * maps a per-item function over the vector and wraps the results in one top-level array. Decoding
 * runs the same way back, handing each item the coding path of its array index, and throws at the
 * first item that does not fit, so a caller gets a complete list or none. Each per-item encoder
 * has a decoder reading the same keys; change them together, or existing catalog files stop
 * loading.
 */
#include "FileCatalog.h"

#include "files/FileName.h"
#include "files/PlistRecordReader.h"
#include "files/TavrinFileLibraryError.h"
#include "platform/coding/UuidText.h"
#include "platform/plist/Codec.h"

#include <QHashFunctions>
#include <array>

namespace tavrin::files {
namespace {

// The positions matter: decodeRow() takes index 0 as a document and the other as a reference. The
// names must match those encodeRow() writes.
constexpr std::array<QStringView, 2> kRowCases{u"document", u"reference"};

plist::Date toPlist(FileDate date) {
    return {date.secondsSince2001};
}

FileDate fromPlist(plist::Date date) {
    return {date.secondsSince2001};
}

// Turns a decoding error into the library's own failure type, so that callers such as
// FileCatalogStore can tell a damaged file from one that could not be read.
[[noreturn]] void throwDecoding(const coding::DecodingError& error) {
    throw FileFailure::decoding(error.message, error.path.toString());
}

// The top-level array of a catalog file.
plist::Array decodeTopArray(const QByteArray& bytes) {
    // Bytes that are no property list fail without a coding path, since there is no value yet to
    // point at. A readable list whose root is not an array fails with the empty path, meaning the
    // root itself.
    const plist::DecodeResult decoded = plist::decode(bytes);
    if (!decoded) {
        throw FileFailure::decoding(plist::description(decoded.error()));
    }
    const plist::Array* array = decoded.value().asArray();
    if (!array) {
        throwDecoding(typeMismatch({}, u"Array", decoded.value()));
    }
    return *array;
}

// The result refers into `value`, so it is valid only as long as `value` lives.
const plist::Dictionary& dictionaryAt(const plist::Value& value, const coding::CodingPath& path) {
    const plist::Dictionary* dictionary = value.asDictionary();
    if (!dictionary) {
        throwDecoding(typeMismatch(path, u"Dictionary", value));
    }
    return *dictionary;
}

plist::Value encodeReference(const FileReference& reference) {
    plist::Dictionary dictionary{
        {QStringLiteral("id"), coding::uuidText(reference.id)},
        {QStringLiteral("addedAt"), toPlist(reference.addedAt)},
        {QStringLiteral("bookmark"), reference.bookmark},
        {QStringLiteral("sourceFingerprint"), reference.sourceFingerprint},
        {QStringLiteral("name"), reference.name},
        {QStringLiteral("type"), reference.type},
    };
    // An unknown size or modification date is expressed by leaving the key out, which the optional
    // reads in decodeReference() accept. A size of 0 is a known size and is written.
    if (reference.size) {
        dictionary.insert(QStringLiteral("size"), *reference.size);
    }
    if (reference.modifiedAt) {
        dictionary.insert(QStringLiteral("modifiedAt"), toPlist(*reference.modifiedAt));
    }
    return dictionary;
}

FileReference decodeReference(const plist::Value& value, const coding::CodingPath& path) {
    PlistRecordReader reader(dictionaryAt(value, path), path);
    FileReference reference;
    reference.id = reader.uuid(u"id");
    reference.addedAt = fromPlist(reader.date(u"addedAt"));
    reference.bookmark = reader.data(u"bookmark");
    reference.sourceFingerprint = reader.data(u"sourceFingerprint");
    reference.name = reader.string(u"name");
    reference.size = reader.optionalInteger(u"size");
    reference.type = reader.string(u"type");
    if (const auto modifiedAt = reader.optionalDate(u"modifiedAt")) {
        reference.modifiedAt = fromPlist(*modifiedAt);
    }
    // finish() gives either the record or the error to throw, so nothing read above may be used
    // before its result is checked.
    auto result = reader.finish(std::move(reference));
    if (!result) {
        throwDecoding(result.error());
    }
    return std::move(result).value();
}

// A row is a dictionary with one case key, whose payload sits under "_0". The document "a.txt"
// becomes {"document": {"_0": "a.txt"}}; a reference holds its UUID text in the same place.
plist::Value encodeRow(const CatalogRow& row) {
    const plist::Value payload =
        row.isDocument() ? plist::Value(row.documentName()) : coding::uuidText(row.referenceId());
    const QString name = row.isDocument() ? QStringLiteral("document") : QStringLiteral("reference");
    return plist::Dictionary{{name, plist::Dictionary{{QStringLiteral("_0"), payload}}}};
}

CatalogRow decodeRow(const plist::Value& value, const coding::CodingPath& path) {
    auto decodedCase = decodeCase(value, path, kRowCases);
    if (!decodedCase) {
        throwDecoding(decodedCase.error());
    }
    // The reader starts at the payload's own path, so an error about "_0" names the place inside
    // the case and not just the row.
    PlistRecordReader reader(*decodedCase->payload, decodedCase->payloadPath);
    if (decodedCase->index == 0) {
        auto row = reader.finish(CatalogRow::document(reader.string(u"_0")));
        if (!row) {
            throwDecoding(row.error());
        }
        return row.value();
    }
    auto row = reader.finish(CatalogRow::reference(reader.uuid(u"_0")));
    if (!row) {
        throwDecoding(row.error());
    }
    return row.value();
}

template <class T, class Encode> QByteArray encodeAll(const std::vector<T>& items, Encode encode) {
    plist::Array array;
    array.reserve(items.size());
    for (const T& item : items) {
        array.push_back(encode(item));
    }
    return plist::encodeBinary(array);
}

template <class Decode> auto decodeAll(const QByteArray& bytes, Decode decode) {
    const plist::Array array = decodeTopArray(bytes);
    // The element type is taken from an expression that is not evaluated, so array.front() does no
    // harm when the array is empty; an empty array decodes to an empty vector.
    std::vector<decltype(decode(array.front(), coding::CodingPath()))> items;
    items.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        items.push_back(decode(array[i], coding::CodingPath().appending(static_cast<qsizetype>(i))));
    }
    return items;
}

} // namespace

// Availability is not part of the stored reference: the caller passes what it found when it tried
// to open the file.
TavrinFileEntry FileReference::entry(bool isAvailable) const {
    return TavrinFileEntry{TavrinFileEntry::ID::reference(id),
                           name,
                           size,
                           UTType::fromIdentifier(type).value_or(UTType::data()),
                           addedAt,
                           modifiedAt,
                           isAvailable};
}

// A document's folder is dropped, so "/x/Documents/a.txt" gives the row "a.txt" and the order
// stays valid if the folder's path changes.
CatalogRow CatalogRow::of(const TavrinFileEntry::ID& id) {
    return id.isDocument() ? document(lastPathComponent(id.documentPath())) : reference(id.referenceId());
}

// The 0 or 1 mixed in keeps the two kinds apart. The field a row does not use is left empty by the
// factories, so leaving it out of the hash still agrees with operator==.
std::size_t qHash(const CatalogRow& row, std::size_t seed) {
    return row.isDocument() ? qHashMulti(seed, 0, row.documentName())
                            : qHashMulti(seed, 1, row.referenceId());
}

QByteArray encodeReferences(const std::vector<FileReference>& references) {
    return encodeAll(references, encodeReference);
}

std::vector<FileReference> decodeReferences(const QByteArray& bytes) {
    return decodeAll(bytes, decodeReference);
}

QByteArray encodeOrder(const std::vector<CatalogRow>& order) {
    return encodeAll(order, encodeRow);
}

std::vector<CatalogRow> decodeOrder(const QByteArray& bytes) {
    return decodeAll(bytes, decodeRow);
}

} // namespace tavrin::files
