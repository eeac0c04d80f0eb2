/*
 * Carries desktop state into an Environment along two paths. Window signals and the screen lock
 * meet in updateScene(), which works out phase and scale afresh from current state, so it does not
 * matter which of them changed first. Portal values, read at start or signalled later, go through
 * applyPortalSetting(), which checks their type. The free functions hold the decisions and need
 * neither a bus nor a live window; the class does the wiring. It keeps a plain reference to the
 * environment, which must outlive it.
 */
#include "DesktopEnvironment.h"

#include "platform/dbus/PortalRequest.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QScreen>

namespace tavrin::ui {

namespace {

const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kInterface = QStringLiteral("org.gnome.desktop.interface");
// The screen saver's lock: its service and interface share the name.
const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

struct PortalKey {
    QString group;
    QString key;
};

// These entries copy the group names above, so the table must stay below them: globals in one file
// are initialised in order of definition. A key added here also needs a branch in
// applyPortalSetting().
const PortalKey kPortalKeys[] = {
    {kAppearance, QStringLiteral("color-scheme")},
    {kAppearance, QStringLiteral("contrast")},
    {kInterface, QStringLiteral("enable-animations")},
};

// The portal wraps its values in one or more variants.
QVariant unwrapped(QVariant value) {
    // A uint wrapped twice takes two passes; a bare value takes none and comes back as it is.
    while (value.canConvert<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

std::optional<uint> portalNumber(const QVariant& value) {
    // The type is checked first because QVariant would also convert a string or a bool, and "1"
    // would then count as a number.
    if (value.typeId() != QMetaType::UInt && value.typeId() != QMetaType::Int) {
        return std::nullopt;
    }
    return value.toUInt();
}

} // namespace

Environment::ScenePhase scenePhaseFor(Qt::ApplicationState state, QWindow::Visibility visibility, bool screenLocked) {
    // Visibility is tested before the lock, so a minimised window on a locked screen is
    // Background, not Inactive.
    if (visibility == QWindow::Hidden || visibility == QWindow::Minimized) {
        return Environment::ScenePhase::Background;
    }
    switch (state) {
    case Qt::ApplicationActive:
    case Qt::ApplicationInactive:
        return screenLocked ? Environment::ScenePhase::Inactive : Environment::ScenePhase::Active;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        break;
    }
    return Environment::ScenePhase::Background;
}

void applyPortalSetting(Environment& environment, const QString& group, const QString& key, const QVariant& wrapped) {
    const QVariant value = unwrapped(wrapped);
    if (group == kAppearance && key == QLatin1String("color-scheme")) {
        // 1 is "prefer dark"; "prefer light" and "no preference" both draw light.
        if (const auto number = portalNumber(value)) {
            environment.setColorScheme(*number == 1 ? Environment::ColorScheme::Dark : Environment::ColorScheme::Light);
        }
    } else if (group == kAppearance && key == QLatin1String("contrast")) {
        // Any number other than 1 switches the contrast back to standard; a value of another type
        // leaves it alone.
        if (const auto number = portalNumber(value)) {
            environment.setIncreasedContrast(*number == 1);
        }
    } else if (group == kInterface && key == QLatin1String("enable-animations")) {
        // The sense is inverted: enable-animations false sets reduce motion to true.
        if (value.typeId() == QMetaType::Bool) {
            environment.setReduceMotion(!value.toBool());
        }
    }
}

// Members are initialised in the order the header declares them. The bus is copied into bus_ and
// portal_ before screenSaver_ moves from it, so a member that also needs the parameter must be
// declared ahead of screenSaver_.
DesktopEnvironment::DesktopEnvironment(Environment& environment, QWindow& window, QDBusConnection bus, QObject* parent)
    : QObject(parent),
      environment_(environment),
      window_(&window),
      bus_(bus),
      portal_(bus, {dbus::portalService(), dbus::portalPath(), kSettingsInterface},
              QStringLiteral("Appearance settings")),
      screenSaver_(std::move(bus), {kScreenSaverService, kScreenSaverPath, kScreenSaverService},
                   QStringLiteral("Screen lock")) {
    followWindow();
    readPortal();
    followScreenLock();
}

void DesktopEnvironment::updateScene() {
    // The window may be destroyed first; the environment then keeps its last phase and scale.
    if (!window_) {
        return;
    }
    environment_.setScenePhase(
        scenePhaseFor(QGuiApplication::applicationState(), window_->visibility(), screenLocked_));
    environment_.setDisplayScale(window_->devicePixelRatio());
}

void DesktopEnvironment::followWindow() {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &DesktopEnvironment::updateScene);
    connect(window_, &QWindow::visibilityChanged, this, &DesktopEnvironment::updateScene);
    // Another screen can have another device pixel ratio.
    connect(window_, &QWindow::screenChanged, this, &DesktopEnvironment::updateScene);
    // The signals report later changes only, so the starting state is taken here.
    updateScene();
}

void DesktopEnvironment::followScreenLock() {
    // Changes first, so that none made while the state is read is missed.
    if (!bus_.isConnected()) {
        return;
    }
    bus_.connect(kScreenSaverService, kScreenSaverPath, kScreenSaverService, QStringLiteral("ActiveChanged"), this,
                 SLOT(screenLockChanged(bool)));
    // A missing or empty reply, or one that does not start with a bool, leaves the lock state as
    // it was.
    screenSaver_.call(this, QStringLiteral("GetActive"), {}, [this](std::optional<QDBusMessage> reply) {
        if (reply && !reply->arguments().isEmpty() && reply->arguments().constFirst().typeId() == QMetaType::Bool) {
            screenLockChanged(reply->arguments().constFirst().toBool());
        }
    });
}

void DesktopEnvironment::screenLockChanged(bool locked) {
    screenLocked_ = locked;
    updateScene();
}

void DesktopEnvironment::readPortal() {
    // Changes first, so that none made while the values are read is missed.
    if (bus_.isConnected()) {
        bus_.connect(dbus::portalService(), dbus::portalPath(), kSettingsInterface,
                     QStringLiteral("SettingChanged"), this, SLOT(portalSettingChanged(QDBusMessage)));
    }
    // The binding must stay a reference: the check below recognises the first entry by its
    // address. Without a bus, the loop makes one call and breaks at the second entry.
    for (const auto& [group, key] : kPortalKeys) {
        // Without a bus one attempt tells the log; the others would say the same.
        if (!bus_.isConnected() && &group != &kPortalKeys[0].group) {
            break;
        }
        // The lambda holds its own copies of group and key, so each reply is applied to the
        // setting it was asked for.
        portal_.call(this, QStringLiteral("Read"), {group, key},
                     [this, group = group, key = key](std::optional<QDBusMessage> reply) {
                         if (reply && !reply->arguments().isEmpty()) {
                             applyPortalSetting(environment_, group, key, reply->arguments().constFirst());
                         }
                     });
    }
}

void DesktopEnvironment::portalSettingChanged(const QDBusMessage& message) {
    // SettingChanged(namespace, key, value); anything else is not the portal's.
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() == 3 && arguments[0].typeId() == QMetaType::QString &&
        arguments[1].typeId() == QMetaType::QString) {
        // The value may still be wrapped, and the key may be one we do not use;
        // applyPortalSetting() deals with both.
        applyPortalSetting(environment_, arguments[0].toString(), arguments[1].toString(), arguments[2]);
    }
}

} // namespace tavrin::ui
