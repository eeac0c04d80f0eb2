/*
 * Turns a byte stream into command signals, one for each line that is not blank. The notifier
 * wakes readAvailable(), which reads one chunk; take() cuts it at newlines and endLine() emits
 * what has gathered. The unfinished line and the skipping flag carry over between reads, so
 * "ab\ncd" emits "ab" and keeps "cd" for the next chunk.
 */
#include "CommandReader.h"

#include <QSocketNotifier>
#include <cerrno>

namespace tavrin::peer {

CommandReader::CommandReader(int descriptor, QObject* parent) : QObject(parent), descriptor_(descriptor) {
    notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readAvailable(); });
}

CommandReader::~CommandReader() = default;

void CommandReader::readAvailable() {
    char buffer[64 * 1024];
    const ssize_t count = ::read(descriptor_, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
        return;
    }
    // End of input and lasting errors are treated alike. The notifier must go off, as a descriptor
    // at its end stays readable and would fire without pause.
    if (count <= 0) {
        // A last line without its newline still counts.
        endLine();
        notifier_->setEnabled(false);
        return;
    }
    take(QByteArrayView(buffer, count));
}

void CommandReader::take(QByteArrayView bytes) {
    while (!bytes.isEmpty()) {
        const qsizetype newline = bytes.indexOf('\n');
        const QByteArrayView piece = newline < 0 ? bytes : bytes.first(newline);
        // Checked before appending, so the buffer never exceeds kMaxLine; the flag keeps the
        // signal to one per line.
        if (!skipping_ && line_.size() + piece.size() > kMaxLine) {
            skipping_ = true;
            line_.clear();
            Q_EMIT lineTooLong();
        }
        if (!skipping_) {
            line_.append(piece);
        }
        if (newline < 0) {
            return;
        }
        endLine();
        bytes = bytes.sliced(newline + 1);
    }
}

// Decoding waits for the whole line, so a UTF-8 character split between two reads stays intact.
// After a skipped line the buffer is empty and nothing is emitted.
void CommandReader::endLine() {
    const QString line = QString::fromUtf8(line_).trimmed();
    line_.clear();
    skipping_ = false;
    if (!line.isEmpty()) {
        Q_EMIT command(line);
    }
}

} // namespace tavrin::peer
