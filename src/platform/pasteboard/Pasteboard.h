#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tavrin::pasteboard {

// One representation's value: bytes, or a string for the plain-text types, or a URL for the URL type.
using Value = std::variant<QByteArray, QString, QUrl>;

struct Representation {
    QString type; // a type identifier, such as "public.utf8-plain-text"
    Value value;

    bool operator==(const Representation&) const = default;
};

// One pasteboard item: its representations in order, each type at most once.
using Item = std::vector<Representation>;

// One pasteboard item as a paste hands it over: its type identifiers, each representation read only
// when asked for. A representation that can no longer be read (the pasteboard changed) reads as none.
class ItemProvider {
public:
    virtual ~ItemProvider() = default;

    virtual QStringList registeredTypes() const = 0;
    // A representation's length when the pasteboard tells it without reading it; none otherwise.
    virtual std::optional<qsizetype> knownSize(const QString& type) const = 0;
    virtual std::optional<QByteArray> data(const QString& type) const = 0;
    // The item's text: the first plain-text representation as a string (UTF-16 or UTF-8 as its type
    // says); none without one or when it does not decode.
    virtual std::optional<QString> string() const = 0;
    // The name of the file or folder the item stands for, where it stands for one.
    virtual std::optional<QString> suggestedName() const { return std::nullopt; }
};

// The general pasteboard. Main thread only.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    virtual std::vector<Item> items() const = 0;
    // The items as providers that read on demand; by default over a copy of items().
    virtual std::vector<std::shared_ptr<const ItemProvider>> itemProviders() const;
    // Replaces every item; an empty list clears the pasteboard. `localOnly` keeps the contents on this
    // device (they are not offered to other devices of the user).
    virtual void setItems(std::vector<Item> items, bool localOnly) = 0;
    // Changes with every write, ours or another program's.
    virtual std::int64_t changeCount() const = 0;
};

// The value's bytes: UTF-8 for a string, the encoded form for a URL.
QByteArray bytesOf(const Value& value);

// Text from a plain-text representation's bytes: UTF-16 (with or without a byte order mark, little
// endian without one) for the UTF-16 type, else UTF-8; none when it does not decode.
std::optional<QString> plainText(const QString& type, const QByteArray& bytes);

// A provider over one item held in memory; it knows every representation's size.
std::shared_ptr<const ItemProvider> providerOf(Item item);

} // namespace tavrin::pasteboard
