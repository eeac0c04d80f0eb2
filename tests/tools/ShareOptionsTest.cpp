#include "ShareOptions.h"

#include <gtest/gtest.h>

namespace tavrin::sharetool {
namespace {

using Kind = share::SharedItem::Kind;

// The data folder may be named anywhere among the items, but never out of a text's or a link's value.
TEST(ShareOptions, TheDataFolderIsAnOptionOnlyWhereItIsNoValue) {
    const QString tool = QStringLiteral("tavrin-vask-share");
    const QString data = QStringLiteral("--data");
    const QString standard = QStringLiteral("/home/u/.local/share/tavrin-vask");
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
        {"a text that reads like it", {tool, QStringLiteral("--text"), data}, standard, {{Kind::Text, data, {}}}},
        {"a link value that reads like it", {tool, QStringLiteral("--link"), data, QStringLiteral("/d")}, standard,
         {{Kind::Link, data, {}}, {Kind::File, QStringLiteral("/d"), {}}}},
        {"after --", {tool, QStringLiteral("--"), data, QStringLiteral("/d")}, standard,
         {{Kind::File, data, {}}, {Kind::File, QStringLiteral("/d"), {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto parsed = parseShareOptions(c.arguments, standard);
        ASSERT_TRUE(std::holds_alternative<ShareOptions>(parsed)) << std::get<QString>(parsed).toStdString();
        const auto& options = std::get<ShareOptions>(parsed);
        EXPECT_EQ(options.dataFolder, c.folder);
        EXPECT_EQ(options.items, c.items);
    }
    EXPECT_TRUE(std::holds_alternative<QString>(parseShareOptions({tool, QStringLiteral("a.jpg"), data}, standard)));
    EXPECT_TRUE(std::holds_alternative<QString>(
        parseShareOptions({tool, data, QString(), QStringLiteral("a.jpg")}, standard)));
}

// Fewer than one or more than twelve items cannot be shared, whatever the items are.
TEST(ShareOptions, OneToTwelveItems) {
    const auto itemsOf = [](int count) {
        QStringList arguments{QStringLiteral("tavrin-vask-share")};
        for (int i = 0; i < count; ++i) {
            arguments += {QStringLiteral("--text"), QString::number(i)};
        }
        return arguments;
    };
    const struct {
        int count;
        bool accepted;
    } cases[] = {{0, false}, {1, true}, {12, true}, {13, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const auto parsed = parseShareOptions(itemsOf(c.count), QStringLiteral("/d"));
        ASSERT_TRUE(std::holds_alternative<ShareOptions>(parsed));
        const auto problem = itemCountProblem(std::get<ShareOptions>(parsed));
        EXPECT_EQ(!problem, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(problem, QStringLiteral("Choose between 1 and 12 items to send."));
        }
    }
}

} // namespace
} // namespace tavrin::sharetool
