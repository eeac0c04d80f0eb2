/*
 * Checks the rules that decide which frames a link lets in, which lengths a frame may announce,
 * and when the older pull stream is used. The rules are asked through plain calls on values, so
 * the tests build a FrameContext or pick a message type by hand and compare the answer, with no
 * running link involved. The acceptance table starts from one connected phone and varies it row by
 * row, while the other two tests set up what they need themselves.
 */
#include "link/protocol/FrameTable.h"

#include <gtest/gtest.h>

namespace tavrin::link {
namespace {

// Fields not set here keep the defaults of FrameContext, and the table relies on them: for this
// unchanged phone it expects a header to pass, but a chunk or a saved message to be refused.
FrameContext connectedPhone() {
    FrameContext c;
    c.role = Role::Phone;
    c.connected = true;
    c.capabilities = desktopLinkCapabilities(protocols::file(11), false);
    return c;
}

TEST(FrameTable, AcceptanceOfEachTypeFollowsTheLinkState) {
    struct Case {
        const char* name;
        FileMessage type;
        FrameContext context;
        bool accepted;
    };
    const FrameContext phone = connectedPhone();
    // Copies the phone before changing it, so a row differs from the connected phone only in what
    // its lambda sets, and rows cannot affect one another. The parameter is auto because each
    // lambda has its own type.
    auto with = [&](auto change) {
        FrameContext c = phone;
        change(c);
        return c;
    };
    const Case cases[] = {
        {"snapshot always", FileMessage::Snapshot, with([](auto& c) { c.connected = false; }), true},
        {"header when connected", FileMessage::FileHeader, phone, true},
        {"header before connected", FileMessage::FileHeader, with([](auto& c) { c.connected = false; }),
         false},
        {"header with a file open", FileMessage::FileHeader, with([](auto& c) { c.incomingFileOpen = true; }),
         false},
        {"header in a share session on the phone", FileMessage::FileHeader,
         with([](auto& c) { c.shareSession = true; }), false},
        {"header on the phone without file transfer", FileMessage::FileHeader,
         with([](auto& c) { c.capabilities.macFileTransfer = false; }), false},
        {"header on the mac in a share session", FileMessage::FileHeader, with([](auto& c) {
             // The phone refuses a header in a share session, yet the mac takes one, so role and
             // session have to be judged together. The session's own capabilities replace the
             // desktop link's, which the copied phone carries.
             c.role = Role::Mac;
             c.shareSession = true;
             c.capabilities = shareSessionCapabilities();
         }),
         true},
        {"chunk with bytes remaining", FileMessage::FileChunk, with([](auto& c) {
             c.incomingFileOpen = true;
             c.incomingBytesRemain = true;
         }),
         true},
        {"chunk with no file", FileMessage::FileChunk, phone, false},
        {"saved while bytes remain to send", FileMessage::FileSaved, phone, false},
        {"saved after all bytes went", FileMessage::FileSaved,
         with([](auto& c) { c.outgoingFileAwaitsReceipt = true; }), true},
        {"save failed after all bytes went", FileMessage::FileSaveFailed,
         with([](auto& c) { c.outgoingFileAwaitsReceipt = true; }), true},
        {"preview with preview support", FileMessage::Preview, phone, true},
        {"preview without it", FileMessage::Preview,
         with([](auto& c) { c.capabilities.filePreview = false; }), false},
        {"clipboard on the desktop link", FileMessage::Clipboard, phone, true},
        {"clipboard on the phone-peer link", FileMessage::Clipboard,
         with([](auto& c) { c.phonePeer = true; }), false},
        {"clipboard in a share session", FileMessage::Clipboard, with([](auto& c) { c.shareSession = true; }),
         false},
        {"batch interrupted", FileMessage::BatchInterrupted, phone, true},
        {"batch interrupted in a share session on the phone", FileMessage::BatchInterrupted,
         with([](auto& c) { c.shareSession = true; }), false},
        {"share destination before connecting", FileMessage::ShareDestination, with([](auto& c) {
             // Three rows pin this message to a share session that is not yet connected: session
             // and unconnected passes, session and connected fails, unconnected without a session
             // fails.
             c.shareSession = true;
             c.connected = false;
         }),
         true},
        {"share destination once connected", FileMessage::ShareDestination,
         with([](auto& c) { c.shareSession = true; }), false},
        {"share destination outside a share session", FileMessage::ShareDestination,
         with([](auto& c) { c.connected = false; }), false},
        {"share port on the phone", FileMessage::SharePort, phone, true},
        {"share port on the mac", FileMessage::SharePort, with([](auto& c) { c.role = Role::Mac; }), false},
        {"trial with two-way trial", FileMessage::Trial, phone, true},
        {"trial without", FileMessage::Trial, with([](auto& c) { c.capabilities.twoWayTrial = false; }),
         false},
        {"display name", FileMessage::PeerDisplayName, phone, true},
        {"display name before connecting", FileMessage::PeerDisplayName,
         with([](auto& c) { c.connected = false; }), false},
        {"web push on v11", FileMessage::WebPushSetup, phone, true},
        {"web push on v10", FileMessage::WebPushSetup,
         with([](auto& c) { c.capabilities = desktopLinkCapabilities(protocols::file(10), false); }), false},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing row by its
    // name.
    for (const auto& c : cases) {
        EXPECT_EQ(acceptsFrame(c.type, c.context), c.accepted) << c.name;
    }
}

TEST(FrameTable, LengthFieldsAndTheirRanges) {
    // Each maximum lies well below what its field could carry: two bytes reach 65535 against 4096,
    // and three reach 16777215 against 7340032 for the clipboard. The width alone therefore does
    // not enforce the limit; the range has to be checked as well.
    const struct {
        FileMessage type;
        int width;
        std::uint32_t maximum;
    } cases[] = {{FileMessage::FileHeader, 2, 4096},   {FileMessage::Preview, 3, 196608},
                 {FileMessage::Clipboard, 3, 7340032}, {FileMessage::ShareDestination, 3, 256},
                 {FileMessage::Trial, 3, 256},         {FileMessage::PeerDisplayName, 3, 256},
                 {FileMessage::WebPushSetup, 3, 8192}};
    for (const auto& c : cases) {
        const auto rule = lengthRule(c.type);
        // An ASSERT, since the lines below dereference the rule. A missing one ends the whole
        // test, and the printed number tells which type lacked it.
        ASSERT_TRUE(rule) << static_cast<int>(c.type);
        EXPECT_EQ(rule->width, c.width);
        // Zero is refused and the maximum itself is allowed: a file header may announce 1 to 4096,
        // but not 4097.
        EXPECT_FALSE(lengthInRange(*rule, 0));
        EXPECT_TRUE(lengthInRange(*rule, 1));
        EXPECT_TRUE(lengthInRange(*rule, c.maximum));
        EXPECT_FALSE(lengthInRange(*rule, c.maximum + 1));
    }
    // For these types the lookup gives an empty result, so a caller must test for a rule before
    // reading its width.
    for (auto fixed : {FileMessage::Snapshot, FileMessage::FileChunk, FileMessage::FileSaved,
                       FileMessage::FileSaveFailed, FileMessage::BatchInterrupted, FileMessage::SharePort}) {
        EXPECT_FALSE(lengthRule(fixed)) << static_cast<int>(fixed);
    }
}

TEST(FrameTable, LegacyPullStreamWithoutPhotoTransferOutsideShareSessions) {
    FrameContext c;
    c.capabilities = desktopLinkCapabilities(protocols::kPull, false);
    EXPECT_TRUE(usesLegacyPullStream(c));
    c.capabilities = desktopLinkCapabilities(protocols::kPhoto, false);
    EXPECT_FALSE(usesLegacyPullStream(c));
    // The same context is carried through all the steps, so the photo capabilities are replaced
    // before the session flag is set; both then describe a share session.
    c.capabilities = shareSessionCapabilities();
    c.shareSession = true;
    EXPECT_FALSE(usesLegacyPullStream(c));
}

} // namespace
} // namespace tavrin::link
