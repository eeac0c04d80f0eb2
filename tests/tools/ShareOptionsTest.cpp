/*
 * Checks how the share tool's arguments become a data folder and an ordered list of items.
 * parseShareOptions returns a variant, ShareOptions on success or a QString with the problem, so
 * the tests ask which one it holds before they read it. How many items may be sent is judged
 * afterwards by itemCountProblem, on options that have already parsed. Texts named by file go
 * through a reader passed as the last argument, which a test replaces with a fake; readTextSource
 * is then tested by itself on real files in a temporary folder.
 */
#include "ShareOptions.h"
#include "share/SharePayload.h"
#include "support/TestFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace tavrin::sharetool {
namespace {

using Kind = share::SharedItem::Kind;

// The data folder may be named anywhere among the items, but never out of a text's or a link's value.
TEST(ShareOptions, TheDataFolderIsAnOptionOnlyWhereItIsNoValue) {
    // The program's name leads each argument list, yet no expected list of items contains it: the
    // parser has to pass over it.
    const QString tool = QStringLiteral("tavrin-vask-share");
    const QString data = QStringLiteral("--data");
    // The folder expected in the cases where the arguments name none.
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
        // The message is evaluated only when the assertion fails, and the variant then holds the
        // problem's string, so std::get<QString> does not throw.
        ASSERT_TRUE(std::holds_alternative<ShareOptions>(parsed)) << std::get<QString>(parsed).toStdString();
        const auto& options = std::get<ShareOptions>(parsed);
        EXPECT_EQ(options.dataFolder, c.folder);
        // Compares order and kind as well as values: after --link has taken "--data" as its value,
        // "/d" must follow as a file of its own.
        EXPECT_EQ(options.items, c.items);
    }
    // A --data with nothing after it, and one followed by an empty folder, are problems; neither
    // falls back to the standard folder.
    EXPECT_TRUE(std::holds_alternative<QString>(parseShareOptions({tool, QStringLiteral("a.jpg"), data}, standard)));
    EXPECT_TRUE(std::holds_alternative<QString>(
        parseShareOptions({tool, data, QString(), QStringLiteral("a.jpg")}, standard)));
}

// Fewer than one or more than twelve items cannot be shared, whatever the items are.
TEST(ShareOptions, OneToTwelveItems) {
    // Builds a command line with the given number of text items: 2 gives the tool's name, --text 0
    // --text 1.
    const auto itemsOf = [](int count) {
        QStringList arguments{QStringLiteral("tavrin-vask-share")};
        for (int i = 0; i < count; ++i) {
            arguments += {QStringLiteral("--text"), QString::number(i)};
        }
        return arguments;
    };
    // Both sides of each limit: 0 and 1 at the lower end, 12 and 13 at the upper.
    const struct {
        int count;
        bool accepted;
    } cases[] = {{0, false}, {1, true}, {12, true}, {13, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const auto parsed = parseShareOptions(itemsOf(c.count), QStringLiteral("/d"));
        // Parsing succeeds even with 0 or 13 items; only itemCountProblem refuses the number.
        ASSERT_TRUE(std::holds_alternative<ShareOptions>(parsed));
        const auto problem = itemCountProblem(std::get<ShareOptions>(parsed));
        EXPECT_EQ(!problem, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(problem, QStringLiteral("Choose between 1 and 12 items to send."));
        }
    }
}

// A text too long for a command line comes from a file, in its place among the items.
TEST(ShareOptions, ATextFileIsATextItemOfItsContent) {
    const QString tool = QStringLiteral("tavrin-vask-share");
    // Stands in for the disk: it knows one name and answers any other with no text and a problem,
    // so both outcomes can be tested without files.
    const ReadText fake = [](const QString& source) -> TextRead {
        if (source == QLatin1String("notes.txt")) {
            return {QStringLiteral("long notes"), {}};
        }
        return {std::nullopt, QStringLiteral("“%1” cannot be read: No such file or directory").arg(source)};
    };
    // The text file stands between two pictures, so a parser that gathered the texts before or
    // after the files would fail the comparison below.
    const auto parsed = parseShareOptions(
        {tool, QStringLiteral("a.jpg"), QStringLiteral("--text-file"), QStringLiteral("notes.txt"), QStringLiteral("b.jpg")},
        QStringLiteral("/d"), fake);
    ASSERT_TRUE(std::holds_alternative<ShareOptions>(parsed)) << std::get<QString>(parsed).toStdString();
    EXPECT_EQ(std::get<ShareOptions>(parsed).items,
              (std::vector<share::SharedItem>{{Kind::File, QStringLiteral("a.jpg"), {}},
                                              {Kind::Text, QStringLiteral("long notes"), {}},
                                              {Kind::File, QStringLiteral("b.jpg"), {}}}));

    const auto missing = parseShareOptions({tool, QStringLiteral("--text-file"), QStringLiteral("gone.txt")},
                                           QStringLiteral("/d"), fake);
    ASSERT_TRUE(std::holds_alternative<QString>(missing));
    // The reader's problem comes back word for word as the parser's own.
    EXPECT_EQ(std::get<QString>(missing), QStringLiteral("“gone.txt” cannot be read: No such file or directory"));
    // A --text-file without a name is refused as well.
    EXPECT_TRUE(std::holds_alternative<QString>(
        parseShareOptions({tool, QStringLiteral("--text-file")}, QStringLiteral("/d"), fake)));
}

// The limit counts bytes, not characters, and includes its last byte. "é" takes two bytes in
// UTF-8, so kMaxTextBytes - 2 letters and one "é" fill it exactly, while three more letters
// instead exceed it by one.
TEST(ShareOptions, ATextFileHoldsUpToTwoMebibytesOfUtf8) {
    test::TestFolder folder;
    // Returns the path only after the QFile has gone out of scope, which closes it and flushes its
    // bytes, so the reads below see the whole content.
    const auto written = [&folder](const char* name, const QByteArray& bytes) {
        const QString path = folder.file(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    const QByteArray full(share::kMaxTextBytes - 2, 'a');
    const QString largest = written("largest.txt", full + "é");
    const QString longer = written("longer.txt", full + "aaa");
    // A lone 0xE9 is "é" in Latin-1, but in UTF-8 it opens a sequence of three bytes that never
    // follows here.
    const QString latin = written("latin.txt", "caf\xe9");
    const QString missing = folder.file(QStringLiteral("missing.txt"));

    EXPECT_EQ(readTextSource(largest).text, QString::fromLatin1(full) + QStringLiteral("é"));
    EXPECT_EQ(readTextSource(longer).problem,
              QStringLiteral("“%1” holds more than the 2 MiB a text may have").arg(longer));
    EXPECT_EQ(readTextSource(latin).problem, QStringLiteral("“%1” is not UTF-8 text").arg(latin));
    // Only the beginning is compared, as the reason after it comes from the system.
    EXPECT_TRUE(readTextSource(missing).problem.startsWith(QStringLiteral("“%1” cannot be read: ").arg(missing)));
}

} // namespace
} // namespace tavrin::sharetool
