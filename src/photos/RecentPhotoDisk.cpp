/*
 * Stores the recent thumbnails as one binary property list and reads them back. encode() and
 * decode() translate between a snapshot and a root dictionary, read() adds the format check, the
 * image decoding and the removal of repeated ids. Writing and removing are posted to worker_,
 * while read() works on the caller's thread. A malformed field voids the whole file, whereas a
 * record whose image does not decode is merely left out.
 */
#include "RecentPhotoDisk.h"

#include "platform/plist/Codec.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QTimeZone>
#include <cmath>
#include <vector>

namespace tavrin::photos {
namespace {

// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC.
constexpr double referenceOffset = 978307200.0;

// Half a second past 00:00:01 UTC on 2001-01-01 is 978307201500 ms since the Unix epoch and
// becomes 1.5.
plist::Date toPlistDate(const QDateTime& date) {
    return {double(date.toMSecsSinceEpoch()) / 1000.0 - referenceOffset};
}

// Rounded, not truncated: a millisecond stored as seconds is rarely exact in binary, and a date read a
// millisecond early no longer matches its asset.
QDateTime fromPlistDate(plist::Date date) {
    return QDateTime::fromMSecsSinceEpoch(std::llround((date.secondsSince2001 + referenceOffset) * 1000.0),
                                          QTimeZone::utc());
}

// Tells an absent key from a bad one: absence gives none and leaves `valid` alone, while a value
// that is no integer or does not fit 32 bits clears it. The flag is never set back to true here,
// so one flag can serve several calls.
std::optional<int> optionalInt(const plist::Dictionary& dictionary, const QString& key, bool& valid) {
    const plist::Value* value = dictionary.value(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    const auto number = value->asInt64();
    if (!number || *number < INT32_MIN || *number > INT32_MAX) {
        valid = false;
        return std::nullopt;
    }
    return int(*number);
}

std::optional<RecentPhotoRecord> decodeRecord(const plist::Value& value) {
    const plist::Dictionary* dictionary = value.asDictionary();
    if (dictionary == nullptr) {
        return std::nullopt;
    }
    const QString* id = dictionary->string(QStringLiteral("id"));
    const QByteArray* data = dictionary->data(QStringLiteral("data"));
    if (id == nullptr || data == nullptr) {
        return std::nullopt;
    }
    RecentPhotoRecord record{*id, std::nullopt, *data, std::nullopt};
    // The date may be absent, but one of the wrong type rejects the record, and with it the file.
    if (const plist::Value* modified = dictionary->value(QStringLiteral("modified"))) {
        const auto date = modified->asDate();
        if (!date) {
            return std::nullopt;
        }
        record.modified = fromPlistDate(*date);
    }
    bool valid = true;
    record.requestedPixels = optionalInt(*dictionary, QStringLiteral("requestedPixels"), valid);
    return valid ? std::optional(record) : std::nullopt;
}

} // namespace

RecentPhotoDisk::RecentPhotoDisk(const QString& cachesFolder)
    : path_(QDir(cachesFolder).filePath(fileName)) {}

QByteArray RecentPhotoDisk::encode(const RecentPhotosSnapshot& snapshot) {
    plist::Array records;
    for (const RecentPhotoRecord& record : snapshot.records) {
        plist::Dictionary entry{{QStringLiteral("id"), record.id}, {QStringLiteral("data"), record.data}};
        // An absent value is left out of the entry instead of being written as a placeholder, so
        // decodeRecord() finds no key and restores it as none.
        if (record.modified) {
            entry.insert(QStringLiteral("modified"), toPlistDate(*record.modified));
        }
        if (record.requestedPixels) {
            entry.insert(QStringLiteral("requestedPixels"), *record.requestedPixels);
        }
        records.emplace_back(std::move(entry));
    }
    plist::Dictionary root{{QStringLiteral("records"), std::move(records)}};
    if (snapshot.format) {
        root.insert(QStringLiteral("format"), *snapshot.format);
    }
    if (snapshot.assetCount) {
        root.insert(QStringLiteral("assetCount"), *snapshot.assetCount);
    }
    return plist::encodeBinary(root);
}

std::optional<RecentPhotosSnapshot> RecentPhotoDisk::decode(const QByteArray& bytes) {
    const plist::DecodeResult decoded = plist::decode(bytes);
    const plist::Dictionary* root = decoded ? decoded.value().asDictionary() : nullptr;
    if (root == nullptr) {
        return std::nullopt;
    }
    const plist::Value* records = root->value(QStringLiteral("records"));
    if (records == nullptr || records->asArray() == nullptr) {
        return std::nullopt;
    }
    RecentPhotosSnapshot snapshot;
    bool valid = true;
    snapshot.format = optionalInt(*root, QStringLiteral("format"), valid);
    snapshot.assetCount = optionalInt(*root, QStringLiteral("assetCount"), valid);
    for (const plist::Value& value : *records->asArray()) {
        auto record = decodeRecord(value);
        // One bad record rejects everything, so a caller never gets a partly read list.
        if (!record) {
            return std::nullopt;
        }
        snapshot.records.push_back(std::move(*record));
    }
    // Only here does a bad format or assetCount take effect, since optionalInt() returns none for
    // it just as for a missing key.
    return valid ? std::optional(std::move(snapshot)) : std::nullopt;
}

RecentPhotos RecentPhotoDisk::read(const QString& path) {
    QFile file(path);
    // A file that is missing or cannot be opened gives the same empty value as one that does not
    // decode.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const auto snapshot = decode(file.readAll());
    // A file without a format number is refused too, because an empty optional does not equal a
    // number.
    if (!snapshot || snapshot->format != RecentPhotosSnapshot::currentFormat) {
        return {};
    }
    RecentPhotos recent{{}, snapshot->assetCount};
    // The grid refuses repeated identifiers: a later record that decodes replaces an earlier one.
    std::vector<QImage> images;
    // Maps each id to its last record with a readable image. For the ids A, B, A it holds A at 2
    // and B at 1, so the result is B and then the second A; if the image at 2 is unreadable, the
    // first A is kept.
    QHash<QString, std::size_t> lastIndex;
    for (std::size_t index = 0; index < snapshot->records.size(); ++index) {
        images.push_back(QImage::fromData(snapshot->records[index].data));
        if (!images.back().isNull()) {
            lastIndex.insert(snapshot->records[index].id, index);
        }
    }
    for (std::size_t index = 0; index < snapshot->records.size(); ++index) {
        const RecentPhotoRecord& record = snapshot->records[index];
        // The default is one past the last index and so matches none: an id without a readable
        // image is skipped.
        if (lastIndex.value(record.id, snapshot->records.size()) == index) {
            recent.thumbnails.push_back({record, std::move(images[index])});
        }
    }
    return recent;
}

void RecentPhotoDisk::write(RecentPhotosSnapshot snapshot) {
    // The job holds its own copies of the path and the snapshot, and the encoding runs in it too,
    // off the caller's thread.
    worker_.post([path = path_, snapshot = std::move(snapshot)] {
        // QSaveFile writes to a temporary file that replaces the target only in commit(), so an
        // interrupted or failed write leaves the previous file as it was.
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            // Narrowed to the owner before any content is written, so the thumbnails are not
            // readable by other users even for a moment.
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            file.write(encode(snapshot));
            file.commit();
        }
    });
}

void RecentPhotoDisk::remove() {
    worker_.post([path = path_] { QFile::remove(path); });
}

} // namespace tavrin::photos
