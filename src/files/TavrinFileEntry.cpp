/*
 * Builds file entries from file system metadata and gives them identity, type, symbol and hash.
 * TavrinFileEntry::document() reads the metadata first, so a file that is refused throws before
 * any entry exists. The two qHash functions feed fields one after another into a running seed, and
 * the entry's hash starts from that of its id.
 */
#include "TavrinFileEntry.h"

#include "files/FileName.h"
#include "files/FileStatus.h"
#include "files/TavrinFileLibraryError.h"
#include "platform/coding/UuidText.h"

#include <QDir>
#include <QHashFunctions>

namespace tavrin::files {
namespace {

template <class T> void combine(std::size_t& seed, const T& value) {
    seed = QtPrivate::QHashCombine()(seed, value);
}

template <class T> void combineOptional(std::size_t& seed, const std::optional<T>& value) {
    // The marker makes an absent size and a size of 0 feed different sequences into the seed.
    combine(seed, value.has_value() ? 1 : 0);
    if (value) {
        combine(seed, *value);
    }
}

} // namespace

TavrinFileEntry::ID TavrinFileEntry::ID::document(const QString& path) {
    // Makes different spellings equal: "/docs/./a.txt" and "/docs/sub/../a.txt" both become
    // "/docs/a.txt". This works on the text alone and does not resolve links; a relative path is
    // taken from the current directory.
    return ID(Kind::Document, QDir::cleanPath(QDir(path).absolutePath()), {});
}

TavrinFileEntry::ID TavrinFileEntry::ID::reference(const QUuid& id) {
    return ID(Kind::Reference, {}, id);
}

QString TavrinFileEntry::ID::toString() const {
    if (isDocument()) {
        return QStringLiteral("document:") + lastPathComponent(documentPath());
    }
    return QStringLiteral("reference:") + coding::uuidText(referenceId());
}

UTType typeForFileName(const QString& name) {
    // A missing or unknown extension falls back to generic data, so callers always get a type.
    return UTType::fromFilenameExtension(pathExtension(name)).value_or(UTType::data());
}

TavrinFileEntry::Metadata TavrinFileEntry::Metadata::read(const QString& path) {
    const FileStatus status = FileStatus::read(path);
    if (!status.isRegular || status.isSymbolicLink) {
        throw FileFailure(TavrinFileLibraryError::UnsupportedFile);
    }
    Metadata metadata;
    metadata.name = lastPathComponent(path);
    metadata.size = status.size;
    // Linux reports no content type; the name is all there is.
    metadata.type = typeForFileName(metadata.name);
    // The creation date wins even when a later modification date exists; distantPast() is used
    // only when both are absent.
    metadata.date = status.created.value_or(status.modified.value_or(FileDate::distantPast()));
    metadata.modificationDate = status.modified;
    return metadata;
}

TavrinFileEntry TavrinFileEntry::document(const QString& path) {
    Metadata metadata = Metadata::read(path);
    // The values are matched to the fields by position, so this list must follow their declaration
    // order. The final true is isAvailable: the file has just been read.
    return TavrinFileEntry{ID::document(path), std::move(metadata.name),  metadata.size, metadata.type,
                           metadata.date,      metadata.modificationDate, true};
}

QString TavrinFileEntry::symbol() const {
    // The first match wins, so a type that conforms to several of these gets the earliest symbol.
    if (type.conforms(UTType::image())) {
        return QStringLiteral("photo");
    }
    if (type.conforms(UTType::movie())) {
        return QStringLiteral("film");
    }
    if (type.conforms(UTType::audio())) {
        return QStringLiteral("waveform");
    }
    if (type.conforms(UTType::archive())) {
        return QStringLiteral("doc.zipper");
    }
    if (type.conforms(UTType::text())) {
        return QStringLiteral("doc.text");
    }
    return QStringLiteral("doc");
}

std::size_t qHash(const TavrinFileEntry::ID& id, std::size_t seed) {
    // Separates the two kinds, then only the member that this kind uses is hashed; the factories
    // leave the other one empty.
    combine(seed, id.isDocument() ? 0 : 1);
    if (id.isDocument()) {
        combine(seed, id.documentPath());
    } else {
        combine(seed, id.referenceId());
    }
    return seed;
}

std::size_t qHash(const TavrinFileEntry& entry, std::size_t seed) {
    seed = qHash(entry.id, seed);
    combine(seed, entry.name);
    combineOptional(seed, entry.size);
    combine(seed, entry.type);
    combine(seed, entry.date.secondsSince2001);
    // Unwraps the date to its seconds while keeping absence, so that combineOptional() can add its
    // marker.
    combineOptional(seed, entry.modificationDate ? std::optional(entry.modificationDate->secondsSince2001)
                                                 : std::nullopt);
    combine(seed, entry.isAvailable);
    return seed;
}

} // namespace tavrin::files
