/*
 * Writes typed values to a settings file and reads them back, through the same object or a second
 * one opened on the same path. Getters for bool and numbers answer false or zero when there is no
 * fitting value, while those for strings, data and lists return an empty optional. contains()
 * tells a stored zero from a missing value.
 */
#include "platform/settings/Defaults.h"

#include "support/TestFolder.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(Defaults, MissingValuesReadAsThePlatformDefaults) {
    test::TestFolder folder;
    Defaults defaults(folder.file(QStringLiteral("defaults.ini")));
    const auto key = QStringLiteral("never.set");
    EXPECT_FALSE(defaults.boolValue(key));
    EXPECT_EQ(defaults.integer(key), 0);
    EXPECT_EQ(defaults.doubleValue(key), 0.0);
    EXPECT_FALSE(defaults.string(key));
    EXPECT_FALSE(defaults.data(key));
    EXPECT_FALSE(defaults.stringArray(key));
    EXPECT_FALSE(defaults.contains(key));
}

TEST(Defaults, ValuesSurviveAReopenWithTheirTypes) {
    test::TestFolder folder;
    const auto path = folder.file(QStringLiteral("defaults.ini"));
    // Keys as the link uses them: with dots and a service name appended.
    const auto nameKey = QStringLiteral("pairedPeerDisplayName.tavrin-0123abcd");
    {
        // This object is destroyed at the end of the block, before the file is opened again, so
        // values held only in it cannot answer the later reads.
        Defaults defaults(path);
        defaults.set(QStringLiteral("hasSeenPairingCube"), true);
        defaults.set(QStringLiteral("TavrinShareListenerPort"), 51234);
        defaults.set(QStringLiteral("ratio"), 0.125);
        // The comma and the curly quotes must come back as part of one string, neither split into
        // a list nor changed by the file's encoding.
        defaults.set(nameKey, QStringLiteral("Desk Mac, “studio”"));
        // The length is given because the data begins with a zero byte; read as a C string it
        // would be empty.
        defaults.set(QStringLiteral("finishedTrialState"), QByteArray("\x00\x01\xff", 3));
        // A list of one must come back as a list, not as a plain string, and the empty list below
        // must stay distinct from a missing value.
        defaults.set(QStringLiteral("one"), QStringList{QStringLiteral("only")});
        defaults.set(QStringLiteral("none"), QStringList{});
        defaults.set(QStringLiteral("blank"), QString());
    }
    Defaults reopened(path);
    EXPECT_TRUE(reopened.boolValue(QStringLiteral("hasSeenPairingCube")));
    EXPECT_EQ(reopened.integer(QStringLiteral("TavrinShareListenerPort")), 51234);
    EXPECT_EQ(reopened.doubleValue(QStringLiteral("ratio")), 0.125);
    EXPECT_EQ(reopened.string(nameKey), QStringLiteral("Desk Mac, “studio”"));
    EXPECT_EQ(reopened.data(QStringLiteral("finishedTrialState")), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(reopened.stringArray(QStringLiteral("one")), QStringList{QStringLiteral("only")});
    EXPECT_EQ(reopened.stringArray(QStringLiteral("none")), QStringList{});
    // The optional has to hold a value here: a blank string was stored, and a missing one would
    // not compare equal. Qt treats null and empty strings as equal.
    EXPECT_EQ(reopened.string(QStringLiteral("blank")), QString());
}

TEST(Defaults, ReadingAnotherTypeFollowsThePlatformRules) {
    test::TestFolder folder;
    Defaults defaults(folder.file(QStringLiteral("defaults.ini")));
    defaults.set(QStringLiteral("text"), QStringLiteral("12"));
    defaults.set(QStringLiteral("count"), 3);
    defaults.set(QStringLiteral("flag"), true);
    // Text is not parsed, so "12" reads as 0 and false. Numbers and booleans do convert into each
    // other: 3 reads as true and 3.0, and true reads as 1. A number is not turned into a string
    // either.
    EXPECT_EQ(defaults.integer(QStringLiteral("text")), 0) << "strings are not numbers";
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("text")));
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("count")));
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("count")), 3.0);
    EXPECT_EQ(defaults.integer(QStringLiteral("flag")), 1);
    EXPECT_FALSE(defaults.string(QStringLiteral("count")));
}

TEST(Defaults, RemoveForgetsTheValue) {
    test::TestFolder folder;
    Defaults defaults(folder.file(QStringLiteral("defaults.ini")));
    defaults.set(QStringLiteral("appearance"), QStringLiteral("dark"));
    defaults.remove(QStringLiteral("appearance"));
    // Removing a key that was never set must do nothing.
    defaults.remove(QStringLiteral("never.there"));
    EXPECT_FALSE(defaults.contains(QStringLiteral("appearance")));
    EXPECT_FALSE(defaults.string(QStringLiteral("appearance")));
}

} // namespace
} // namespace tavrin
