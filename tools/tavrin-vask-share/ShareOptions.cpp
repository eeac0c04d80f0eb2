/*
 * Turns the share tool's command line into its options and the items to send. The parser handles
 * the tool's own options, rewrites a text file into a plain text item, and leaves the other
 * arguments in their order for parseSharedItems to read. Whatever goes wrong comes back as a
 * sentence for the user. The number of items is checked apart from this, by itemCountProblem() on
 * the parsed options.
 */
#include "ShareOptions.h"

#include "share/ShareError.h"
#include "share/SharePayload.h"

#include <QFile>
#include <QStringDecoder>
#include <cstdio>

namespace tavrin::sharetool {

QString shareUsage() {
    return QStringLiteral(
        "usage: tavrin-vask-share [--data DIR] [--headless] ITEM...\n"
        "Sends 1 to 12 items to the paired desktop as one batch, over the pairing the application\n"
        "stored in DIR (by default its own, $XDG_DATA_HOME/tavrin-vask). An ITEM is a file (a path\n"
        "or a file:// URL), an http or https link, --text TEXT, --text-file FILE (a text of up to\n"
        "2 MiB from FILE, or from standard input for -) or --link URL; -- ends the options.\n"
        "On a display the share shows its sheet, where Retry and Close are; with --headless, or\n"
        "without a display, it runs in the terminal and ends when it cannot go on.\n"
        "Exit status: 0 once the desktop confirmed every item, 1 when the share failed or was\n"
        "closed, 130 when interrupted, 2 for a wrong use.\n");
}

TextRead readTextSource(const QString& source) {
    const bool standardInput = source == QLatin1String("-");
    const QString shown = standardInput ? QStringLiteral("standard input") : QStringLiteral("“%1”").arg(source);
    QFile file(source);
    // A lone dash always means standard input; a file of that name can be reached as ./- instead.
    const bool opened = standardInput ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly);
    if (!opened) {
        return {std::nullopt, QStringLiteral("%1 cannot be read: %2").arg(shown, file.errorString())};
    }
    // One byte more than the limit is asked for: getting it proves the text too long, while a text
    // of exactly the limit still passes.
    const QByteArray bytes = file.read(share::kMaxTextBytes + 1);
    // An empty result can mean an empty file or a failed read; only the error state tells them
    // apart.
    if (file.error() != QFileDevice::NoError) {
        return {std::nullopt, QStringLiteral("%1 cannot be read: %2").arg(shown, file.errorString())};
    }
    if (bytes.size() > share::kMaxTextBytes) {
        return {std::nullopt, QStringLiteral("%1 holds more than the 2 MiB a text may have").arg(shown)};
    }
    // Stateless makes a character cut off at the end of the bytes an error, rather than a
    // remainder kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // The decoding happens as the result becomes a QString, so hasError() has to be asked after
    // this line.
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        return {std::nullopt, QStringLiteral("%1 is not UTF-8 text").arg(shown)};
    }
    return {std::move(text), {}};
}

// For example, the arguments "--headless --text-file a.txt b.png" set headless and leave "--text",
// the content of a.txt and "b.png" for the item parser.
std::variant<ShareOptions, QString> parseShareOptions(const QStringList& arguments, const QString& standardDataFolder,
                                                      const ReadText& readText) {
    ShareOptions options;
    options.dataFolder = standardDataFolder;
    QStringList itemArguments;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--")) {
            // The "--" goes along with the rest, so the item parser also sees where the options
            // end, and a later --headless is not read as an option here.
            itemArguments += arguments.mid(i);
            break;
        }
        if (arguments[i] == QLatin1String("--data")) {
            if (i + 1 >= arguments.size()) {
                return QStringLiteral("--data needs a folder");
            }
            // The next argument is the folder even if it looks like an option. When --data is
            // repeated, the last one counts.
            options.dataFolder = arguments[++i];
            if (options.dataFolder.isEmpty()) {
                return QStringLiteral("--data needs a folder");
            }
        } else if (arguments[i] == QLatin1String("--headless")) {
            options.headless = true;
        } else if (arguments[i] == QLatin1String("--text-file")) {
            if (i + 1 >= arguments.size()) {
                return QStringLiteral("--text-file needs a file, or - for standard input");
            }
            TextRead read = readText(arguments[++i]);
            // This tests whether there is a text, not whether it has content: an empty file goes
            // on as an empty text.
            if (!read.text) {
                return read.problem;
            }
            itemArguments.append(QStringLiteral("--text"));
            itemArguments.append(*read.text);
        } else if (share::takesValue(arguments[i]) && i + 1 < arguments.size()) {
            // The value is the item's, whatever it looks like.
            itemArguments.append(arguments[i]);
            itemArguments.append(arguments[++i]);
        } else {
            // An option that takes a value but stands last lands here too, as does an unknown one;
            // the item parser judges them.
            itemArguments.append(arguments[i]);
        }
    }
    auto items = share::parseSharedItems(itemArguments);
    if (const auto* error = std::get_if<QString>(&items)) {
        return *error;
    }
    options.items = std::get<std::vector<share::SharedItem>>(std::move(items));
    return options;
}

std::optional<QString> itemCountProblem(const ShareOptions& options) {
    if (options.items.empty() || options.items.size() > static_cast<std::size_t>(share::kMaxSharedItems)) {
        return share::description(share::ShareFailure::ItemCount);
    }
    return std::nullopt;
}

} // namespace tavrin::sharetool
