/*
 * Feeds names with direction controls, line breaks, a lone surrogate and ordinary text to
 * isolatedName, and compares each result with the expected text set between two isolate
 * characters.
 */
#include "platform/runtime/PrintableText.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

// U+2068 opens an isolate whose direction comes from its first strong character; U+2069 closes it.
const QString kIsolate = QStringLiteral("\u2068");
const QString kEnd = QStringLiteral("\u2069");

// A name reads as it is spelled and changes nothing around it, whatever controls it carries.
TEST(IsolatedName, TakesOutWhatReordersAndIsolatesTheRest) {
    const struct {
        const char* what;
        QString name;
        // The expected text without the outer isolates, which the loop adds. Embedding, override
        // and isolate controls vanish, each line break becomes one space (so \r and U+2029 give
        // two), and a lone surrogate becomes U+FFFD.
        QString shown;
    } cases[] = {
        {"plain", QStringLiteral("report.pdf"), QStringLiteral("report.pdf")},
        {"right-to-left override", QStringLiteral("rtl\u202eexe.txt"), QStringLiteral("rtlexe.txt")},
        {"embeddings and their end", QStringLiteral("a\u202ab\u202bc\u202cd\u202de"), QStringLiteral("abcde")},
        {"isolates that would close ours", QStringLiteral("x\u2069\u202eyz\u2066\u2067\u2068"), QStringLiteral("xyz")},
        {"Hebrew letters stay", QStringLiteral("\u05e9\u05dc\u05d5\u05dd.txt"), QStringLiteral("\u05e9\u05dc\u05d5\u05dd.txt")},
        {"marks stay", QStringLiteral("a\u200fb\u200ec"), QStringLiteral("a\u200fb\u200ec")},
        {"line breaks", QStringLiteral("two\nlines\r\u2029.txt"), QStringLiteral("two lines  .txt")},
        {"a byte that was not UTF-8", QStringLiteral("caf") + QChar(0xDCE9) + QStringLiteral(".txt"),
         QStringLiteral("caf\ufffd.txt")},
        {"an emoji", QStringLiteral("\U0001F600.png"), QStringLiteral("\U0001F600.png")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isolatedName(c.name), kIsolate + c.shown + kEnd) << c.what;
    }
}

} // namespace
} // namespace tavrin
