#pragma once

#include "platform/dbus/PortalRequest.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>

namespace tavrin::urls {

// Opens a file the user chose on this device with the desktop's application for its type. Only
// regular files: never give it a path or an address that came from a peer. Main thread only.
class FileOpener {
public:
    // False when nothing would open the file; a user who dismissed the desktop's choice of
    // application has been answered (true). `done` may run inside the call or on a later turn, and
    // never once the opener is gone.
    using Done = std::function<void(bool opened)>;

    virtual ~FileOpener() = default;
    virtual void open(const QString& path, Done done) = 0;
};

// Opens the file through Qt's desktop services (the desktop's own opener). Answers inside the call.
class DesktopFileOpener final : public FileOpener {
public:
    void open(const QString& path, Done done) override;
};

// Hands the file to the desktop portal's OpenURI (as an open file where the bus passes descriptors,
// else as its file URI), or to Qt's desktop services where no portal runs on the session bus.
class PortalFileOpener final : public FileOpener {
public:
    explicit PortalFileOpener(QDBusConnection bus);

    // The window the portal's dialogs belong to ("x11:1a00007"), or none.
    void setParentWindow(QString handle) { parentWindow_ = std::move(handle); }
    void open(const QString& path, Done done) override;

private:
    dbus::PortalRequest::Call call(const QString& path) const;

    QDBusConnection bus_;
    QString parentWindow_;
    DesktopFileOpener fallback_;
    // The requests waiting for the portal; they go with the opener.
    QObject requests_;
};

} // namespace tavrin::urls
