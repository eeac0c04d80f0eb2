/*
 * Measures and cuts UTF-16 text at grapheme boundaries, so a cut cannot split a surrogate pair or
 * part an accent from its letter. Both prefix functions and characterCount hand keptPrefix a
 * callback that does the counting and says when to stop.
 */
#include "TextClusters.h"

#include <QTextBoundaryFinder>

namespace tavrin::link {
namespace {

// Calls `keep(cluster)` for each grapheme cluster from the start until it returns false; returns the
// length in UTF-16 units of the clusters kept.
template <class Keep> qsizetype keptPrefix(QStringView text, Keep keep) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    // toNextBoundary() returns -1 past the end, which ends the loop; empty text therefore keeps 0
    // units.
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        if (!keep(text.sliced(start, end - start))) {
            break;
        }
        start = end;
    }
    return start;
}

} // namespace

qsizetype utf8Length(QStringView text) {
    return text.toUtf8().size();
}

QString prefixWithinUtf8Bytes(QStringView text, qsizetype maxBytes) {
    qsizetype bytes = 0;
    const qsizetype kept = keptPrefix(text, [&](QStringView cluster) {
        // The cluster that passes the limit is counted but not kept: "aé" with a limit of 2
        // reaches 3 bytes and yields "a".
        bytes += utf8Length(cluster);
        return bytes <= maxBytes;
    });
    return text.first(kept).toString();
}

QString prefixOfCharacters(QStringView text, qsizetype maxCharacters) {
    qsizetype count = 0;
    const qsizetype kept = keptPrefix(text, [&](QStringView) { return ++count <= maxCharacters; });
    return text.first(kept).toString();
}

qsizetype characterCount(QStringView text) {
    qsizetype count = 0;
    keptPrefix(text, [&](QStringView) {
        ++count;
        return true;
    });
    return count;
}

} // namespace tavrin::link
