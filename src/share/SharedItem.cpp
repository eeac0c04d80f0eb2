#include "SharedItem.h"

#include <QUrl>

namespace tavrin::share {
namespace {

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool startsWithScheme(const QString& argument, QLatin1StringView scheme) {
    return argument.startsWith(scheme, Qt::CaseInsensitive);
}

// "scheme://" at the start, as a URL of any kind has it and no path a person types does.
bool looksLikeUrl(const QString& argument) {
    const qsizetype end = argument.indexOf(QLatin1String("://"));
    if (end < 1 || !isAsciiLetter(argument[0])) {
        return false;
    }
    for (qsizetype i = 1; i < end; ++i) {
        const QChar c = argument[i];
        if (!isAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'.' && c != u'-') {
            return false;
        }
    }
    return true;
}

SharedItem itemOf(const QString& argument) {
    if (startsWithScheme(argument, QLatin1StringView("file://"))) {
        const QUrl url(argument, QUrl::StrictMode);
        // A file URL of another host, or a broken one, stays a path that will not be found.
        if (url.isValid() && url.isLocalFile() &&
            (url.host().isEmpty() || url.host() == QLatin1String("localhost"))) {
            return {SharedItem::Kind::File, url.toLocalFile(), std::nullopt};
        }
        return {SharedItem::Kind::File, argument, std::nullopt};
    }
    if (looksLikeUrl(argument)) {
        // Any other scheme is a link too, which loading refuses unless it is http or https.
        return {SharedItem::Kind::Link, argument, std::nullopt};
    }
    return {SharedItem::Kind::File, argument, std::nullopt};
}

} // namespace

bool takesValue(const QString& argument) {
    return argument == QLatin1String("--text") || argument == QLatin1String("--link");
}

std::variant<std::vector<SharedItem>, QString> parseSharedItems(const QStringList& arguments) {
    std::vector<SharedItem> items;
    bool onlyItems = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (onlyItems || !argument.startsWith(u'-') || argument == QLatin1String("-")) {
            items.push_back(itemOf(argument));
        } else if (argument == QLatin1String("--")) {
            onlyItems = true;
        } else if (takesValue(argument)) {
            if (i + 1 >= arguments.size()) {
                return QStringLiteral("%1 needs a value").arg(argument);
            }
            const auto kind = argument == QLatin1String("--text") ? SharedItem::Kind::Text : SharedItem::Kind::Link;
            items.push_back({kind, arguments[++i], std::nullopt});
        } else {
            return QStringLiteral("unknown option %1").arg(argument);
        }
    }
    return items;
}

} // namespace tavrin::share
