#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace tavrin::peer {

// Reads commands from standard input, one per line, without blocking the event loop. At the end of the
// input it stops reading.
class CommandReader final : public QObject {
    Q_OBJECT

public:
    explicit CommandReader(QObject* parent = nullptr);
    ~CommandReader() override;

Q_SIGNALS:
    void command(const QString& line);

private:
    void readAvailable();

    std::unique_ptr<QSocketNotifier> notifier_;
    QByteArray pending_;
};

} // namespace tavrin::peer
