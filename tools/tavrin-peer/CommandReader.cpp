#include "CommandReader.h"

#include <QSocketNotifier>
#include <unistd.h>

namespace tavrin::peer {
namespace {

// A command longer than this is no command; the reader gives up on the input.
constexpr qsizetype kMaxLine = 256;

} // namespace

CommandReader::CommandReader(QObject* parent) : QObject(parent) {
    notifier_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readAvailable(); });
}

CommandReader::~CommandReader() = default;

void CommandReader::readAvailable() {
    char buffer[512];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) {
        notifier_->setEnabled(false);
        return;
    }
    pending_.append(buffer, static_cast<qsizetype>(count));
    qsizetype end = 0;
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending_.left(end)).trimmed();
        pending_.remove(0, end + 1);
        if (!line.isEmpty()) {
            Q_EMIT command(line);
        }
    }
    if (pending_.size() > kMaxLine) {
        notifier_->setEnabled(false);
    }
}

} // namespace tavrin::peer
