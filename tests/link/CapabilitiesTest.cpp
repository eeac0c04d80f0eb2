/*
 * Pins which features each protocol version unlocks for the desktop link, for phone peers and for
 * share sessions. Each result is flattened by bits() into thirteen digits, so a changed flag shows
 * up as one changed digit.
 */
#include "link/protocol/Capabilities.h"

#include <gtest/gtest.h>
#include <string>

namespace tavrin::link {
namespace {

// Flags in ladder order, as a string of 0 and 1, for readable tables.
std::string bits(const Capabilities& c) {
    std::string s;
    // The leftmost digit is nativePush and the rightmost tavrinPull; the expected strings below
    // depend on this order.
    for (bool flag : {c.nativePush, c.webPushSetup, c.peerDisplayName, c.twoWayTrial, c.shareRoute,
                      c.clipboardShortcuts, c.clipboardDrag, c.batches, c.highResolutionPreview,
                      c.filePreview, c.macFileTransfer, c.photoTransfer, c.tavrinPull}) {
        s += flag ? '1' : '0';
    }
    return s;
}

TEST(Capabilities, LadderOfTheDesktopLink) {
    // Each step down the ladder clears one more digit from the left. Version 13 is unknown and
    // gets nothing; it is not treated like the newest known version.
    const struct {
        std::optional<QString> protocol;
        const char* flags;
    } cases[] = {
        {protocols::file(12), "1111111111111"},
        {protocols::file(11), "0111111111111"},
        {protocols::file(10), "0011111111111"},
        {protocols::file(9), "0001111111111"},
        {protocols::file(8), "0000111111111"},
        {protocols::file(7), "0000011111111"},
        {protocols::file(6), "0000001111111"},
        {protocols::file(5), "0000000111111"},
        {protocols::file(4), "0000000011111"},
        {protocols::file(3), "0000000001111"},
        {protocols::file(2), "0000000000111"},
        {protocols::kPhoto, "0000000000011"},
        {protocols::kPull, "0000000000001"},
        {std::nullopt, "0000000000000"},
        {QStringLiteral("tavrin-vask-file-v13"), "0000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bits(desktopLinkCapabilities(c.protocol, false)), c.flags)
            << c.protocol.value_or(QString()).toStdString();
    }
}

TEST(Capabilities, SharingOnlyLinksNeverGetTheTrial) {
    // Only peerDisplayName is left of version 10's flags, while version 8 keeps the same set as on
    // an ordinary link.
    EXPECT_EQ(bits(desktopLinkCapabilities(protocols::file(10), true)), "0010000000000");
    EXPECT_EQ(bits(desktopLinkCapabilities(protocols::file(8), true)), "0000111111111");
}

TEST(Capabilities, PhonePeersAcceptOnlyVersionsTenAndNine) {
    // Version 10 adds just peerDisplayName to version 9's set. The share route and both clipboard
    // flags stay off for phones.
    EXPECT_EQ(bits(*phonePeerCapabilities(protocols::file(10))), "0010000111111");
    EXPECT_EQ(bits(*phonePeerCapabilities(protocols::file(9))), "0000000111111");
    // 11 and 8 are the direct neighbours of the accepted range.
    for (const auto& refused : {std::optional(protocols::file(11)), std::optional(protocols::file(8)),
                                std::optional(protocols::kPull), std::optional<QString>()}) {
        EXPECT_FALSE(phonePeerCapabilities(refused)) << refused.value_or(QString()).toStdString();
    }
}

TEST(Capabilities, ShareSessionsHaveAFixedSet) {
    // The three flags are batches, highResolutionPreview and filePreview.
    EXPECT_EQ(bits(shareSessionCapabilities()), "0000000111000");
}

} // namespace
} // namespace tavrin::link
