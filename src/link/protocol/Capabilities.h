#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tavrin::link {

// Application-protocol names, newest first.
namespace protocols {
inline const QString kShare = QStringLiteral("tavrin-vask-share-v1");
inline const QString kForget = QStringLiteral("tavrin-vask-forget-v1");
inline const QString kPhoto = QStringLiteral("tavrin-vask-photo-v1");
inline const QString kPull = QStringLiteral("tavrin-vask-pull-v1");
// "tavrin-vask-file-vN".
QString file(int version);
} // namespace protocols

// What the peer of one connection can do, as its negotiated protocol version says.
struct Capabilities {
    bool nativePush = false;
    bool webPushSetup = false;
    bool peerDisplayName = false;
    bool twoWayTrial = false;
    bool shareRoute = false;
    bool clipboardShortcuts = false;
    bool clipboardDrag = false;
    bool batches = false;
    bool highResolutionPreview = false;
    bool filePreview = false;
    bool macFileTransfer = false;
    bool photoTransfer = false;
    bool tavrinPull = false;

    bool operator==(const Capabilities&) const = default;
};

// The ladder of a link to the desktop peer: on a link that is not sharing-only every version implies what
// the versions below it can do. A sharing-only link never gets the two-way trial, and the ladder below it
// then starts again at version 8. No protocol at all gives no capability.
Capabilities desktopLinkCapabilities(const std::optional<QString>& protocol, bool sharingOnly);

// A link between two phones accepts only file versions 10 and 9; anything else gives nothing (the
// connection is refused).
std::optional<Capabilities> phonePeerCapabilities(const std::optional<QString>& protocol);

// The fixed set of a share session.
Capabilities shareSessionCapabilities();

} // namespace tavrin::link
