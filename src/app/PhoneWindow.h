#pragma once

#include "LinkStatusModel.h"
#include "ui/DesktopEnvironment.h"
#include "ui/DeviceProfile.h"
#include "ui/Environment.h"

#include <QDBusConnection>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <memory>

namespace tavrin::link {
class TavrinLink;
}

namespace tavrin::app {

// The application's window over a running link: the models its screens show, the environment kept in
// step with the desktop, and Main loaded around them. Quitting (the window closed, or quit asked
// otherwise) deactivates the link first, so the peer hears it go.
class PhoneWindow {
public:
    PhoneWindow(link::TavrinLink& link, ui::PhoneProfile profile, QDBusConnection bus);
    ~PhoneWindow();
    PhoneWindow(const PhoneWindow&) = delete;
    PhoneWindow& operator=(const PhoneWindow&) = delete;

    // Null when the QML could not be loaded.
    QQuickWindow* window() const { return window_; }
    // Brings the window up, as when a later start asks for it.
    void raise();

private:
    LinkStatusModel status_;
    ui::DeviceProfile device_;
    ui::Environment environment_;
    QQmlApplicationEngine engine_;
    QPointer<QQuickWindow> window_;
    std::unique_ptr<ui::DesktopEnvironment> desktop_;
};

} // namespace tavrin::app
