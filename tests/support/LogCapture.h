#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tavrin::test {

// Collects the messages logged while it lives, as "category: message". One at a time; main thread.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return lines_; }
    // True when a line contains `text`.
    bool contains(const QString& text) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QStringList lines_;
    QtMessageHandler previous_;
};

} // namespace tavrin::test
