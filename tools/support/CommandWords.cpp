/*
 * Walks the line once, one character at a time, carrying the current word, whether one has begun,
 * and the quote mark now open.
 */
#include "CommandWords.h"

#include <utility>

namespace tavrin::tools {

std::optional<QStringList> splitCommandWords(const QString& line) {
    QStringList words;
    QString word;
    bool inWord = false;
    // Null while no quote is open; otherwise the mark that will close it, so the other kind is
    // plain text inside.
    QChar quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'\\' && quote != u'\'') {
            if (++i == line.size()) {
                return std::nullopt;
            }
            word += line[i];
            inWord = true;
            continue;
        }
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            } else {
                word += c;
            }
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            // Set even before a character arrives, so that `a "" b` gives three words, the middle
            // one empty.
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord) {
                words.append(std::exchange(word, QString()));
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (!quote.isNull()) {
        return std::nullopt;
    }
    if (inWord) {
        words.append(word);
    }
    return words;
}

} // namespace tavrin::tools
