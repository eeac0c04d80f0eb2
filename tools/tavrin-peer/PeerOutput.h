#pragma once

#include "TerminalBar.h"

#include <QString>
#include <QTextStream>

namespace tavrin::peer {

// tavrin-peer's standard output: one line per event, every line escaped so that text from the peer
// cannot steer the terminal, and the progress of a file being sent. On a terminal the progress is one
// bar redrawn in place (and cleared before any other line); otherwise it is plain lines at every
// quarter, which scripts and logs can read.
class PeerOutput {
public:
    PeerOutput(QTextStream& stream, bool terminal) : bar_(stream), terminal_(terminal) {}

    void say(const QString& line);
    // `sent` of `total` bytes of `name` have gone out.
    void progress(const QString& name, qint64 sent, qint64 total);
    // The file whose progress was shown is done (or failed); the next progress starts afresh.
    void endProgress();

private:
    tools::TerminalBar bar_;
    bool terminal_;
    int quartersShown_ = 0;
};

} // namespace tavrin::peer
