#include "PeerOptions.h"

namespace tavrin::peer {

QString peerUsage() {
    return QStringLiteral(
        "usage: tavrin-peer --role phone|mac --data DIR [--phone-peer] [--cube] [--name NAME]\n"
        "                   [--code-file FILE|-] [--code CODE] [--run-for SECONDS]\n"
        "Runs one link with its own data folder and prints its status and events, one per line.\n"
        "A pairing code given with --code-file (or --code) is stored in the folder's keychain first.\n"
        "The line \"forget\" on standard input forgets the pairing on both sides (the peer when it is\n"
        "reachable). The line \"send FILE...\" sends files (paths without spaces) as one batch; the mac\n"
        "role stores received files in the folder's Downloads.\n"
        "--cube pairs an unpaired link by handing the cube over: the mac role advertises itself as a cube\n"
        "target and hands each cube back; the phone role hands its cube to the one it finds.\n");
}

ParsedOptions parsePeerOptions(const QStringList& arguments) {
    PeerOptions options;
    bool roleGiven = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size()) {
                return std::nullopt;
            }
            return arguments[++i];
        };
        if (argument == QLatin1String("--phone-peer")) {
            options.phonePeer = true;
            continue;
        }
        if (argument == QLatin1String("--cube")) {
            options.cube = true;
            continue;
        }
        const auto next = value();
        if (!next) {
            return {std::nullopt, QStringLiteral("%1 needs a value").arg(argument)};
        }
        if (argument == QLatin1String("--role")) {
            if (*next == QLatin1String("phone")) {
                options.role = link::Role::Phone;
            } else if (*next == QLatin1String("mac")) {
                options.role = link::Role::Mac;
            } else {
                return {std::nullopt, QStringLiteral("--role is phone or mac")};
            }
            roleGiven = true;
        } else if (argument == QLatin1String("--data")) {
            options.dataFolder = *next;
        } else if (argument == QLatin1String("--name")) {
            options.deviceName = *next;
        } else if (argument == QLatin1String("--code-file")) {
            options.codeSource = *next;
        } else if (argument == QLatin1String("--code")) {
            options.code = *next;
        } else if (argument == QLatin1String("--run-for")) {
            bool ok = false;
            const double seconds = next->toDouble(&ok);
            if (!ok || seconds <= 0) {
                return {std::nullopt, QStringLiteral("--run-for needs a positive number of seconds")};
            }
            options.runFor = seconds;
        } else {
            return {std::nullopt, QStringLiteral("unknown option %1").arg(argument)};
        }
    }
    if (!roleGiven || options.dataFolder.isEmpty()) {
        return {std::nullopt, QStringLiteral("--role and --data are required")};
    }
    return {options, {}};
}

} // namespace tavrin::peer
