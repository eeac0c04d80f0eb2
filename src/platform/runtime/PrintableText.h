#pragma once

#include <QString>

namespace tavrin {

// `text` made safe to print on a terminal or write to a log: control characters (C0, DEL, C1) and the invisible
// direction overrides, which could move the cursor, recolour or hide what follows, are written as
// visible escapes ("\n", "\t", "\x1b", "\u202e"); a backslash is doubled so that escapes stay
// unambiguous. Peers choose what they send; nothing they send reaches the terminal raw.
QString escapeControlCharacters(const QString& text);

} // namespace tavrin
