/*
 * Swaps in a Qt message handler while a capture lives. The handler is a static function with no
 * object to work on, so it finds the capture through a file-level pointer.
 */
#include "support/LogCapture.h"

#include <algorithm>

namespace tavrin::test {
namespace {

LogCapture* current = nullptr;

} // namespace

LogCapture::LogCapture() : previous_(qInstallMessageHandler(&LogCapture::handler)) {
    current = this;
}

LogCapture::~LogCapture() {
    // Qt gets its earlier handler back before the pointer is cleared.
    qInstallMessageHandler(previous_);
    current = nullptr;
}

bool LogCapture::contains(const QString& text) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const QString& line) { return line.contains(text); });
}

void LogCapture::handler(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (current != nullptr) {
        current->lines_.append(QString::fromUtf8(context.category) + QStringLiteral(": ") + message);
    }
}

} // namespace tavrin::test
