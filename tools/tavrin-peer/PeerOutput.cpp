#include "PeerOutput.h"

#include "platform/runtime/PrintableText.h"

namespace tavrin::peer {
namespace {

constexpr int kBarWidth = 30;

} // namespace

void PeerOutput::say(const QString& line) {
    clearBar();
    stream_ << escapeControlCharacters(line) << '\n';
    stream_.flush();
}

void PeerOutput::progress(const QString& name, qint64 sent, qint64 total) {
    if (total <= 0) {
        return;
    }
    const qint64 done = std::clamp<qint64>(sent, 0, total);
    if (terminal_) {
        const int filled = static_cast<int>(done * kBarWidth / total);
        stream_ << "\r[" << QString(filled, u'#') << QString(kBarWidth - filled, u' ') << "] "
                << QStringLiteral("%1%").arg(done * 100 / total, 3) << ' '
                << escapeControlCharacters(name) << "\x1b[K";
        stream_.flush();
        barShown_ = true;
        return;
    }
    const int quarters = static_cast<int>(done * 4 / total);
    if (quarters > quartersShown_) {
        quartersShown_ = quarters;
        say(QStringLiteral("sending: %1 %2% (%3 of %4 bytes)").arg(name).arg(quarters * 25).arg(done).arg(total));
    }
}

void PeerOutput::endProgress() {
    clearBar();
    quartersShown_ = 0;
}

void PeerOutput::clearBar() {
    if (barShown_) {
        stream_ << "\r\x1b[K";
        barShown_ = false;
    }
}

} // namespace tavrin::peer
