#pragma once

#include "files/FileDate.h"
#include "platform/uttype/UTType.h"

#include <QString>
#include <QUuid>
#include <QtGlobal>
#include <cstddef>
#include <functional>
#include <optional>

namespace tavrin::files {

// One file of the library as the Files tab shows it: a document (a file directly in Documents) or a
// reference (a file elsewhere, reached through a bookmark). Equal only when every field is equal, so a
// changed size or date makes a different entry with the same id.
struct TavrinFileEntry {
    // The identity of a file: a document by its absolute, clean path; a reference by its id.
    class ID {
    public:
        static ID document(const QString& path);
        static ID reference(const QUuid& id);

        bool isDocument() const { return kind_ == Kind::Document; }
        bool isReference() const { return kind_ == Kind::Reference; }
        // Only for documents.
        const QString& documentPath() const { return path_; }
        // Only for references.
        const QUuid& referenceId() const { return id_; }

        // "document:NAME" or "reference:UUID", for logs and the command line.
        QString toString() const;

        friend bool operator==(const ID&, const ID&) = default;

    private:
        enum class Kind { Document, Reference };
        ID(Kind kind, QString path, const QUuid& id) : kind_(kind), path_(std::move(path)), id_(id) {}

        Kind kind_;
        QString path_;
        QUuid id_;
    };

    // What the file system says about a file.
    struct Metadata {
        QString name;
        std::optional<qint64> size;
        UTType type;
        // Creation date, else modification date, else the distant past.
        FileDate date;
        std::optional<FileDate> modificationDate;

        // The metadata of a regular file; throws FileFailure: the system's error, or UnsupportedFile
        // for folders, links and anything else that is not a regular file.
        static Metadata read(const QString& path);
    };

    ID id;
    QString name;
    std::optional<qint64> size;
    UTType type;
    // Documents: as Metadata::date. References: when the file was first added to the library.
    FileDate date;
    std::optional<FileDate> modificationDate;
    // False only for a reference that could not be opened or read at the last listing.
    bool isAvailable = true;

    // The entry of a file in Documents; throws as Metadata::read.
    static TavrinFileEntry document(const QString& path);

    // The name of the symbol drawn when there is no thumbnail.
    QString symbol() const;

    friend bool operator==(const TavrinFileEntry&, const TavrinFileEntry&) = default;
};

std::size_t qHash(const TavrinFileEntry::ID& id, std::size_t seed = 0);
// Over all seven fields, in declaration order, with a presence marker before each optional value.
std::size_t qHash(const TavrinFileEntry& entry, std::size_t seed = 0);

// The type a file's name suggests: from its extension, else generic data.
UTType typeForFileName(const QString& name);

} // namespace tavrin::files

template <> struct std::hash<tavrin::files::TavrinFileEntry::ID> {
    std::size_t operator()(const tavrin::files::TavrinFileEntry::ID& id) const {
        return tavrin::files::qHash(id);
    }
};

template <> struct std::hash<tavrin::files::TavrinFileEntry> {
    std::size_t operator()(const tavrin::files::TavrinFileEntry& entry) const {
        return tavrin::files::qHash(entry);
    }
};
