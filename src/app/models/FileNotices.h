#pragma once

#include "link/transfer/FileReception.h"
#include "platform/runtime/Scheduler.h"

#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace tavrin::app {

struct FileNotice {
    QUuid id; // fresh per notice; restarts its timer
    QString text;
    QString symbol; // a system symbol name
};

// Reception events as spoken announcements and the footer notice, which goes 4 s after it appears
// unless a newer notice took its place. Main thread only.
class FileNotices {
public:
    static constexpr double kLifetimeSeconds = 4.0;

    FileNotices(Scheduler& scheduler, std::function<void(const QString&)> announce)
        : scheduler_(scheduler), announce_(std::move(announce)) {}

    void showFileNotice(const link::FileReception& event);
    // The link kept a received item in Files because Photos refused it.
    void showPhotoFallbackNotice(const QString& name, bool permissionDenied);
    // A notice of the root's own, such as the pairing cube's save.
    void showNotice(const QString& text, const QString& symbol) { show(text, symbol, text); }
    // Photos access was withdrawn.
    void clear();

    const std::optional<FileNotice>& notice() const { return notice_; }

    std::function<void()> onChanged;

private:
    void show(QString text, QString symbol, const QString& spoken);
    void say(const QString& text);
    void changed();

    Scheduler& scheduler_;
    std::function<void(const QString&)> announce_;
    std::optional<FileNotice> notice_;
    ScheduledWork expiry_;
};

} // namespace tavrin::app
