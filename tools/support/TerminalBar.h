#pragma once

#include <QString>
#include <QTextStream>

namespace tavrin::tools {

// A progress bar on a terminal, redrawn in place on its own line: "[######        ]  42% label". Any
// other line written through `line()` clears the bar first, so the two never mix. The label is escaped,
// so that text from a peer cannot steer the terminal.
class TerminalBar {
public:
    static constexpr int kWidth = 30;

    explicit TerminalBar(QTextStream& stream) : stream_(stream) {}

    // Draws `done` of `total` (a positive total; `done` is held to 0...total).
    void draw(qint64 done, qint64 total, const QString& label);
    // Clears the bar, if it is shown, and writes the line.
    void line(const QString& text);
    void clear();

private:
    QTextStream& stream_;
    bool shown_ = false;
};

} // namespace tavrin::tools
