#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

namespace tavrin::share {

// One item handed to the share tool, before it is loaded.
struct SharedItem {
    enum class Kind { File, Text, Link };
    Kind kind = Kind::File;
    // The file's path, the text, or the link as given.
    QString value;
    // What the handing program suggests calling a file; the path's own name when absent.
    std::optional<QString> suggestedName;

    bool operator==(const SharedItem&) const = default;
};

// The items of a command line: `--text TEXT` and `--link URL` name one item each; any other argument
// is an http or https link when it starts with that scheme, a file:// URL's local file, or a file path.
// Fails with the reason on an option without its value or an unknown option.
std::variant<std::vector<SharedItem>, QString> parseSharedItems(const QStringList& arguments);

// Whether `argument` is an option whose next argument is its value (`--text`, `--link`).
bool takesValue(const QString& argument);

} // namespace tavrin::share
