/*
 * Draws the bar over itself by returning to the line's start, and remembers whether one is showing
 * so that clearing writes nothing otherwise.
 */
#include "TerminalBar.h"

#include "platform/runtime/PrintableText.h"

#include <algorithm>

namespace tavrin::tools {

void TerminalBar::draw(qint64 done, qint64 total, const QString& label) {
    if (total <= 0) {
        return;
    }
    const qint64 held = std::clamp<qint64>(done, 0, total);
    // Rounded down: 42 of 100 fills 1260 / 100 = 12 of the 30 cells.
    const int filled = static_cast<int>(held * kWidth / total);
    stream_ << "\r[" << QString(filled, u'#') << QString(kWidth - filled, u' ') << "] "
            << QStringLiteral("%1%").arg(held * 100 / total, 3) << ' ' << escapeControlCharacters(label) << "\x1b[K";
    stream_.flush();
    shown_ = true;
}

void TerminalBar::line(const QString& text) {
    clear();
    stream_ << text << '\n';
    stream_.flush();
}

void TerminalBar::clear() {
    if (shown_) {
        stream_ << "\r\x1b[K";
        shown_ = false;
    }
}

} // namespace tavrin::tools
