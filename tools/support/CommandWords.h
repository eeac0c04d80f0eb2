#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tavrin::tools {

// Splits a command line into words as a shell would, without expanding anything: words are separated
// by blanks; "double" or 'single' quotes keep blanks inside a word; a backslash outside single quotes
// takes the next character as it is. Nothing when a quote is left open or a backslash ends the line.
std::optional<QStringList> splitCommandWords(const QString& line);

} // namespace tavrin::tools
