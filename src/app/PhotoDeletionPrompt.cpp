/*
 * Keeps one open question at a time. The held callback is both what gets answered and the sign
 * that the alert shows, so taking it out closes the alert.
 */
#include "PhotoDeletionPrompt.h"

#include "AppLog.h"

#include <utility>

namespace tavrin::app {

QString PhotoDeletionPrompt::titleFor(int photos, int videos) {
    const int count = photos + videos;
    const QString kind = videos == 0 ? (count == 1 ? QStringLiteral("photo") : QStringLiteral("photos"))
                         : photos == 0 ? (count == 1 ? QStringLiteral("video") : QStringLiteral("videos"))
                                       : QStringLiteral("items");
    if (count == 1) {
        return QStringLiteral("Delete this %1?").arg(kind);
    }
    return QStringLiteral("Delete %1 %2?").arg(count).arg(kind);
}

QString PhotoDeletionPrompt::message() {
    return QStringLiteral("What you delete is moved to Recently Deleted.");
}

void PhotoDeletionPrompt::ask(int photos, int videos, Answer answer) {
    // Emptied before the call, so the earlier question is answered once, with false, before the
    // new one takes its place.
    if (auto earlier = std::exchange(answer_, {})) {
        earlier(false);
    }
    answer_ = std::move(answer);
    title_ = titleFor(photos, videos);
    qCInfo(lcApp).noquote() << "asking:" << title_;
    Q_EMIT changed();
}

void PhotoDeletionPrompt::finish(bool confirmed) {
    // A second click finds no answer and does nothing. The closing is signalled before the
    // callback, which may ask again.
    if (auto answer = std::exchange(answer_, {})) {
        qCInfo(lcApp).noquote() << (confirmed ? "deletion confirmed" : "deletion declined");
        Q_EMIT changed();
        answer(confirmed);
    }
}

} // namespace tavrin::app
