/*
 * Checks how text is counted and cut by the characters a reader sees and by its UTF-8 size, so
 * that a cut falls between whole characters.
 */
#include "link/protocol/TextClusters.h"

#include <gtest/gtest.h>

namespace tavrin::link {
namespace {

// Qt 6.4 reports a grapheme boundary inside a surrogate pair after some Indic and Thai letters; a
// character is never cut there.
TEST(TextClusters, CharactersNeverSplitASurrogatePair) {
    // In the first row firstTwo is the whole text, which holds just two characters. In the last
    // row e with its combining accent is one character and the thumbs-up with its skin tone
    // another, so z makes 3.
    const struct {
        QString text;
        qsizetype characters;
        QString firstTwo;
    } cases[] = {
        {QStringLiteral("\u0A0A\U0001F600"), 2, QStringLiteral("\u0A0A\U0001F600")},
        {QStringLiteral("\u0E01\U0001F600x"), 3, QStringLiteral("\u0E01\U0001F600")},
        {QStringLiteral("\u0A0A\U0001F600\u0A0A\U0001F600"), 4, QStringLiteral("\u0A0A\U0001F600")},
        {QStringLiteral("e\u0301\U0001F44D\U0001F3FDz"), 3, QStringLiteral("e\u0301\U0001F44D\U0001F3FD")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(characterCount(c.text), c.characters) << c.text.toStdString();
        EXPECT_EQ(prefixOfCharacters(c.text, 2), c.firstTwo) << c.text.toStdString();
    }
    EXPECT_EQ(prefixOfCharacters(QStringLiteral("\u0A0A\U0001F600"), 1), QStringLiteral("\u0A0A"));
}

TEST(TextClusters, ByteLimitMeasuresThePrefixAsItIsWritten) {
    const QString text = QStringLiteral("\u0A0A\U0001F600").repeated(3); // 21 bytes
    EXPECT_EQ(prefixWithinUtf8Bytes(text, 6), QStringLiteral("\u0A0A"));
    EXPECT_EQ(prefixWithinUtf8Bytes(text, 7), QStringLiteral("\u0A0A\U0001F600"));
    EXPECT_EQ(prefixWithinUtf8Bytes(text, 21), text);
    // With 20 bytes allowed, two pairs of 3 + 4 bytes give 14 and the third letter brings 17; the
    // last emoji would reach 21, so it is left out whole.
    EXPECT_EQ(utf8Length(prefixWithinUtf8Bytes(text, 20)), 17);
}

} // namespace
} // namespace tavrin::link
