/*
 * Turns a protocol name into the features that may be used with it. A desktop link takes any name,
 * a phone peer only two file versions, and a share session has a fixed set and reads no name.
 * Names are compared whole, so a file version that is not listed matches nothing.
 */
#include "link/protocol/Capabilities.h"

namespace tavrin::link {

QString protocols::file(int version) {
    return QStringLiteral("tavrin-vask-file-v%1").arg(version);
}

Capabilities desktopLinkCapabilities(const std::optional<QString>& protocol, bool sharingOnly) {
    const QString name = protocol.value_or(QString());
    const auto is = [&](int version) { return name == protocols::file(version); };

    Capabilities c;
    // The order matters, because each later flag reads the one assigned above it. Version 5, for
    // example, first matches at batches, which then turns on the flags after it, while those
    // before it stay false.
    c.nativePush = is(12);
    c.webPushSetup = c.nativePush || is(11);
    c.peerDisplayName = c.webPushSetup || is(10);
    c.twoWayTrial = (c.peerDisplayName || is(9)) && !sharingOnly;
    c.shareRoute = c.twoWayTrial || is(8);
    c.clipboardShortcuts = c.shareRoute || is(7);
    c.clipboardDrag = c.clipboardShortcuts || is(6);
    c.batches = c.clipboardDrag || is(5);
    c.highResolutionPreview = c.batches || is(4);
    c.filePreview = c.highResolutionPreview || is(3);
    c.macFileTransfer = c.filePreview || is(2);
    c.photoTransfer = c.macFileTransfer || name == protocols::kPhoto;
    c.tavrinPull = c.photoTransfer || name == protocols::kPull;
    return c;
}

std::optional<Capabilities> phonePeerCapabilities(const std::optional<QString>& protocol) {
    // A missing protocol differs from both names, so it gives none as well.
    if (protocol != protocols::file(10) && protocol != protocols::file(9)) {
        return std::nullopt;
    }
    Capabilities c;
    c.peerDisplayName = protocol == protocols::file(10);
    c.batches = true;
    c.highResolutionPreview = true;
    c.filePreview = true;
    c.macFileTransfer = true;
    c.photoTransfer = true;
    c.tavrinPull = true;
    return c;
}

Capabilities shareSessionCapabilities() {
    Capabilities c;
    c.batches = true;
    c.filePreview = true;
    c.highResolutionPreview = true;
    return c;
}

} // namespace tavrin::link
