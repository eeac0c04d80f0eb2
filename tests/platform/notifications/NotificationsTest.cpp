/*
 * Runs the notification center against a private D-Bus bus, with a fake desktop service on it or
 * none, and checks which authorization status results and what reaches the service. The status is
 * kept in the defaults, so centers built one after another over the same defaults share it, and a
 * test can plant one before it builds a center. Each center call hands back a task, which is
 * waited for before the next step. Registration for remote notifications is tested apart, without
 * a bus, through its callbacks.
 */
#include "platform/notifications/DesktopNotificationCenter.h"
#include "platform/settings/Defaults.h"

#include "support/LogCapture.h"
#include "support/PrivateBus.h"
#include "support/WaitForTask.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace tavrin::notifications {
namespace {

// The desktop's notification service, as much of it as we call.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown {
        QString app;
        QString summary;
        QString body;
    };
    // Counts over the life of the service, so calls from every center in a test add up here.
    int capabilityQueries = 0;
    std::vector<Shown> shown;

public Q_SLOTS:
    // QtDBus exports slots under their C++ names, so renaming this one or Notify would make the
    // call fail.
    QStringList GetCapabilities() {
        ++capabilityQueries;
        return {QStringLiteral("body")};
    }
    // The parameter types and their order form the D-Bus signature that callers must match, so the
    // ignored ones have to stay. The returned id is the count after the push: 1 for the first
    // notification, never 0.
    uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        shown.push_back({app, summary, body});
        return static_cast<uint>(shown.size());
    }
};

class DesktopNotificationCenterTest : public ::testing::Test {
protected:
    // Must stay above the defaults: members are initialised in declaration order, and the path of
    // the defaults file comes from this folder.
    test::TestFolder folder;
    Defaults defaults{folder.file(QStringLiteral("defaults.ini"))};
};

TEST_F(DesktopNotificationCenterTest, WithoutBusOrServiceTheRequestFailsAndLeavesTheStatusOpen) {
    test::PrivateBus bus;
    ASSERT_TRUE(bus.started());
    const struct {
        const char* where;
        QDBusConnection connection;
        QString logged;
    } cases[] = {
        {"no bus", test::missingBus(), QStringLiteral("Notifications not available: no D-Bus session bus")},
        {"no service", bus.client(),
         QStringLiteral("Notifications not available: org.freedesktop.DBus.Error.ServiceUnknown")},
    };
    // The loop variable does not hide the namespace of the same name, as a name before :: is
    // looked up only among namespaces and types. Both rows share one defaults file, so a status
    // stored by the first failure would show up in the second.
    for (const auto& test : cases) {
        // Constructed before the center, so that it is already there for anything the center logs.
        test::LogCapture log;
        DesktopNotificationCenter center(defaults, test.connection, QStringLiteral("Tavrin Vask"));
        EXPECT_THROW(test::wait(center.requestAuthorization({.alert = true, .sound = true})), AuthorizationFailure)
            << test.where;
        EXPECT_EQ(test::wait(center.authorizationStatus()), AuthorizationStatus::notDetermined) << test.where;
        // Where the request throws, adding a notification reports the failure as false.
        EXPECT_FALSE(test::wait(center.add({QStringLiteral("Title"), QStringLiteral("Body")}))) << test.where;
        EXPECT_TRUE(log.contains(test.logged)) << test.where;
    }
}

TEST_F(DesktopNotificationCenterTest, AGrantedRequestIsKeptAndNotificationsReachTheService) {
    test::PrivateBus bus;
    ASSERT_TRUE(bus.started());
    FakeNotificationService service;
    // The object goes up before the name is claimed, so whoever finds the name also finds the
    // object.
    ASSERT_TRUE(bus.service().registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                             QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.service().registerService(QStringLiteral("org.freedesktop.Notifications")));

    DesktopNotificationCenter center(defaults, bus.client(), QStringLiteral("Tavrin Vask"));
    EXPECT_TRUE(test::wait(center.requestAuthorization({.alert = true, .sound = true})));
    EXPECT_TRUE(test::wait(center.add({QStringLiteral("Saved to Files"), QStringLiteral("report.pdf")})));
    // Stops the test here on a wrong count, as the lines below index the first element.
    ASSERT_EQ(service.shown.size(), 1U);
    EXPECT_EQ(service.shown[0].app, QStringLiteral("Tavrin Vask"));
    EXPECT_EQ(service.shown[0].summary, QStringLiteral("Saved to Files"));
    EXPECT_EQ(service.shown[0].body, QStringLiteral("report.pdf"));

    // The answer outlives the center; a determined status is answered without asking the desktop.
    DesktopNotificationCenter later(defaults, bus.client(), QStringLiteral("Tavrin Vask"));
    EXPECT_EQ(test::wait(later.authorizationStatus()), AuthorizationStatus::authorized);
    EXPECT_TRUE(test::wait(later.requestAuthorization({.alert = true})));
    EXPECT_EQ(service.capabilityQueries, 1);
}

TEST_F(DesktopNotificationCenterTest, StoredStatusesDecideWithoutAsking) {
    const struct {
        // The raw number as it lies in the defaults. The rows pin the mapping, for example 3 to
        // provisional, because renumbering would change the meaning of statuses already stored.
        qint64 stored;
        AuthorizationStatus status;
        bool granted;
    } cases[] = {
        {1, AuthorizationStatus::denied, false},
        {3, AuthorizationStatus::provisional, true},
        {4, AuthorizationStatus::ephemeral, true},
    };
    for (const auto& test : cases) {
        defaults.set(DesktopNotificationCenter::statusKey, test.stored);
        // Without a bus, a center that asked the desktop would throw, so a plain true or false
        // shows that the stored status decided.
        DesktopNotificationCenter center(defaults, test::missingBus(), QStringLiteral("Tavrin Vask"));
        EXPECT_EQ(test::wait(center.authorizationStatus()), test.status) << test.stored;
        EXPECT_EQ(test::wait(center.requestAuthorization({.alert = true})), test.granted) << test.stored;
    }
    // A number that stands for no status reads as not determined.
    defaults.set(DesktopNotificationCenter::statusKey, qint64{99});
    DesktopNotificationCenter center(defaults, test::missingBus(), QStringLiteral("Tavrin Vask"));
    EXPECT_EQ(test::wait(center.authorizationStatus()), AuthorizationStatus::notDetermined);
}

TEST(NoRemoteNotifications, FailsOnceWithNotAvailableOnALaterTurn) {
    NoRemoteNotifications remote;
    int tokens = 0;
    std::vector<RegistrationError> failures;
    remote.registerForRemoteNotifications([&](QByteArray) { ++tokens; },
                                          [&](RegistrationError error) { failures.push_back(error); });
    // Checked before the event loop runs: the failure must not arrive inside the registering call,
    // whose caller may not be ready for it.
    EXPECT_TRUE(failures.empty());
    test::runEventLoopUntil([&] { return !failures.empty(); });
    ASSERT_EQ(failures.size(), 1U);
    EXPECT_EQ(failures[0].code, RegistrationError::notAvailable);
    EXPECT_EQ(tokens, 0);
}

} // namespace
} // namespace tavrin::notifications

#include "NotificationsTest.moc"
