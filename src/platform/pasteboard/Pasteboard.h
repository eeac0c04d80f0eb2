#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstdint>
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

// The general pasteboard. Main thread only.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    virtual std::vector<Item> items() const = 0;
    // Replaces every item; an empty list clears the pasteboard. `localOnly` keeps the contents on this
    // device (they are not offered to other devices of the user).
    virtual void setItems(std::vector<Item> items, bool localOnly) = 0;
    // Changes with every write, ours or another program's.
    virtual std::int64_t changeCount() const = 0;
};

// The value's bytes: UTF-8 for a string, the encoded form for a URL.
QByteArray bytesOf(const Value& value);

} // namespace tavrin::pasteboard
