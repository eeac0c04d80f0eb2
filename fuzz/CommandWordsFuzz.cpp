#include "CommandWords.h"
#include "support/FuzzCheck.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

using namespace tavrin;

namespace {

// The word in single quotes, each quote in it written as '\'' (close, escaped quote, open again).
QString quoted(const QString& word) {
    QString text = word;
    text.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + text + u'\'';
}

} // namespace

// A command line, as UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString line =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto words = tools::splitCommandWords(line);
    if (!words) {
        return 0;
    }
    // Each word quoted again and joined by blanks splits into the same words.
    QStringList quotedWords;
    for (const QString& word : *words) {
        quotedWords.append(quoted(word));
    }
    const auto again = tools::splitCommandWords(quotedWords.join(u' '));
    TAVRIN_FUZZ_CHECK(again && *again == *words);
    return 0;
}
