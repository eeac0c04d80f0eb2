#pragma once

#include "WindowModels.h"
#include "platform/urls/FileOpener.h"
#include "ui/DesktopEnvironment.h"
#include "ui/DeviceProfile.h"
#include "ui/Environment.h"
#include "ui/WindowFrameDriver.h"
#include "ui/services/DocumentChooser.h"

#include <QDBusConnection>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <memory>

namespace tavrin::app {

class RootState;

// The application's window over the root: the environment kept in step with the desktop (its scene
// phase reaching the root, and the photo permission read again on each phase), the screens' models,
// and Main loaded around them. Quitting (the window closed, or
// quit asked otherwise) deactivates the link first, so the peer hears it go.
class PhoneWindow {
public:
    PhoneWindow(RootState& root, ui::PhoneProfile profile, QDBusConnection bus, WindowServices services);
    ~PhoneWindow();
    PhoneWindow(const PhoneWindow&) = delete;
    PhoneWindow& operator=(const PhoneWindow&) = delete;

    // Null when the QML could not be loaded.
    QQuickWindow* window() const { return window_; }
    // Brings the window up, as when a later start asks for it.
    void raise();
    WindowModels& models() { return *models_; }
    // The settings the desktop gives the window (reduce motion, the scheme, the scale).
    ui::Environment& environment() { return environment_; }

private:
    WindowServices withFileServices(WindowServices services);

    // The Files tab's chooser and opener, through the desktop portal where one runs.
    ui::PortalDocumentChooser chooser_;
    urls::PortalFileOpener fileOpener_;
    ui::DeviceProfile device_;
    ui::Environment environment_;
    std::unique_ptr<WindowModels> models_;
    QQmlApplicationEngine engine_;
    QPointer<QQuickWindow> window_;
    std::unique_ptr<ui::DesktopEnvironment> desktop_;
    std::unique_ptr<ui::WindowFrameDriver> frameDriver_;
};

} // namespace tavrin::app
