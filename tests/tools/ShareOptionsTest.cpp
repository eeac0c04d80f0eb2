#include "ShareOptions.h"

#include <gtest/gtest.h>

namespace tavrin::sharetool {
namespace {

using Kind = share::SharedItem::Kind;

// The data folder may be named anywhere among the items, but never out of a text's or a link's value.
TEST(ShareOptions, TheDataFolderIsAnOptionOnlyWhereItIsNoValue) {
    const QString tool = QStringLiteral("tavrin-vask-share");
    const QString data = QStringLiteral("--data");
    const struct {
        const char* why;
        QStringList arguments;
        QString folder;
        std::vector<share::SharedItem> items;
    } cases[] = {
        {"before the items", {tool, data, QStringLiteral("/d"), QStringLiteral("a.jpg")}, QStringLiteral("/d"),
         {{Kind::File, QStringLiteral("a.jpg"), {}}}},
        {"after them", {tool, QStringLiteral("a.jpg"), data, QStringLiteral("/d")}, QStringLiteral("/d"),
         {{Kind::File, QStringLiteral("a.jpg"), {}}}},
        {"a text that reads like it", {tool, QStringLiteral("--text"), data}, QString(), {{Kind::Text, data, {}}}},
        {"a link value that reads like it", {tool, QStringLiteral("--link"), data, QStringLiteral("/d")}, QString(),
         {{Kind::Link, data, {}}, {Kind::File, QStringLiteral("/d"), {}}}},
        {"after --", {tool, QStringLiteral("--"), data, QStringLiteral("/d")}, QString(),
         {{Kind::File, data, {}}, {Kind::File, QStringLiteral("/d"), {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto parsed = parseShareOptions(c.arguments);
        ASSERT_TRUE(std::holds_alternative<ShareOptions>(parsed)) << std::get<QString>(parsed).toStdString();
        const auto& options = std::get<ShareOptions>(parsed);
        EXPECT_EQ(options.dataFolder, c.folder);
        EXPECT_EQ(options.items, c.items);
    }
    EXPECT_TRUE(std::holds_alternative<QString>(parseShareOptions({tool, QStringLiteral("a.jpg"), data})));
}

} // namespace
} // namespace tavrin::sharetool
