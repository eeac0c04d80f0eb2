/*
 * Tests the values the interface reads from its surroundings, such as text size, colour scheme,
 * motion and scene phase, and how the desktop supplies them. The first tests set an Environment
 * directly or through the pure functions scenePhaseFor and applyPortalSetting. The later ones put
 * a DesktopEnvironment between a window and a private D-Bus, where fake services answer its first
 * questions and then send change signals. Those answers arrive through the event loop, so these
 * tests wait for a value before checking the rest.
 */
#include "support/LogCapture.h"
#include "support/PrivateBus.h"
#include "ui/DesktopEnvironment.h"
#include "ui/Environment.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMap>
#include <QWindow>
#include <gtest/gtest.h>

using namespace tavrin::ui;
using Phase = Environment::ScenePhase;
using TextSize = Environment::TextSize;

namespace {

// A window on screen is active whether or not it has the focus (it takes the first click); a locked
// screen makes it inactive, and hiding or minimising it puts it in the background.
TEST(ScenePhase, IsActiveWhileTheWindowIsOnScreenAndTheScreenUnlocked) {
    // The rows also fix which condition wins: a minimised window on a locked screen is in the
    // background, not inactive, and a hidden or suspended application is in the background even if
    // its window counts as windowed.
    const struct {
        Qt::ApplicationState state;
        QWindow::Visibility visibility;
        bool locked;
        Phase phase;
    } cases[] = {
        {Qt::ApplicationActive, QWindow::Windowed, false, Phase::Active},
        {Qt::ApplicationActive, QWindow::FullScreen, false, Phase::Active},
        {Qt::ApplicationInactive, QWindow::Maximized, false, Phase::Active},
        {Qt::ApplicationInactive, QWindow::Windowed, false, Phase::Active},
        {Qt::ApplicationActive, QWindow::Windowed, true, Phase::Inactive},
        {Qt::ApplicationInactive, QWindow::Windowed, true, Phase::Inactive},
        {Qt::ApplicationActive, QWindow::Minimized, false, Phase::Background},
        {Qt::ApplicationActive, QWindow::Hidden, false, Phase::Background},
        {Qt::ApplicationInactive, QWindow::Minimized, true, Phase::Background},
        {Qt::ApplicationHidden, QWindow::Windowed, false, Phase::Background},
        {Qt::ApplicationSuspended, QWindow::Windowed, false, Phase::Background},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scenePhaseFor(c.state, c.visibility, c.locked), c.phase)
            << c.state << " " << c.visibility << " " << c.locked;
    }
}

// Sizes are scaled in proportion to a body text of 17, which the default size, Large, leaves as it
// is. At Accessibility5 the 17 becomes 53, so 34 must become 106.
TEST(Environment, ScaledMetricsFollowTheTextSize) {
    Environment environment;
    EXPECT_EQ(environment.textSize(), TextSize::Large);
    EXPECT_DOUBLE_EQ(environment.scaled(44), 44);
    const struct {
        TextSize size;
        double body;
        bool accessibility;
    } cases[] = {
        {TextSize::ExtraSmall, 14, false},       {TextSize::Medium, 16, false},
        {TextSize::ExtraExtraExtraLarge, 23, false}, {TextSize::Accessibility1, 28, true},
        {TextSize::Accessibility5, 53, true},
    };
    for (const auto& c : cases) {
        environment.setTextSize(c.size);
        EXPECT_DOUBLE_EQ(environment.scaled(17), c.body) << static_cast<int>(c.size);
        EXPECT_DOUBLE_EQ(environment.scaled(34), 2 * c.body);
        EXPECT_EQ(environment.accessibilityTextSize(), c.accessibility);
    }
}

// A setter that is given the current value stays silent, which also pins the defaults: motion not
// reduced, and enabled.
TEST(Environment, SignalsOnlyRealChanges) {
    Environment environment;
    int changes = 0;
    QObject::connect(&environment, &Environment::changed, [&] { ++changes; });
    environment.setReduceMotion(false);
    environment.setEnabled(true);
    // Scales of zero or below are refused without a signal, and the scale stays at 1.
    environment.setDisplayScale(0);
    environment.setDisplayScale(-2);
    EXPECT_EQ(changes, 0);
    EXPECT_DOUBLE_EQ(environment.displayScale(), 1.0);
    environment.setReduceMotion(true);
    environment.setDisplayScale(3);
    environment.setEnabled(false);
    environment.setColorScheme(Environment::ColorScheme::Dark);
    // One signal for each of the four setters above, as each of them changed something.
    EXPECT_EQ(changes, 4);
    EXPECT_TRUE(environment.dark());
    EXPECT_FALSE(environment.isEnabled());
}

