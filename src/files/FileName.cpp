#include "FileName.h"

#include <QList>

namespace tavrin::files {
namespace {

int utf8Bytes(char32_t codePoint) {
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

int utf8Length(const QString& text) {
    int bytes = 0;
    for (const char32_t codePoint : text.toUcs4()) {
        bytes += utf8Bytes(codePoint);
    }
    return bytes;
}

// The longest start of `text` whose UTF-8 form has at most `maxBytes`, never splitting a character.
QString truncatedToBytes(const QString& text, int maxBytes) {
    QString result;
    int bytes = 0;
    for (const char32_t codePoint : text.toUcs4()) {
        bytes += utf8Bytes(codePoint);
        if (bytes > maxBytes) {
            break;
        }
        result.append(QString::fromUcs4(&codePoint, 1));
    }
    return result;
}

// Lone surrogates would not survive the trip to UTF-8 and back, so the name on disk would differ.
QString withValidUtf16(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result.append(c);
            result.append(text.at(++i));
        } else if (c.isSurrogate()) {
            result.append(QChar::ReplacementCharacter);
        } else {
            result.append(c);
        }
    }
    return result;
}

} // namespace

QString lastPathComponent(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QString pathExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1) {
        return {};
    }
    return name.mid(dot + 1);
}

QString deletingPathExtension(const QString& name) {
    const QString extension = pathExtension(name);
    return extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
}

QString safeFileName(const QString& name) {
    QString cleaned = withValidUtf16(name);
    cleaned.replace(u'/', u'_').replace(QChar(u'\0'), u'_');
    qsizetype dots = 0;
    while (dots < cleaned.size() && cleaned.at(dots) == u'.') {
        ++dots;
    }
    cleaned.remove(0, dots);
    if (cleaned.isEmpty()) {
        cleaned = QStringLiteral("File");
    }
    return numberedFileName(cleaned, 1);
}

QString numberedFileName(const QString& name, int number) {
    const QString counter = number > 1 ? QStringLiteral(" (%1)").arg(number) : QString();
    QString extension = pathExtension(name);
    QString base = deletingPathExtension(name);
    QString tail = extension.isEmpty() ? counter : counter + u'.' + extension;
    // An extension that leaves no room for a base is kept as part of the base instead.
    if (utf8Length(tail) >= kMaxFileNameBytes / 2) {
        base = name;
        tail = counter;
    }
    return truncatedToBytes(base, kMaxFileNameBytes - utf8Length(tail)) + tail;
}

} // namespace tavrin::files
