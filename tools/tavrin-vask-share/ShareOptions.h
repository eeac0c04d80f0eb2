#pragma once

#include "share/SharedItem.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

namespace tavrin::sharetool {

struct ShareOptions {
    QString dataFolder; // the application's; empty for the default
    std::vector<share::SharedItem> items;
};

QString shareUsage();

// The program's arguments, its name first; fails with the reason.
std::variant<ShareOptions, QString> parseShareOptions(const QStringList& arguments);

} // namespace tavrin::sharetool
