#pragma once

#include "files/FileDate.h"
#include "files/TavrinFileEntry.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace tavrin::files {

// A file outside Documents that the user added, as the references file keeps it.
struct FileReference {
    QUuid id;         // chosen at the first registration, kept for the life of the reference
    FileDate addedAt; // the first registration
    QByteArray bookmark;
    QByteArray sourceFingerprint; // 32 bytes, of the file's path when last seen
    QString name;
    std::optional<qint64> size;
    QString type; // a type identifier
    std::optional<FileDate> modifiedAt;

    // The entry the library lists for this reference; an unknown type identifier becomes generic data.
    TavrinFileEntry entry(bool isAvailable) const;

    friend bool operator==(const FileReference&, const FileReference&) = default;
};

// One place in the display order: a document by its file name, or a reference by its id.
class CatalogRow {
public:
    static CatalogRow document(QString name) { return CatalogRow(Kind::Document, std::move(name), {}); }
    static CatalogRow reference(const QUuid& id) { return CatalogRow(Kind::Reference, {}, id); }
    // The row of an entry: a document's file name, or the reference's id.
    static CatalogRow of(const TavrinFileEntry::ID& id);

    bool isDocument() const { return kind_ == Kind::Document; }
    // Only for documents.
    const QString& documentName() const { return name_; }
    // Only for references.
    const QUuid& referenceId() const { return id_; }

    friend bool operator==(const CatalogRow&, const CatalogRow&) = default;

private:
    enum class Kind { Document, Reference };
    CatalogRow(Kind kind, QString name, const QUuid& id) : kind_(kind), name_(std::move(name)), id_(id) {}

    Kind kind_;
    QString name_;
    QUuid id_;
};

std::size_t qHash(const CatalogRow& row, std::size_t seed = 0);

// Both catalog files as the library holds them.
struct FileCatalog {
    std::vector<FileReference> references; // in the order they were added
    std::vector<CatalogRow> order;         // display order, oldest first

    friend bool operator==(const FileCatalog&, const FileCatalog&) = default;
};

// The two files' binary property lists. Decoding throws FileFailure (Kind::Decoding) for anything but
// the exact form: a missing required key, a wrong type, a malformed UUID, or an order row without
// exactly one case key ("Invalid number of keys found, expected one.").
QByteArray encodeReferences(const std::vector<FileReference>& references);
std::vector<FileReference> decodeReferences(const QByteArray& bytes);
QByteArray encodeOrder(const std::vector<CatalogRow>& order);
std::vector<CatalogRow> decodeOrder(const QByteArray& bytes);

} // namespace tavrin::files
