/*
 * Holds the usage text and turns the argument list into options or a single error. Parsing goes
 * once from left to right, recording what each option says, and stops at the first error.
 * Combinations are checked after the loop, so the order in which options are typed does not matter
 * to them. On failure the result holds no options, just the message.
 */
#include "PeerOptions.h"

#include "PeerCommand.h"

namespace tavrin::peer {

// The option descriptions are written by hand and have to be kept in step with parsePeerOptions().
// The command list at the end comes from the command table, so a new command appears without a
// change here.
QString peerUsage() {
    return QStringLiteral(
               "usage: tavrin-peer --role phone|mac|desktop --data DIR [--phone-peer [--listen]] [--cube]\n"
               "                   [--nearby [--closed-listeners]]\n"
               "                   [--name NAME] [--code-file FILE|-] [--code CODE] [--run-for SECONDS]\n"
               "Runs one link with its own data folder and prints its status and events, one per line.\n"
               "  --role ROLE       phone (listens; keeps what it receives in the photo and file libraries)\n"
               "                    or mac, also called desktop (the desktop side: dials, keeps received\n"
               "                    files in Downloads)\n"
               "  --data DIR        the data folder: keychain, settings, libraries, Downloads\n"
               "  --name NAME       the device name the peer shows\n"
               "  --code-file FILE  store the pairing code on the first line of FILE (\"-\": standard input)\n"
               "                    in the folder's keychain first; FILE must be readable only by you\n"
               "  --code CODE       the same with the code itself; other users of the machine can see it\n"
               "                    in the process list, so prefer --code-file\n"
               "  --phone-peer      run the link between two phones\n"
               "  --listen          with --phone-peer and a code: this phone listens, the other dials;\n"
               "                    give it on exactly one of the two phones\n"
               "  --cube            pair an unpaired link by handing the cube over: the mac role advertises\n"
               "                    itself as a cube target and hands each cube back; the phone role hands\n"
               "                    its cube to the one it finds\n"
               "  --nearby          phone role: run the link between two phones and pair it with a nearby\n"
               "                    phone by handing the cube over; lists nearby phones and the offers\n"
               "                    aimed at this phone (see park, choose, withdraw, decline and accept)\n"
               "  --closed-listeners with --nearby: this phone's pairing listeners refuse every connection,\n"
               "                    as behind a firewall, so the other phone asks to be dialled back\n"
               "  --run-for SECONDS stop after that long\n"
               "Commands on standard input, one a line (reading stops at the end of the input, the link\n"
               "keeps running until quit, Ctrl-C or SIGTERM):\n") +
           peerCommandsHelp();
}

ParsedOptions parsePeerOptions(const QStringList& arguments) {
    PeerOptions options;
    // The role has a default in PeerOptions, so its value cannot tell whether --role was given;
    // this flag does.
    bool roleGiven = false;
    // Starts at 1 because the first argument is the program's own name. An option given twice
    // keeps its last value.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Takes the following argument and moves i onto it, so the loop does not read the value as
        // an option. Whatever follows is taken: "--name --cube" sets the name to "--cube". At the
        // end of the list i stays put and nothing is returned.
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size()) {
                return std::nullopt;
            }
            return arguments[++i];
        };
        // Options without a value are handled first and skip the rest of the loop, so they do not
        // use up the argument after them.
        if (argument == QLatin1String("--phone-peer")) {
            options.phonePeer = true;
            continue;
        }
        if (argument == QLatin1String("--listen")) {
            options.listen = true;
            continue;
        }
        if (argument == QLatin1String("--cube")) {
            options.cube = true;
            continue;
        }
        if (argument == QLatin1String("--closed-listeners")) {
            options.closedListeners = true;
            continue;
        }
        if (argument == QLatin1String("--nearby")) {
            options.nearby = true;
            // Nearby pairing runs on the phone-peer link, so --phone-peer need not be given as
            // well.
            options.phonePeer = true;
            continue;
        }
        // Checked before a value is taken, so a misspelt option at the end of the line is reported
        // as unknown and not as lacking a value. A new option with a value has to be added both to
        // this list and to the chain below.
        static const QStringList kValueOptions{QStringLiteral("--role"), QStringLiteral("--data"),
                                               QStringLiteral("--name"), QStringLiteral("--code-file"),
                                               QStringLiteral("--code"), QStringLiteral("--run-for")};
        if (!kValueOptions.contains(argument)) {
            return {std::nullopt, QStringLiteral("unknown option %1").arg(argument)};
        }
        const auto next = value();
        if (!next) {
            return {std::nullopt, QStringLiteral("%1 needs a value").arg(argument)};
        }
        // Still the option's name although i has moved on, since argument refers to the list
        // element and not to the position.
        if (argument == QLatin1String("--role")) {
            if (*next == QLatin1String("phone")) {
                options.role = link::Role::Phone;
            } else if (*next == QLatin1String("mac") || *next == QLatin1String("desktop")) {
                // Two spellings of one role; nothing later can tell which was typed.
                options.role = link::Role::Mac;
            } else {
                return {std::nullopt, QStringLiteral("--role is phone, or mac (also called desktop)")};
            }
            roleGiven = true;
        } else if (argument == QLatin1String("--data")) {
            options.dataFolder = *next;
        } else if (argument == QLatin1String("--name")) {
            options.deviceName = *next;
        } else if (argument == QLatin1String("--code-file")) {
            // Just the place is recorded; no file or standard input is read while parsing.
            options.codeSource = *next;
        } else if (argument == QLatin1String("--code")) {
            options.code = *next;
        } else if (argument == QLatin1String("--run-for")) {
            bool ok = false;
            const double seconds = next->toDouble(&ok);
            // "2.5" is taken; "0", "-3" and "abc" are refused.
            if (!ok || seconds <= 0) {
                return {std::nullopt, QStringLiteral("--run-for needs a positive number of seconds")};
            }
            options.runFor = seconds;
        }
    }
    // An empty value for --data counts as none given.
    if (!roleGiven || options.dataFolder.isEmpty()) {
        return {std::nullopt, QStringLiteral("--role and --data are required")};
    }
    // Either way of giving a code will do. Since --nearby has set phonePeer, "--nearby --listen"
    // with a code passes this check too.
    if (options.listen && !(options.phonePeer && (options.code || options.codeSource))) {
        return {std::nullopt, QStringLiteral("--listen goes with --phone-peer and a pairing code")};
    }
    if (options.closedListeners && !options.nearby) {
        return {std::nullopt, QStringLiteral("--closed-listeners goes with --nearby")};
    }
    // --nearby and --cube are two ways of pairing by cube, so one run takes one of them. The
    // default role is not the phone, which is why the role is tested here after all options are
    // read.
    if (options.nearby && (options.role != link::Role::Phone || options.cube)) {
        return {std::nullopt, QStringLiteral("--nearby goes with --role phone and without --cube")};
    }
    return {options, {}};
}

} // namespace tavrin::peer
