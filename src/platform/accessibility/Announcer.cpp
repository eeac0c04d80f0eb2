/*
 * Logs each non-empty text, stores it in a bounded history, then signals it.
 */
#include "platform/accessibility/Announcer.h"

#include "platform/runtime/Log.h"

namespace tavrin::accessibility {
namespace {

const Logger& log() {
    static const Logger logger("local.tavrin-vask", "Accessibility");
    return logger;
}

} // namespace

Announcer::Announcer(QObject* parent) : QObject(parent) {}

void Announcer::announce(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    log().info("Announcement: {}", text);
    // Dropping the oldest text at 32 keeps the list from growing further.
    if (announcements_.size() == kept) {
        announcements_.removeFirst();
    }
    announcements_.append(text);
    // Emitted last, so slots already find the text in announcements().
    Q_EMIT announced(text);
}

} // namespace tavrin::accessibility
