#pragma once

#include <QByteArray>
#include <QString>
#include <variant>

namespace tavrin::photostore {

// Where the bytes of a new resource come from.
struct ResourceSource {
    // The data itself, or the path of a file to take it from.
    std::variant<QByteArray, QString> from;
    // For a file: it is gone from its path once the asset is committed.
    bool moveFile = false;
};

} // namespace tavrin::photostore
