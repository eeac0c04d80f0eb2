#pragma once

#include "share/ShareSession.h"

#include <QString>
#include <functional>
#include <optional>

namespace tavrin::sharetool {

// A text bar for a percentage: "[#####---------------] 25%".
QString progressBar(int percent);

// Prints what a share's session shows, one line for each change: the leading thumbnail's kind, the
// session's state, the desktop's route with the texts that say what to do, and the progress: each
// percent on a terminal, otherwise every tenth, which a log or a script can read.
class ShareReporter {
public:
    ShareReporter(std::function<void(const QString&)> say, bool terminal) : say_(std::move(say)), terminal_(terminal) {}

    void update(const share::ShareSession& session);

private:
    void sayIfChanged(std::optional<QString>& last, const QString& line);

    std::function<void(const QString&)> say_;
    bool terminal_;
    std::optional<QString> phase_;
    std::optional<QString> route_;
    std::optional<QString> thumbnail_;
    std::optional<QString> progress_;
};

} // namespace tavrin::sharetool
