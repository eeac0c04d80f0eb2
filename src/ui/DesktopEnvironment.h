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

// The scene phase of a window: in the background while hidden or minimised, else as the application.
Environment::ScenePhase scenePhaseFor(Qt::ApplicationState state, QWindow::Visibility visibility);

// Applies one setting of the desktop's settings portal (colour scheme, contrast, animations) to the
// environment; settings it does not know, and values of another type, change nothing.
void applyPortalSetting(Environment& environment, const QString& group, const QString& key, const QVariant& value);

// Keeps an environment in step with the desktop: the scene phase and display scale from its window,
// and the appearance settings from the settings portal on the given session bus. Without the bus or
// the portal the environment keeps its defaults (light, standard contrast, motion on) and the log says
// the settings are not available.
class DesktopEnvironment final : public QObject {
    Q_OBJECT
public:
    DesktopEnvironment(Environment& environment, QWindow& window, QDBusConnection bus, QObject* parent = nullptr);

private Q_SLOTS:
    void portalSettingChanged(const QDBusMessage& message);

private:
    void followWindow();
    void readPortal();

    Environment& environment_;
    QPointer<QWindow> window_;
    QDBusConnection bus_;
    dbus::DesktopService portal_;
};

} // namespace tavrin::ui
