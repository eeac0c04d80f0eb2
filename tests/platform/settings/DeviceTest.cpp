/*
 * Checks that Device::current takes the device's name from the stored setting and from the host
 * name when none is stored, using a defaults file in a test folder, so that no real setting is
 * read or changed.
 */
#include "platform/settings/Device.h"

#include "platform/settings/Defaults.h"
#include "support/TestFolder.h"

#include <QSysInfo>
#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(Device, NameComesFromTheSettingOrTheHostName) {
    test::TestFolder folder;
    Defaults defaults(folder.file(QStringLiteral("defaults.ini")));
    EXPECT_EQ(Device::current(&defaults).name, QSysInfo::machineHostName());
    // The outer spaces must be gone from the name read back below, while the one inside stays.
    defaults.set(Device::nameDefaultsKey(), QStringLiteral("  Kitchen phone "));
    const auto identity = Device::current(&defaults);
    EXPECT_EQ(identity.name, QStringLiteral("Kitchen phone"));
    EXPECT_EQ(identity.model, QStringLiteral("iPhone"));
    EXPECT_EQ(identity.localizedModel, QStringLiteral("iPhone"));
    EXPECT_FALSE(identity.machine.isEmpty());
}

} // namespace
} // namespace tavrin
