#pragma once

#include "TerminalBar.h"
#include "share/ShareSession.h"

#include <QString>
#include <QTextStream>
#include <optional>

namespace tavrin::sharetool {

// A text bar for a percentage: "[#####---------------] 25%".
QString progressBar(int percent);

// Prints what a share's session shows, one line for each change: the leading thumbnail's kind, the
// session's state, the desktop's route with the texts that say what to do, and the progress. On a
// terminal the progress is a bar redrawn in place until it is complete; otherwise it is a line at every
// tenth, which a log or a script can read.
class ShareReporter {
public:
    ShareReporter(QTextStream& stream, bool terminal) : bar_(stream), terminal_(terminal) {}

    void update(const share::ShareSession& session);

private:
    void sayIfChanged(std::optional<QString>& last, const QString& line);

    void showProgress(int percent);

    tools::TerminalBar bar_;
    bool terminal_;
    std::optional<QString> phase_;
    std::optional<QString> route_;
    std::optional<QString> thumbnail_;
    std::optional<QString> progress_;
    // On a terminal: the percentage the bar shows, and the one it was last drawn at.
    std::optional<int> barPercent_;
    std::optional<int> drawnPercent_;
    bool lineSaid_ = false;
};

} // namespace tavrin::sharetool
