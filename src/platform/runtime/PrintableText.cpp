/*
 * Rewrites Unicode text for display, logging or encoding. readableName() and
 * escapeControlCharacters() walk code points, so a surrogate pair is judged as one character,
 * while wellFormedText() repairs UTF-16 units in place. isolatedName() builds on the cleaning done
 * by readableName().
 */
#include "PrintableText.h"

#include <QList>

namespace tavrin {
namespace {

// Wider than isReorderingControl(): it adds the marks U+200E, U+200F and U+061C, which are escaped
// in logs but stay in readable names.
bool isDirectionControl(uint c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F ||
           c == 0x061C;
}

// The controls that reorder strong letters: embeddings, overrides, their end, and the isolates.
bool isReorderingControl(uint c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The paragraph separators of the bidirectional algorithm.
bool isParagraphSeparator(uint c) {
    return c == u'\n' || c == u'\r' || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2029;
}

} // namespace

QString readableName(const QString& name) {
    QString readable;
    readable.reserve(name.size());
    // toUcs4 reads an unpaired surrogate as U+FFFD.
    for (const uint c : name.toUcs4()) {
        if (isReorderingControl(c)) {
            continue;
        }
        const auto single = static_cast<char32_t>(isParagraphSeparator(c) ? u' ' : c);
        readable += QString::fromUcs4(&single, 1);
    }
    return readable;
}

QString wellFormedText(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A valid pair is stepped over whole; otherwise its low half would be taken for an
        // unpaired one on the next pass. The units D83D 0041 become FFFD 0041, and the length
        // never changes.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            text[i] = QChar::ReplacementCharacter;
        }
    }
    return text;
}

QString isolatedName(const QString& name) {
    constexpr char16_t kFirstStrongIsolate = 0x2068;
    constexpr char16_t kPopDirectionalIsolate = 0x2069;
    // readableName() has already removed isolate controls and replaced paragraph separators, so
    // nothing within the name can close this isolate early.
    return QChar(kFirstStrongIsolate) + readableName(name) + QChar(kPopDirectionalIsolate);
}

QString escapeControlCharacters(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    const QList<uint> characters = text.toUcs4();
    for (const uint c : characters) {
        // A real newline becomes \n, while a typed backslash followed by n becomes \\n, so the two
        // stay distinct.
        if (c == u'\\') {
            escaped += QStringLiteral("\\\\");
        } else if (c == u'\n') {
            escaped += QStringLiteral("\\n");
        } else if (c == u'\t') {
            escaped += QStringLiteral("\\t");
        } else if (c == u'\r') {
            escaped += QStringLiteral("\\r");
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            // Padding to two digits keeps the escape's end clear: code 7 followed by "a" gives
            // \x07a.
            escaped += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
        } else if (isDirectionControl(c)) {
            escaped += QStringLiteral("\\u%1").arg(c, 4, 16, QLatin1Char('0'));
        } else {
            const auto single = static_cast<char32_t>(c);
            escaped += QString::fromUcs4(&single, 1);
        }
    }
    return escaped;
}

} // namespace tavrin
