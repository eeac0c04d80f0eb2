/*
 * Runs ScreenSaverIdleTimer against a fake desktop screen saver on a private D-Bus bus.
 * setDisabled() states a wish, and the screen saver's answer arrives later through the event loop,
 * so the tests spin the loop until the expected state shows. The fake counts calls and keeps the
 * cookies it has handed out, which reveals duplicate requests and inhibitions never given back.
 */
#include "platform/idletimer/ScreenSaverIdleTimer.h"

#include "support/LogCapture.h"
#include "support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <gtest/gtest.h>
#include <set>

namespace tavrin::idletimer {
namespace {

// The desktop's screen saver: counts the inhibitions it holds.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    std::set<uint> held;
    int inhibitCalls = 0;
    int uninhibitCalls = 0;

public Q_SLOTS:
    // QtDBus exports these slots under their C++ names and argument types, so renaming one or
    // changing its signature changes the bus interface that the timer calls.
    uint Inhibit(const QString&, const QString&) {
        ++inhibitCalls;
        held.insert(nextCookie_);
        return nextCookie_++;
    }
    void UnInhibit(uint cookie) {
        ++uninhibitCalls;
        held.erase(cookie);
    }

private:
    // The count moves on with each Inhibit, and releasing with a wrong cookie would leave an entry
    // in held.
    uint nextCookie_ = 7;
};

class ScreenSaverIdleTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.started());
        // The object is exported before the service name is taken, so whoever finds the name also
        // finds the object.
        ASSERT_TRUE(bus.service().registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                                                 QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.service().registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    }

    test::PrivateBus bus;
    FakeScreenSaver screenSaver;
};

TEST_F(ScreenSaverIdleTimerTest, HoldsOneInhibitionWhileDisabled) {
    ScreenSaverIdleTimer timer(bus.client(), QStringLiteral("Tavrin Vask"));
    timer.setDisabled(true);
    // Repeated while the first request is still unanswered, then again once it is granted; neither
    // may send a second Inhibit.
    timer.setDisabled(true);
    ASSERT_TRUE(test::runEventLoopUntil([&] { return timer.inhibiting(); }));
    timer.setDisabled(true);
    EXPECT_EQ(screenSaver.inhibitCalls, 1);
    EXPECT_EQ(screenSaver.held.size(), 1U);

    timer.setDisabled(false);
    timer.setDisabled(false);
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !timer.inhibiting(); }));
    EXPECT_TRUE(screenSaver.held.empty());
    EXPECT_EQ(screenSaver.uninhibitCalls, 1);
}

TEST_F(ScreenSaverIdleTimerTest, AChangeWhileACallIsOnItsWayIsAppliedWhenItReturns) {
    ScreenSaverIdleTimer timer(bus.client(), QStringLiteral("Tavrin Vask"));
    int changes = 0;
    QObject::connect(&timer, &ScreenSaverIdleTimer::inhibitingChanged, [&] { ++changes; });
    timer.setDisabled(true);
    timer.setDisabled(false); // before the screen saver answered
    // The first change is the granted inhibition, the second its release. Waiting for inhibiting()
    // to be false would succeed at once, before the answer arrived.
    ASSERT_TRUE(test::runEventLoopUntil([&] { return changes == 2; }));
    EXPECT_FALSE(timer.inhibiting());
    EXPECT_TRUE(screenSaver.held.empty());
    EXPECT_EQ(screenSaver.inhibitCalls, 1);
}

TEST_F(ScreenSaverIdleTimerTest, ReleasesItsInhibitionWhenDestroyed) {
    {
        ScreenSaverIdleTimer timer(bus.client(), QStringLiteral("Tavrin Vask"));
        timer.setDisabled(true);
        ASSERT_TRUE(test::runEventLoopUntil([&] { return timer.inhibiting(); }));
    }
    // The timer is gone, but its release still has to reach the fake, whose slots run in this
    // thread's event loop.
    EXPECT_TRUE(test::runEventLoopUntil([&] { return screenSaver.held.empty(); }));
}

// Without the fixture nobody owns the screen saver's name, so the second case has a working bus
// and no service on it.
TEST(ScreenSaverIdleTimer, WithoutBusOrScreenSaverLogsNotAvailableAndTriesAgainOnlyAfterEnabling) {
    test::PrivateBus bus;
    ASSERT_TRUE(bus.started());
    const struct {
        const char* where;
        QDBusConnection connection;
    } cases[] = {{"no bus", test::missingBus()}, {"no screen saver", bus.client()}};
    for (const auto& test : cases) {
        test::LogCapture log;
        ScreenSaverIdleTimer timer(test.connection, QStringLiteral("Tavrin Vask"));
        timer.setDisabled(true);
        EXPECT_TRUE(test::runEventLoopUntil([&] { return log.contains(QStringLiteral("Screen saver not available")); }))
            << test.where;
        // The wish outlives the failure: isDisabled() stays true while nothing is inhibited.
        EXPECT_TRUE(timer.isDisabled()) << test.where;
        EXPECT_FALSE(timer.inhibiting()) << test.where;
        // Counted before toggling, so that lines logged by the second attempt can be told from the
        // first.
        const qsizetype logged = log.lines().size();
        timer.setDisabled(false);
        timer.setDisabled(true);
        if (test.connection.isConnected()) {
            EXPECT_TRUE(test::runEventLoopUntil([&] { return log.lines().size() > logged; })) << test.where;
        } else {
            // A bus that is not there does not come later: it is said once, not at every transfer.
            QCoreApplication::processEvents();
            EXPECT_EQ(log.lines().size(), logged) << log.lines().join(u'\n').toStdString();
        }
    }
}

} // namespace
} // namespace tavrin::idletimer

#include "IdleTimerTest.moc"
