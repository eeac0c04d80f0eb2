/*
 * Runs argument lists through parseSharedItems and compares the resulting items, in order, with a
 * table, then tries lists that must be refused. The parser answers with a variant, the items on
 * success and a QString on refusal, so the alternative it holds is checked before its content.
 */
#include "share/SharedItem.h"

#include <gtest/gtest.h>

namespace tavrin::share {
namespace {

using Kind = SharedItem::Kind;

TEST(SharedItems, CommandLinesNameFilesTextsAndLinks) {
    struct Case {
        const char* why;
        QStringList arguments;
        std::vector<SharedItem> expected;
    };
    const Case cases[] = {
        {"a path", {QStringLiteral("a b.jpg")}, {{Kind::File, QStringLiteral("a b.jpg"), {}}}},
        {"web links in any case", {QStringLiteral("HTTPS://x.org"), QStringLiteral("http://y.org")},
         {{Kind::Link, QStringLiteral("HTTPS://x.org"), {}}, {Kind::Link, QStringLiteral("http://y.org"), {}}}},
        {"a local file URL", {QStringLiteral("file:///tmp/a%20b.png")}, {{Kind::File, QStringLiteral("/tmp/a b.png"), {}}}},
        {"another host's file URL stays a path",
         {QStringLiteral("file://elsewhere/a.png")},
         {{Kind::File, QStringLiteral("file://elsewhere/a.png"), {}}}},
        // Loading refuses them as links that are not http or https, rather than as missing files.
        {"a URL of another scheme is a link",
         {QStringLiteral("ftp://example.org/x"), QStringLiteral("sftp+x.1://h"), QStringLiteral("a:b"),
          QStringLiteral("1x://y"), QStringLiteral("dir/ftp://x")},
         {{Kind::Link, QStringLiteral("ftp://example.org/x"), {}},
          {Kind::Link, QStringLiteral("sftp+x.1://h"), {}},
          {Kind::File, QStringLiteral("a:b"), {}},
          {Kind::File, QStringLiteral("1x://y"), {}},
          {Kind::File, QStringLiteral("dir/ftp://x"), {}}}},
        {"text and link options",
         {QStringLiteral("--text"), QStringLiteral("--link"), QStringLiteral("--link"), QStringLiteral("ftp://z")},
         {{Kind::Text, QStringLiteral("--link"), {}}, {Kind::Link, QStringLiteral("ftp://z"), {}}}},
        {"after --, everything is a file",
         {QStringLiteral("--"), QStringLiteral("--text")},
         {{Kind::File, QStringLiteral("--text"), {}}}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        const auto parsed = parseSharedItems(c.arguments);
        // Stops here on a refusal, because std::get below would throw on the wrong alternative.
        ASSERT_TRUE(std::holds_alternative<std::vector<SharedItem>>(parsed)) << c.why;
        EXPECT_EQ(std::get<std::vector<SharedItem>>(parsed), c.expected) << c.why;
    }
    // An option that lacks its value and an unknown option each refuse the whole command line.
    for (const QStringList& wrong : {QStringList{QStringLiteral("--text")}, QStringList{QStringLiteral("--bogus")}}) {
        EXPECT_TRUE(std::holds_alternative<QString>(parseSharedItems(wrong))) << wrong.join(u' ').toStdString();
    }
}

} // namespace
} // namespace tavrin::share
