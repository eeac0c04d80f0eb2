#include "ShareOptions.h"

#include "share/ShareError.h"
#include "share/SharePayload.h"

namespace tavrin::sharetool {

QString shareUsage() {
    return QStringLiteral(
        "usage: tavrin-vask-share [--data DIR] [--headless] ITEM...\n"
        "Sends 1 to 12 items to the paired desktop as one batch, over the pairing the application\n"
        "stored in DIR (by default its own, $XDG_DATA_HOME/tavrin-vask). An ITEM is a file (a path\n"
        "or a file:// URL), an http or https link, --text TEXT or --link URL; -- ends the options.\n"
        "On a display the share shows its sheet, where Retry and Close are; with --headless, or\n"
        "without a display, it runs in the terminal and ends when it cannot go on.\n"
        "Exit status: 0 once the desktop confirmed every item, 1 when the share failed or was\n"
        "closed, 130 when interrupted, 2 for a wrong use.\n");
}

std::variant<ShareOptions, QString> parseShareOptions(const QStringList& arguments, const QString& standardDataFolder) {
    ShareOptions options;
    options.dataFolder = standardDataFolder;
    QStringList itemArguments;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--")) {
            itemArguments += arguments.mid(i);
            break;
        }
        if (arguments[i] == QLatin1String("--data")) {
            if (i + 1 >= arguments.size()) {
                return QStringLiteral("--data needs a folder");
            }
            options.dataFolder = arguments[++i];
            if (options.dataFolder.isEmpty()) {
                return QStringLiteral("--data needs a folder");
            }
        } else if (arguments[i] == QLatin1String("--headless")) {
            options.headless = true;
        } else if (share::takesValue(arguments[i]) && i + 1 < arguments.size()) {
            // The value is the item's, whatever it looks like.
            itemArguments.append(arguments[i]);
            itemArguments.append(arguments[++i]);
        } else {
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
