/*
 * Holds the rules for which frame may arrive at a given moment and how long its body may be. The
 * answers depend on the arguments alone, so the caller must pass a context that reflects the
 * frames already handled. A type is first judged by acceptsFrame; lengthRule and lengthInRange
 * then bound the length field of types that have one.
 */
#include "link/protocol/FrameTable.h"

namespace tavrin::link {

bool usesLegacyPullStream(const FrameContext& context) {
    return !context.shareSession && !context.capabilities.photoTransfer;
}

bool acceptsFrame(FileMessage type, const FrameContext& c) {
    const auto& caps = c.capabilities;
    // The desktop role takes files on any link; the phone needs the macFileTransfer capability and
    // a link that is no share session.
    const bool phoneTakesFiles = c.role != Role::Phone || (!c.shareSession && caps.macFileTransfer);
    switch (type) {
    case FileMessage::Snapshot:
        return true;
    case FileMessage::FileHeader:
        return c.connected && !c.incomingFileOpen && phoneTakesFiles;
    case FileMessage::FileChunk:
        // Bytes must remain, so after the header of an empty file no chunk is accepted.
        return phoneTakesFiles && c.incomingFileOpen && c.incomingBytesRemain;
    case FileMessage::FileSaved:
    case FileMessage::FileSaveFailed:
        return c.outgoingFileAwaitsReceipt;
    case FileMessage::Preview:
        return caps.filePreview && c.connected;
    case FileMessage::Clipboard:
        return !c.phonePeer && !c.shareSession && caps.batches && c.connected;
    case FileMessage::BatchInterrupted:
        // Refused while a file is open, so a batch can be broken off between two files but not
        // inside one. In a share session just the desktop role accepts it.
        return caps.batches && c.connected && !c.incomingFileOpen && (!c.shareSession || c.role == Role::Mac);
    case FileMessage::ShareDestination:
        // The one type that must come before the link counts as connected.
        return c.shareSession && c.role == Role::Phone && !c.connected;
    case FileMessage::SharePort:
        return c.role == Role::Phone && caps.shareRoute && c.connected;
    case FileMessage::Trial:
        return caps.twoWayTrial && c.connected;
    case FileMessage::PeerDisplayName:
        return caps.peerDisplayName && c.connected;
    case FileMessage::WebPushSetup:
        return caps.webPushSetup && c.connected;
    }
    // Reached for a value outside the enumeration, since each named type returns above.
    return false;
}

std::optional<LengthRule> lengthRule(FileMessage type) {
    switch (type) {
    case FileMessage::FileHeader:
        // The one length of two bytes; its limit equals kMaxFileHeaderBytes. The larger limits
        // below, such as 0x30000, need three bytes.
        return LengthRule{2, 1, 4096};
    case FileMessage::Preview:
        return LengthRule{3, 1, 0x30000};
    case FileMessage::Clipboard:
        return LengthRule{3, 1, 0x700000};
    case FileMessage::ShareDestination:
    case FileMessage::Trial:
    case FileMessage::PeerDisplayName:
        return LengthRule{3, 1, 256};
    case FileMessage::WebPushSetup:
        return LengthRule{3, 1, 8192};
    default:
        return std::nullopt;
    }
}

} // namespace tavrin::link
