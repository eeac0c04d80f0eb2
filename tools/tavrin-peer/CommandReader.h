#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <unistd.h>

class QSocketNotifier;

namespace tavrin::peer {

// Reads commands from a descriptor (standard input), one per line, without blocking the event loop. A line
// longer than kMaxLine is refused and skipped up to its end; at the end of the input it stops reading.
class CommandReader final : public QObject {
    Q_OBJECT

public:
    // Far above any line a shell hands over for a command (a send of many files by absolute path).
    static constexpr qsizetype kMaxLine = 1024 * 1024;

    explicit CommandReader(int descriptor = STDIN_FILENO, QObject* parent = nullptr);
    ~CommandReader() override;

Q_SIGNALS:
    void command(const QString& line);
    // A line longer than kMaxLine was skipped.
    void lineTooLong();

private:
    void readAvailable();
    void take(QByteArrayView bytes);
    void endLine();

    int descriptor_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QByteArray line_;
    bool skipping_ = false; // in a line that was too long
};

} // namespace tavrin::peer
