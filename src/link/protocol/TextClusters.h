#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace tavrin::link {

// The longest start of `text` made of whole characters (grapheme clusters) whose UTF-8 form has at most
// `maxBytes`, so a cut never splits a multi-byte character or a combined emoji.
QString prefixWithinUtf8Bytes(QStringView text, qsizetype maxBytes);

// The first `maxCharacters` characters (grapheme clusters) of `text`.
QString prefixOfCharacters(QStringView text, qsizetype maxCharacters);

// `text` as a message quotes it: whole up to `maxCharacters` characters, else its start and "…".
QString excerpt(QStringView text, qsizetype maxCharacters);

// Where each character (grapheme cluster) of `text` ends, in UTF-16 units, in order.
std::vector<qsizetype> characterEnds(QStringView text);

// The number of characters (grapheme clusters) in `text`.
qsizetype characterCount(QStringView text);

qsizetype utf8Length(QStringView text);

} // namespace tavrin::link
