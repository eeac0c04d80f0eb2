#include "SafeName.h"

#include "link/protocol/TextClusters.h"

namespace tavrin::share {
namespace {

// An extension longer than this is kept as part of the name, so that a cut never leaves nothing but it.
constexpr qsizetype kLongestKeptExtension = 16;

bool isReplaced(QChar c) {
    return c.category() == QChar::Other_Control || c == u'/' || c == u'\\' || c == u':';
}

bool isTrimmed(QChar c) {
    return c.isSpace() || c == u'.';
}

QString cleaned(QStringView name) {
    QString text;
    text.reserve(name.size());
    for (const QChar c : name) {
        text.append(isReplaced(c) ? QChar(u'_') : c);
    }
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmed(text[start])) {
        ++start;
    }
    while (end > start && isTrimmed(text[end - 1])) {
        --end;
    }
    return text.sliced(start, end - start);
}

// The longest start of `text` within both budgets.
QString cut(QStringView text, qsizetype characters, qsizetype bytes) {
    const QString byCharacters = link::prefixOfCharacters(text, characters);
    return link::prefixWithinUtf8Bytes(byCharacters, bytes);
}

} // namespace

QString safeName(QStringView name, const QString& fallback) {
    const QString text = cleaned(name);
    if (text.isEmpty()) {
        return fallback;
    }
    if (link::characterCount(text) <= kSafeNameCharacters && link::utf8Length(text) <= kSafeNameBytes) {
        return text;
    }
    // The extension is what makes the file open with the right program: cut the stem instead.
    const qsizetype dot = text.lastIndexOf(u'.');
    const qsizetype extensionLength = dot > 0 ? text.size() - dot : 0;
    if (extensionLength < 2 || extensionLength > kLongestKeptExtension + 1) {
        return cut(text, kSafeNameCharacters, kSafeNameBytes);
    }
    const QStringView extension = QStringView(text).sliced(dot);
    const QString stem = cut(QStringView(text).first(dot), kSafeNameCharacters - link::characterCount(extension),
                             kSafeNameBytes - link::utf8Length(extension));
    // A single character larger than the whole budget leaves no stem.
    return (stem.isEmpty() ? fallback : stem) + extension.toString();
}

} // namespace tavrin::share
