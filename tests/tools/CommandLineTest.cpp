/*
 * Checks three helpers for command line text against tables of input and expected result:
 * splitting a line into words, escaping text before it is printed, and finding a request for help.
 * Each is called directly with values, without state between cases.
 */
#include "CommandWords.h"
#include "platform/runtime/PrintableText.h"
#include "ToolArguments.h"

#include <gtest/gtest.h>

namespace tavrin::tools {
namespace {

TEST(CommandWords, SplitsAsAShellWouldWithoutExpanding) {
    // Quoted and bare pieces that touch form one word, an empty pair of quotes is still a word,
    // and a backslash inside single quotes stays as it is. An empty line gives an empty list,
    // while an open quote or a final backslash gives no list at all.
    const struct {
        QString line;
        std::optional<QStringList> words;
    } cases[] = {
        {QStringLiteral("send a b"), QStringList{QStringLiteral("send"), QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("  send   a\tb  "), QStringList{QStringLiteral("send"), QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("send \"my photo.jpg\" 'other one'"),
         QStringList{QStringLiteral("send"), QStringLiteral("my photo.jpg"), QStringLiteral("other one")}},
        {QStringLiteral("send my\\ photo.jpg"), QStringList{QStringLiteral("send"), QStringLiteral("my photo.jpg")}},
        {QStringLiteral("send \"say \\\"hi\\\"\" 'back\\slash'"),
         QStringList{QStringLiteral("send"), QStringLiteral("say \"hi\""), QStringLiteral("back\\slash")}},
        {QStringLiteral("send \"\" x"), QStringList{QStringLiteral("send"), QString(), QStringLiteral("x")}},
        {QStringLiteral("a\"b c\"d"), QStringList{QStringLiteral("ab cd")}},
        {QString(), QStringList{}},
        {QStringLiteral("send \"open"), std::nullopt},
        {QStringLiteral("send 'open"), std::nullopt},
        {QStringLiteral("send end\\"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitCommandWords(c.line), c.words) << c.line.toStdString();
    }
}

TEST(TerminalText, EscapesWhatCouldSteerATerminal) {
    // A backslash is doubled so that a typed \n can be told from an escaped newline. U+009B and
    // the direction override U+202E are escaped too, while accents, Japanese and emoji pass
    // unchanged.
    const struct {
        QString text;
        QString printed;
    } cases[] = {
        {QStringLiteral("plain text, é ü 日本"), QStringLiteral("plain text, é ü 日本")},
        {QStringLiteral("\x1b[2J\x1b]0;title\x07"), QStringLiteral("\\x1b[2J\\x1b]0;title\\x07")},
        {QStringLiteral("two\nlines\r\tx"), QStringLiteral("two\\nlines\\r\\tx")},
        {QStringLiteral("a\\nb"), QStringLiteral("a\\\\nb")},
        {QString::fromUtf8("del\x7f c1\xc2\x9b"), QStringLiteral("del\\x7f c1\\x9b")},
        {QString::fromUtf8("evil\xe2\x80\xaetxt.exe"), QStringLiteral("evil\\u202etxt.exe")},
        {QString::fromUtf8("emoji \xf0\x9f\x98\x80"), QString::fromUtf8("emoji \xf0\x9f\x98\x80")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escapeControlCharacters(c.text), c.printed) << c.text.toStdString();
    }
}

// Only whole arguments after the first count, and an empty list must be accepted too.
TEST(ToolArguments, HelpIsAskedForAnywhereButInTheProgramName) {
    EXPECT_TRUE(asksForHelp({QStringLiteral("tool"), QStringLiteral("--help")}));
    EXPECT_TRUE(asksForHelp({QStringLiteral("tool"), QStringLiteral("--data"), QStringLiteral("x"), QStringLiteral("-h")}));
    EXPECT_FALSE(asksForHelp({QStringLiteral("--help")}));
    EXPECT_FALSE(asksForHelp({QStringLiteral("tool"), QStringLiteral("--helper")}));
    EXPECT_FALSE(asksForHelp({}));
}

} // namespace
} // namespace tavrin::tools
