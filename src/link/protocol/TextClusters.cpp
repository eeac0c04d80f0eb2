#include "link/protocol/TextClusters.h"

#include <QTextBoundaryFinder>

namespace tavrin::link {
namespace {

// Calls `keep(prefix)` with the text up to the end of each grapheme cluster in turn, from the start until
// it returns false; returns the length in UTF-16 units of the last prefix kept.
// Qt 6.4 reports a boundary inside a surrogate pair when an emoji follows some Indic and Thai letters;
// such a boundary is skipped, so a cluster never ends in half a character.
template <class Keep> qsizetype keptPrefix(QStringView text, Keep keep) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        if (end < text.size() && text[end - 1].isHighSurrogate() && text[end].isLowSurrogate()) {
            continue;
        }
        if (!keep(text.first(end))) {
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
    // The prefix itself is measured, never the sum of its clusters' sizes.
    const qsizetype kept =
        keptPrefix(text, [&](QStringView prefix) { return utf8Length(prefix) <= maxBytes; });
    return text.first(kept).toString();
}

QString prefixOfCharacters(QStringView text, qsizetype maxCharacters) {
    qsizetype count = 0;
    const qsizetype kept = keptPrefix(text, [&](QStringView) { return ++count <= maxCharacters; });
    return text.first(kept).toString();
}

QString excerpt(QStringView text, qsizetype maxCharacters) {
    const QString prefix = prefixOfCharacters(text, maxCharacters);
    return prefix.size() == text.size() ? prefix : prefix + QStringLiteral("…");
}

std::vector<qsizetype> characterEnds(QStringView text) {
    std::vector<qsizetype> ends;
    keptPrefix(text, [&](QStringView prefix) {
        ends.push_back(prefix.size());
        return true;
    });
    return ends;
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
