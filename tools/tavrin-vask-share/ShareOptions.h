#pragma once

#include "share/SharedItem.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace tavrin::sharetool {

struct ShareOptions {
    QString dataFolder; // the application's
    // No sheet, even on a display: the share runs in the terminal and ends where it cannot go on.
    bool headless = false;
    std::vector<share::SharedItem> items;
};

QString shareUsage();

// The text of a --text-file, or why there is none.
struct TextRead {
    std::optional<QString> text;
    QString problem;
};
using ReadText = std::function<TextRead(const QString& source)>;

// The UTF-8 text in the file `source`, or on standard input for "-"; more than a share's text may hold
// is refused without being read to its end.
TextRead readTextSource(const QString& source);

// The program's arguments, its name first, and the application's standard data folder, used without
// --data. `--text-file FILE` is a text item of FILE's content, read with `readText`. Fails with the
// reason; how many items there are is itemCountProblem's to say.
std::variant<ShareOptions, QString> parseShareOptions(const QStringList& arguments, const QString& standardDataFolder,
                                                      const ReadText& readText = readTextSource);

// The reason fewer than 1 or more than 12 items cannot be shared; none for a count that can.
std::optional<QString> itemCountProblem(const ShareOptions& options);

} // namespace tavrin::sharetool
