#pragma once

#include "link/protocol/LinkTypes.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tavrin::peer {

// tavrin-peer's command line.
struct PeerOptions {
    link::Role role = link::Role::Mac;
    bool phonePeer = false;
    // On a phone-peer link given a code: this phone runs the listener and the other dials it.
    bool listen = false;
    // Pair by handing the cube over (an unpaired link only).
    bool cube = false;
    // Phone role: pair with a nearby phone by handing it the cube (runs the phone-peer link).
    bool nearby = false;
    // With nearby: this phone's pairing listeners let nothing in, as behind a firewall, so the other
    // phone has to ask to be dialled back.
    bool closedListeners = false;
    QString dataFolder;
    std::optional<QString> deviceName;
    // Where the pairing code comes from: a file, or "-" for standard input. Never printed.
    std::optional<QString> codeSource;
    // Pairing code given directly (visible to other users of the machine; prefer codeSource).
    std::optional<QString> code;
    // Stop after this many seconds (for scripted runs); none runs until a signal.
    std::optional<double> runFor;
};

struct ParsedOptions {
    std::optional<PeerOptions> options;
    QString error; // when options is empty
};

ParsedOptions parsePeerOptions(const QStringList& arguments);

QString peerUsage();

} // namespace tavrin::peer
