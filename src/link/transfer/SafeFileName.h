#pragma once

#include <QString>
#include <QStringView>

namespace tavrin::link {

// How a name is made safe: how much of it is kept (whole characters, that is grapheme clusters, and
// bytes of UTF-8), and whether format characters are replaced too. Those include the direction
// overrides that could make a peer's name read as another, but also the joiners of emoji sequences.
struct NameRule {
    qsizetype characters;
    qsizetype bytes;
    bool replacesFormatCharacters = false;
};

// A name someone else chose (a peer's, a shared item's) made one file name component: control
// characters, slashes, backslashes and colons each become "_", whitespace and dots are trimmed from both
// ends, and a name over the budget is cut at a character boundary, keeping its extension. An empty result
// gives `fallback`. Nothing is trimmed again after a cut.
QString safeFileName(QStringView name, const QString& fallback, NameRule rule);

// What follows a name's last dot; nothing when that dot is the name's first character (".hidden" has no
// extension) or its last.
QStringView fileExtension(QStringView name);

} // namespace tavrin::link