// A mirror copies its source's later changes, but its colour scheme may be fixed: a given scheme
// holds, while nullopt follows the source.
TEST(Environment, AMirrorFollowsItsSourceWithTheSchemeItIsGiven) {
    Environment system;
    Environment dark;
    Environment chosen;
    dark.mirror(system, Environment::ColorScheme::Dark);
    chosen.mirror(system, std::nullopt);
    system.setTextSize(Environment::TextSize::Accessibility2);
    system.setScenePhase(Environment::ScenePhase::Background);
    system.setReduceMotion(true);
    for (const Environment* mirror : {&dark, &chosen}) {
        EXPECT_EQ(mirror->textSize(), Environment::TextSize::Accessibility2);
        EXPECT_EQ(mirror->scenePhase(), Environment::ScenePhase::Background);
        EXPECT_TRUE(mirror->reduceMotion());
    }
    EXPECT_TRUE(dark.dark());
    // The system itself is still light here, so the mirror without a choice is light too.
    EXPECT_FALSE(chosen.dark());
    system.setColorScheme(Environment::ColorScheme::Dark);
    EXPECT_TRUE(chosen.dark()) << "no choice follows the system";
    chosen.forceColorScheme(Environment::ColorScheme::Light);
    EXPECT_FALSE(chosen.dark());
    // An unrelated change makes the mirror take over the system's values again; the dark scheme
    // must not slip in with them.
    system.setTextSize(Environment::TextSize::Large);
    EXPECT_FALSE(chosen.dark()) << "the choice holds through the system's later changes";
    // Lifting the choice brings back the system's present scheme, dark since the change above,
    // without waiting for another signal.
    chosen.forceColorScheme(std::nullopt);
    EXPECT_TRUE(chosen.dark());
}

TEST(PortalSettings, SetTheAppearanceTheyName) {
    const QString appearance = QStringLiteral("org.freedesktop.appearance");
    const QString interface = QStringLiteral("org.gnome.desktop.interface");
    const QString scheme = QStringLiteral("color-scheme");
    const QString contrast = QStringLiteral("contrast");
    const QString animations = QStringLiteral("enable-animations");

    Environment environment;
    // The value may arrive inside a further D-Bus variant, as here, or plain, as in the calls
    // below; both must be understood.
    applyPortalSetting(environment, appearance, scheme, QVariant::fromValue(QDBusVariant(QVariant(1U))));
    EXPECT_TRUE(environment.dark());
    applyPortalSetting(environment, appearance, scheme, QVariant(2U)); // prefer light
    EXPECT_FALSE(environment.dark());
    // Goes back to dark first, so that "no preference" has something to undo.
    applyPortalSetting(environment, appearance, scheme, QVariant(1U));
    applyPortalSetting(environment, appearance, scheme, QVariant(0U)); // no preference
    EXPECT_FALSE(environment.dark());

    applyPortalSetting(environment, appearance, contrast, QVariant(1U));
    EXPECT_TRUE(environment.increasedContrast());
    // The meaning is inverted: the desktop says whether animations are on, the environment whether
    // motion is reduced.
    applyPortalSetting(environment, interface, animations, QVariant(false));
    EXPECT_TRUE(environment.reduceMotion());
    applyPortalSetting(environment, interface, animations, QVariant(true));
    EXPECT_FALSE(environment.reduceMotion());

    // Unknown settings and values of another type change nothing.
    applyPortalSetting(environment, appearance, scheme, QVariant(QStringLiteral("dark")));
    // The right key under the wrong group: group and key must both match, or this would turn the
    // environment dark.
    applyPortalSetting(environment, interface, scheme, QVariant(1U));
    applyPortalSetting(environment, appearance, QStringLiteral("accent-color"), QVariant(1U));
    // An unsigned 0 would convert to false and so reduce motion; the setting must be a real
    // boolean.
    applyPortalSetting(environment, interface, animations, QVariant(0U));
    EXPECT_FALSE(environment.dark());
    EXPECT_FALSE(environment.reduceMotion());
}

