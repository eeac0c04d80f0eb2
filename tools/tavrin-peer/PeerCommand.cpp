/*
 * Parses a typed line into a command with its arguments and builds the help text, both from one
 * table. parsePeerCommand() finds the row by the first word, gathers the arguments in the way that
 * command needs, then checks their number against the row's limits. A failure carries an error
 * text and no command.
 */
#include "PeerCommand.h"

#include "CommandWords.h"

namespace tavrin::peer {
namespace {

// The limits count the arguments after the name. A maximum of 0 also selects the "takes nothing
// after it" message instead of the usage.
struct CommandRow {
    const char* name;
    PeerCommand::Kind kind;
    int minimum;
    int maximum; // -1: no limit
    const char* arguments;
    const char* summary;
};

// The one list of commands: parsing and help both read it.
constexpr CommandRow kCommands[] = {
    {"send", PeerCommand::Kind::Send, 1, -1, "FILE...",
     "send files as one batch (quote paths that hold spaces)"},
    {"drag", PeerCommand::Kind::Drag, 1, 1, "IMAGE", "stream a synthetic drag of a card with that picture"},
    {"clip", PeerCommand::Kind::Clip, 1, 1, "TEXT", "put the rest of the line on the clipboard as text"},
    {"clip-file", PeerCommand::Kind::ClipFile, 1, 1, "FILE",
     "put a file on the clipboard (text, RTF, HTML, PNG, JPEG, TIFF, HEIC, GIF, PDF)"},
    {"paste", PeerCommand::Kind::Paste, 0, 0, "", "phone role: copy the desktop's offered clipboard"},
    {"park", PeerCommand::Kind::Park, 0, 0, "", "with --nearby: release the cube toward a nearby phone"},
    {"choose", PeerCommand::Kind::Choose, 1, 1, "N", "with --nearby: offer the parked cube to phone N of the chooser"},
    {"withdraw", PeerCommand::Kind::Withdraw, 0, 0, "", "with --nearby: take the parked cube back"},
    {"decline", PeerCommand::Kind::Decline, 0, 0, "", "with --nearby: send the offered cube back"},
    {"accept", PeerCommand::Kind::Accept, 0, 0, "", "with --nearby: pull the offered cube all the way in and pair"},
    {"forget", PeerCommand::Kind::Forget, 0, 0, "", "forget the pairing here and, once reachable, on the peer"},
    {"help", PeerCommand::Kind::Help, 0, 0, "", "list these commands"},
    {"quit", PeerCommand::Kind::Quit, 0, 0, "", "stop, as Ctrl-C does"},
};

// The match is exact, including case, so "Send" is not found; neither is the empty name of a blank
// line.
const CommandRow* findCommand(const QString& name) {
    for (const CommandRow& row : kCommands) {
        if (name == QLatin1String(row.name)) {
            return &row;
        }
    }
    return nullptr;
}

ParsedPeerCommand failure(QString error) {
    return {std::nullopt, std::move(error)};
}

} // namespace

ParsedPeerCommand parsePeerCommand(const QString& line) {
    const QString trimmed = line.trimmed();
    const QString name = trimmed.section(u' ', 0, 0);
    const CommandRow* row = findCommand(name);
    if (row == nullptr) {
        return failure(QStringLiteral("unknown command %1 (help lists them)").arg(name));
    }
    QStringList arguments;
    if (row->kind == PeerCommand::Kind::Clip) {
        // The text is taken as typed, quotes and all.
        const QString text = trimmed.mid(name.size() + 1);
        // Past the name and one space, clip say "hi" gives say "hi" as a single argument. A bare
        // clip leaves no text and adds no argument, so the count check below answers with the
        // usage.
        if (!text.isEmpty()) {
            arguments.append(text);
        }
    } else {
        const auto words = tools::splitCommandWords(trimmed);
        if (!words) {
            return failure(QStringLiteral("a quote is not closed"));
        }
        // The first word is the command itself.
        arguments = words->mid(1);
    }
    const auto count = arguments.size();
    // "drag" alone has 0 arguments where 1 is needed and gets "usage: drag IMAGE"; "quit now" has
    // 1 where 0 is the maximum. For send, the maximum of -1 skips the upper test.
    if (count < row->minimum || (row->maximum >= 0 && count > row->maximum)) {
        return failure(row->maximum == 0 ? QStringLiteral("%1 takes nothing after it").arg(name)
                                         : QStringLiteral("usage: %1 %2").arg(name, QLatin1String(row->arguments)));
    }
    return {PeerCommand{row->kind, arguments}, {}};
}

QString peerCommandsHelp() {
    QString text;
    for (const CommandRow& row : kCommands) {
        // Commands without arguments end in a space here, which is trimmed before padding to 15
        // columns. The longest, "clip-file FILE", takes 14; a longer one would not be cut but
        // would push its summary to the right.
        const QString call = QStringLiteral("%1 %2").arg(QLatin1String(row.name), QLatin1String(row.arguments));
        text += QStringLiteral("  %1  %2\n").arg(call.trimmed().leftJustified(15), QLatin1String(row.summary));
    }
    return text;
}

} // namespace tavrin::peer
