#pragma once

#include <QFont>
#include <QString>

namespace tavrin::filestab {

// A file's name as a cell's caption shows it, in at most `lines` lines `width` points wide, wrapped at
// word boundaries or, in a word too long for a line, anywhere: the whole name when it fits; else cut in
// the middle with "…", keeping its end (the extension, and as much before it as is kept of its start).
// Shown readable and isolated (isolatedName); a cut never splits a character.
QString captionName(const QString& name, const QFont& font, double width, int lines);

} // namespace tavrin::filestab