TEST(DesktopEnvironment, KeepsItsDefaultsWithoutABus) {
    tavrin::test::LogCapture log;
    Environment environment;
    QWindow window;
    DesktopEnvironment desktop(environment, window, tavrin::test::missingBus());
    // The missing bus is noticed in the event loop, so the defaults are checked only after the log
    // has reported it.
    EXPECT_TRUE(tavrin::test::runEventLoopUntil([&] { return log.contains(QStringLiteral("not available")); }));
    EXPECT_EQ(environment.scenePhase(), Phase::Background); // the window is not shown yet
    EXPECT_FALSE(environment.dark());
    EXPECT_FALSE(environment.reduceMotion());
    EXPECT_FALSE(environment.increasedContrast());
    // The scale comes from the window rather than the bus, so it is right even here.
    EXPECT_DOUBLE_EQ(environment.displayScale(), window.devicePixelRatio());
}

// The desktop's settings portal: answers Read from a table, and an error for keys it lacks.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    QMap<QString, QVariant> values; // "group key" to value

public Q_SLOTS:
    // Once sendErrorReply has been called, Qt ignores the slot's return value, so the empty
    // variant never reaches the caller. QDBusContext is inherited for that call.
    QDBusVariant Read(const QString& group, const QString& key) {
        const auto found = values.find(group + QLatin1Char(' ') + key);
        if (found == values.end()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key"));
            return {};
        }
        // The portal wraps the value in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*found)));
    }
};

TEST(DesktopEnvironment, ReadsThePortalAndFollowsItsChanges) {
    tavrin::test::PrivateBus bus;
    ASSERT_TRUE(bus.started());
    FakePortal portal;
    // Stored as an unsigned number, the type the portal test above uses for schemes; a value of
    // another type would change nothing.
    portal.values[QStringLiteral("org.freedesktop.appearance color-scheme")] = 1U;
    portal.values[QStringLiteral("org.gnome.desktop.interface enable-animations")] = false;
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    // The object and the service name are both in place before the DesktopEnvironment is made, so
    // its first reads find someone to answer.
    ASSERT_TRUE(bus.service().registerObject(path, &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.service().registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    Environment environment;
    QWindow window;
    DesktopEnvironment desktop(environment, window, bus.client());
    // Waits for both values, as each key is answered by a reply of its own.
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return environment.dark() && environment.reduceMotion(); }));
    EXPECT_FALSE(environment.increasedContrast()); // the portal has no contrast key

    auto changed = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Settings"),
                                              QStringLiteral("SettingChanged"));
    // The signal wraps its value in one variant, where Read wraps it in two. The portal's table
    // still has no contrast key, so the value can only come from the signal.
    changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("contrast")
            << QVariant::fromValue(QDBusVariant(QVariant(1U)));
    ASSERT_TRUE(bus.service().send(changed));
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return environment.increasedContrast(); }));
    // A change of one setting leaves those read earlier alone.
    EXPECT_TRUE(environment.dark());
}

// The desktop's screen saver: answers GetActive with its lock.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    // Gives the state at the start only; later changes are told by the ActiveChanged signal.
    bool active = false;

public Q_SLOTS:
    bool GetActive() { return active; }
};

TEST(DesktopEnvironment, ALockedScreenMakesTheShownWindowInactive) {
    tavrin::test::PrivateBus bus;
    ASSERT_TRUE(bus.started());
    FakeScreenSaver saver;
    saver.active = true;
    const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");
    ASSERT_TRUE(bus.service().registerObject(path, &saver, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.service().registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

    Environment environment;
    QWindow window;
    // Shown before the lock is looked at, because a hidden window would be in the background
    // whether locked or not.
    window.show();
    DesktopEnvironment desktop(environment, window, bus.client());
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return environment.scenePhase() == Phase::Inactive; }));

    auto unlocked = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.ScreenSaver"),
                                               QStringLiteral("ActiveChanged"));
    // The fake would still answer GetActive with true, so the window becomes active only if the
    // signal's own argument is used.
    unlocked << false;
    ASSERT_TRUE(bus.service().send(unlocked));
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return environment.scenePhase() == Phase::Active; }))
        << "shown and unlocked, focused or not";
    window.hide();
    // Checked without running the event loop: hiding the window must change the phase at once.
    EXPECT_EQ(environment.scenePhase(), Phase::Background);
}

} // namespace

#include "EnvironmentTest.moc"
