/*
 * Prints escaped lines and sending progress, as a redrawn bar or as quarter lines.
 */
#include "PeerOutput.h"

#include "platform/runtime/PrintableText.h"

#include <algorithm>

namespace tavrin::peer {

void PeerOutput::say(const QString& line) {
    bar_.line(escapeControlCharacters(line));
}

void PeerOutput::progress(const QString& name, qint64 sent, qint64 total) {
    if (total <= 0) {
        return;
    }
    const qint64 done = std::clamp<qint64>(sent, 0, total);
    if (terminal_) {
        bar_.draw(done, total, name);
        return;
    }
    // 60 of 100 bytes give 240 / 100 = 2, printed as 50%. A jump from 0 to 80 prints just 75%.
    const int quarters = static_cast<int>(done * 4 / total);
    if (quarters > quartersShown_) {
        quartersShown_ = quarters;
        say(QStringLiteral("sending: %1 %2% (%3 of %4 bytes)").arg(name).arg(quarters * 25).arg(done).arg(total));
    }
}

void PeerOutput::endProgress() {
    bar_.clear();
    quartersShown_ = 0;
}

} // namespace tavrin::peer
