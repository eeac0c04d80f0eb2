#pragma once

#include "Environment.h"
#include "platform/dbus/DesktopService.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWindow>

class QDBusMessage;

namespace tavrin::ui {

// The scene phase of a window on a desktop: in the background while it is hidden or minimised (or the
// application is hidden or suspended), inactive while the screen is locked, else active: a window
// without the focus stays on screen and takes clicks.
Environment::ScenePhase scenePhaseFor(Qt::ApplicationState state, QWindow::Visibility visibility, bool screenLocked);

// Applies one setting of the desktop's settings portal (colour scheme, contrast, animations) to the
// environment; settings it does not know, and values of another type, change nothing.
void applyPortalSetting(Environment& environment, const QString& group, const QString& key, const QVariant& value);

// Keeps an environment in step with the desktop: the scene phase and display scale from its window
// and the screen saver's lock (org.freedesktop.ScreenSaver), and the appearance settings from the
// settings portal on the given session bus. Without the bus or
// the portal the environment keeps its defaults (light, standard contrast, motion on) and the log says
// the settings are not available.
class DesktopEnvironment final : public QObject {
    Q_OBJECT
public:
    DesktopEnvironment(Environment& environment, QWindow& window, QDBusConnection bus, QObject* parent = nullptr);

private Q_SLOTS:
    void portalSettingChanged(const QDBusMessage& message);
    void screenLockChanged(bool locked);

private:
    void followWindow();
    void updateScene();
    void readPortal();
    void followScreenLock();

    Environment& environment_;
    QPointer<QWindow> window_;
    QDBusConnection bus_;
    dbus::DesktopService portal_;
    dbus::DesktopService screenSaver_;
    bool screenLocked_ = false;
};

} // namespace tavrin::ui
