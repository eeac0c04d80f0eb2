#include "link/transfer/SafeFileName.h"

#include "link/protocol/TextClusters.h"

#include <QList>

namespace tavrin::link {
namespace {

// An extension longer than this is kept as part of the name, so that a cut never leaves nothing but it.
constexpr qsizetype kLongestKeptExtension = 16;

bool isReplaced(uint c, bool formatCharacters) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || (formatCharacters && category == QChar::Other_Format) ||
           c == U'/' || c == U'\\' || c == U':';
}

bool isTrimmed(QChar c) {
    return c.isSpace() || c == u'.';
}

QString cleaned(QStringView name, bool formatCharacters) {
    QString text;
    text.reserve(name.size());
    const QList<uint> characters = name.toUcs4();
    for (const uint c : characters) {
        if (isReplaced(c, formatCharacters)) {
            text.append(u'_');
        } else {
            const auto single = static_cast<char32_t>(c);
            text.append(QString::fromUcs4(&single, 1));
        }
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

// The longest start of `text` within the budget.
QString cut(QStringView text, qsizetype characters, qsizetype bytes) {
    return prefixWithinUtf8Bytes(prefixOfCharacters(text, characters), bytes);
}

} // namespace

QStringView fileExtension(QStringView name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1) {
        return {};
    }
    return name.sliced(dot + 1);
}

QString safeFileName(QStringView name, const QString& fallback, NameRule rule) {
    const QString text = cleaned(name, rule.replacesFormatCharacters);
    if (text.isEmpty()) {
        return fallback;
    }
    if (utf8Length(text) <= rule.bytes && characterCount(text) <= rule.characters) {
        return text;
    }
    // The extension is what makes the file open with the right program: cut the stem instead.
    const QStringView extension = fileExtension(text);
    if (extension.isEmpty() || extension.size() > kLongestKeptExtension) {
        const QString prefix = cut(text, rule.characters, rule.bytes);
        return prefix.isEmpty() ? fallback : prefix;
    }
    const QStringView dotted = QStringView(text).last(extension.size() + 1);
    const QString stem = cut(QStringView(text).chopped(dotted.size()), rule.characters - characterCount(dotted),
                             rule.bytes - utf8Length(dotted));
    // A single character larger than the whole budget leaves no stem.
    return (stem.isEmpty() ? fallback : stem) + dotted.toString();
}

} // namespace tavrin::link
