#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tavrin::peer {

// One line of tavrin-peer's standard input.
struct PeerCommand {
    enum class Kind { Help, Quit, Forget, Send, Drag, Clip, ClipFile, Paste, Park, Choose, Withdraw, Decline, Accept };

    Kind kind = Kind::Help;
    // The words after the command (paths may be quoted); for clip, the rest of the line as it is.
    QStringList arguments;
};

struct ParsedPeerCommand {
    std::optional<PeerCommand> command;
    QString error; // when command is empty
};

ParsedPeerCommand parsePeerCommand(const QString& line);

// The commands and what they do, one a line, for the usage and the help command.
QString peerCommandsHelp();

} // namespace tavrin::peer
