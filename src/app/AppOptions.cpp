/*
 * Turns the program's argument list into an AppOptions, or into an error text with no options. The
 * list comes from commandLineArguments, and asksForHelp has to be asked before parseAppOptions,
 * which knows neither --help nor -h and refuses both. Parsing stops at the first bad argument. The
 * same options later tell, through optionsNotHandedOver, which of them a running application will
 * not receive.
 */
#include "AppOptions.h"

#include "HandedUrl.h"
#include "link/protocol/TextClusters.h"
#include "platform/runtime/PrintableText.h"

namespace tavrin::app {
namespace {

// An argument as an error line shows it: printable, and cut when long, since a URL may be 8 KiB.
QString shownArgument(const QString& argument) {
    constexpr qsizetype kShownCharacters = 80;
    // Cut before escaping, so the limit counts the argument's own characters and no escape
    // sequence is split. The length is added only when something was cut, and it is that of the
    // whole argument.
    const QString cut = link::excerpt(argument, kShownCharacters);
    const QString shown = escapeControlCharacters(cut);
    return cut == argument ? shown : QStringLiteral("%1 (%2 characters)").arg(shown).arg(argument.size());
}

} // namespace

QString appUsage() {
    return QStringLiteral(
        "usage: tavrin-vask [--data DIR] [--name NAME] [--code-file FILE|-]\n"
        "                   [--pixel-transfer-demo [SECONDS]] [tavrin-vask://...]\n"
        "Runs the phone application: the phone role of the link, with its data under DIR\n"
        "(default $XDG_DATA_HOME/tavrin-vask). A pairing code in FILE (32 or 24 lower-case hex\n"
        "characters) is stored first. One application runs per data folder: a later start hands its\n"
        "URL to the running one and exits. --pixel-transfer-demo opens with the pixel-transfer\n"
        "demonstration and plays its gesture, simulating a transfer of SECONDS (0.5 to 24; else 4.8).\n");
}

ParsedAppOptions parseAppOptions(const QStringList& arguments, const QString& standardDataFolder) {
    AppOptions options;
    options.dataFolder = standardDataFolder;
    // Index 0 is the program's name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!argument.startsWith(QLatin1String("--"))) {
            const auto url = handedUrl(argument);
            // A second URL is refused even when it is valid, since a start opens at most one.
            if (!url || options.url) {
                return {std::nullopt, QStringLiteral("%1 is not one tavrin-vask:// URL of at most %2 bytes")
                                          .arg(shownArgument(argument))
                                          .arg(kMaximumHandedUrlLength)};
            }
            options.url = url;
            continue;
        }
        if (argument == QLatin1String("--pixel-transfer-demo")) {
            options.pixelTransferDemo = true;
            // The duration is optional, so the next argument is taken only if it can be nothing
            // else. With "--pixel-transfer-demo 2" the 2 is consumed here; a following option or
            // accepted URL is left for the next turn of the loop. The text is kept unchecked.
            if (i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1String("--")) &&
                !handedUrl(arguments[i + 1])) {
                options.pixelTransferDemoArgument = arguments[++i];
            }
            continue;
        }
        const bool takesValue = argument == QLatin1String("--data") || argument == QLatin1String("--name") ||
                                argument == QLatin1String("--code-file");
        if (!takesValue) {
            return {std::nullopt, QStringLiteral("unknown option %1").arg(shownArgument(argument))};
        }
        if (i + 1 >= arguments.size()) {
            return {std::nullopt, QStringLiteral("%1 needs a value").arg(shownArgument(argument))};
        }
        // Taken as it stands, whatever it begins with, so "-" reaches codeSource. When an option
        // is repeated, the last value wins.
        const QString& value = arguments[++i];
        if (argument == QLatin1String("--data")) {
            options.dataFolder = value;
        } else if (argument == QLatin1String("--name")) {
            options.deviceName = value;
        } else {
            options.codeSource = value;
        }
    }
    // Reached by an empty --data value, and also when no --data was given and the standard folder
    // is empty.
    if (options.dataFolder.isEmpty()) {
        return {std::nullopt, QStringLiteral("--data needs a folder")};
    }
    return {options, {}};
}

bool asksForHelp(const QStringList& arguments) {
    return arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"));
}

// The data folder is left out because both applications already share it. Only option names are
// listed, so the code's source is not repeated.
QStringList optionsNotHandedOver(const AppOptions& options) {
    QStringList kept;
    if (options.deviceName) {
        kept.append(QStringLiteral("--name"));
    }
    if (options.codeSource) {
        kept.append(QStringLiteral("--code-file"));
    }
    if (options.pixelTransferDemo) {
        kept.append(QStringLiteral("--pixel-transfer-demo"));
    }
    return kept;
}

QStringList commandLineArguments(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

} // namespace tavrin::app
