/*
 * Checks how a display name is accepted from raw bytes and how a device's own name is chosen.
 * decodeDisplayName turns bytes into a name or into nothing; localDeviceDisplayName tries the
 * device's name, then a model table, then the localized model. The two tests share no state.
 */
#include "link/connection/DeviceDisplayName.h"

#include <gtest/gtest.h>

namespace tavrin::link {
namespace {

TEST(DisplayName, ValidationOfNamesOnTheWire) {
    const struct {
        // Literals such as "\xEF\xBB\xBF" "Ana" are split because a hex escape would otherwise
        // swallow the A as a further digit.
        QByteArray bytes;
        bool valid;
    } cases[] = {
        {"Studio Mac", true},
        {"  spaced  ", true},
        {"\xE2\x80\x9CQuoted\xE2\x80\x9D", true},
        {"", false},
        {" \n\t ", false},
        {"tab\tinside", false},
        {"bell\x07", false},
        {"zero\xE2\x80\x8Bwidth", false}, // U+200B is a format character
        {"\xEF\xBB\xBF" "Ana", false},      // so is a byte-order mark, leading or not
        {"An\xEF\xBB\xBF" "a", false},
        {"\xC3\x28", false},              // invalid UTF-8
        {QByteArray(256, 'a'), true},
        {QByteArray(257, 'a'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeDisplayName(c.bytes).has_value(), c.valid) << c.bytes.toStdString();
    }
    EXPECT_EQ(decodeDisplayName("  spaced  "), QStringLiteral("  spaced  ")) << "names are kept as sent";
}

TEST(DisplayName, LocalNameFallsBackThroughTheModelTable) {
    // The second field stays "iPhone", so a result of that value can be told from the localized
    // one.
    const auto device = [](const char* name, const char* machine, const char* localized = "iPhone") {
        return DeviceIdentity{QString::fromUtf8(name), QStringLiteral("iPhone"), QString::fromUtf8(localized),
                              QString::fromUtf8(machine)};
    };
    EXPECT_EQ(localDeviceDisplayName(device("Ana’s phone", "iPhone16,1")), QStringLiteral("Ana’s phone"));
    // "IPHONE" counts as the generic name whatever its case, so the table answers for it.
    EXPECT_EQ(localDeviceDisplayName(device("IPHONE", "iPhone16,1")), QStringLiteral("iPhone 15 Pro"));
    EXPECT_EQ(localDeviceDisplayName(device("iPhone", "iPhone19,7")), QStringLiteral("iPhone 18 Pro Max"));
    EXPECT_EQ(localDeviceDisplayName(device("iPhone", "iPhone19,3")), QStringLiteral("iPhone 18 Pro Max"));
    EXPECT_EQ(localDeviceDisplayName(device("", "iPhone99,1", "iPhone Local")),
              QStringLiteral("iPhone Local"));
    EXPECT_EQ(localDeviceDisplayName(device("iPhone", "x86_64", "")), QStringLiteral("iPhone"));
    // A name holding a control character is passed over like a missing one.
    EXPECT_EQ(localDeviceDisplayName(device("bad\x01name", "x86_64", "")), QStringLiteral("iPhone"));
}

} // namespace
} // namespace tavrin::link
