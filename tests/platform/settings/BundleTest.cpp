/*
 * Loads a Bundle from a JSON file and compares it with the compiled defaults. An absent or
 * malformed file leaves the compiled values in force, while a readable one can replace a value or
 * remove it with null.
 */
#include "platform/settings/Bundle.h"

#include "support/TestFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace tavrin {
namespace {

// The file is closed when the local QFile goes out of scope, so the contents are written out
// before a test loads them.
void writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

TEST(Bundle, MissingFileKeepsTheCompiledValues) {
    test::TestFolder folder;
    const auto bundle = Bundle::load(folder.file(QStringLiteral("absent.json")));
    const auto defaults = Bundle::compiledDefaults();
    EXPECT_EQ(bundle.identifier(), defaults.identifier());
    EXPECT_TRUE(
        bundle.infoString(QStringLiteral("TavrinShareAccessGroup"))->endsWith(QStringLiteral(".transfer")));
    EXPECT_TRUE(bundle.infoString(QStringLiteral("TavrinAppEntitlements")));
}

TEST(Bundle, FileOverridesAndRemovesValues) {
    test::TestFolder folder;
    const auto path = folder.file(QStringLiteral("bundle.json"));
    // Shows the three outcomes: null removes the compiled identifier and entitlements, a string
    // replaces the access group, and a number is stored under a new key.
    writeFile(path, R"({"identifier": null, "info": {"TavrinShareAccessGroup": "group.x.transfer",
                        "TavrinAppEntitlements": null, "Number": 5}})");
    const auto bundle = Bundle::load(path);
    EXPECT_FALSE(bundle.identifier());
    // With the identifier removed, identifier() is empty but this accessor still supplies a usable
    // name.
    EXPECT_EQ(bundle.identifierOrFallback(), QStringLiteral("local.tavrin-vask.test"));
    EXPECT_EQ(bundle.infoString(QStringLiteral("TavrinShareAccessGroup")),
              QStringLiteral("group.x.transfer"));
    EXPECT_FALSE(bundle.infoValue(QStringLiteral("TavrinAppEntitlements")).isValid());
    EXPECT_FALSE(bundle.infoString(QStringLiteral("Number"))) << "a number is not a string value";
}

TEST(Bundle, MalformedFileIsIgnored) {
    test::TestFolder folder;
    const auto path = folder.file(QStringLiteral("bundle.json"));
    // The array is never closed, so parsing fails and the compiled identifier must remain.
    writeFile(path, "[1, 2");
    EXPECT_EQ(Bundle::load(path).identifier(), Bundle::compiledDefaults().identifier());
}

} // namespace
} // namespace tavrin
