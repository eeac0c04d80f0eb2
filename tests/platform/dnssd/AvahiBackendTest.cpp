/*
 * Exercises the Avahi backend when the system bus cannot be reached, so the outcomes do not depend
 * on a daemon on the test machine. The fixture redirects the bus address before it builds the
 * backend and restores it afterwards. Timeouts run on a manual scheduler that the tests advance,
 * while callbacks arrive through the event loop; a test therefore moves the clock first and then
 * runs the loop.
 */
#include "platform/dnssd/AvahiBackend.h"

#include "Recorders.h"
#include "platform/dnssd/DnsError.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

namespace tavrin::dnssd {
namespace {

const QString kType = QStringLiteral("_tavrin-cube._tcp");

// Points the D-Bus system bus at a socket that does not exist, so no daemon can be reached.
class AvahiWithoutDaemonTest : public ::testing::Test {
protected:
    // The backend is built in the body, after the address is set, so that it can only see the
    // redirected bus. The members it takes, scheduler and options, are already constructed by
    // then.
    AvahiWithoutDaemonTest() {
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + folder.file(QStringLiteral("no-bus")).toUtf8());
        backend = std::make_unique<AvahiBackend>(scheduler, options);
    }
    ~AvahiWithoutDaemonTest() override {
        // The backend goes before the address is restored, so it never runs against the real bus.
        backend.reset();
        if (saved) {
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", *saved);
        } else {
            qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        }
    }

    // Read by the member initializer, before the constructor body overwrites the variable. An
    // unset variable is kept apart from an empty one, because the destructor must unset it again
    // in that case.
    std::optional<QByteArray> saved = qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS")
                                          ? std::optional(qgetenv("DBUS_SYSTEM_BUS_ADDRESS"))
                                          : std::nullopt;
    test::TestFolder folder;
    ManualScheduler scheduler;
    AvahiOptions options{.resolveTimeout = 5.0, .otherAddressWait = 0.25, .reconnectInterval = 0.01};
    std::unique_ptr<AvahiBackend> backend;
};

TEST_F(AvahiWithoutDaemonTest, BrowserWaitsWithADnsErrorRegistrationsWaitSilentlyAndTheDaemonIsNotRunning) {
    BrowseRecorder browsed;
    RegistrationRecorder registered;
    AvailabilityRecorder watched;
    auto browser = backend->browse(kType, true, browsed.onState(), browsed.onResults());
    auto registration =
        backend->registerService({QStringLiteral("alpha"), kType}, 4242, {}, registered.handler());
    auto watch = backend->watchAvailability(watched.handler());
    EXPECT_TRUE(browsed.states.empty()) << "reported inside the call";
    // Waits for both reports, since the browser and the watch are told separately and in no order
    // the test relies on.
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !browsed.states.empty() && !watched.reports.empty(); }));

    const std::vector<BrowseRecorder::StateEvent> waiting{
        {Browser::State::Waiting, dnsError(DnsError::ServiceNotRunning)}};
    EXPECT_EQ(browsed.states, waiting);

    // Reconnection attempts that fail again change nothing for the browser; a later browser waits too.
    BrowseRecorder later;
    auto laterBrowser = backend->browse(kType, false, later.onState(), later.onResults());
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !later.states.empty(); }));
    // Gives a repeated report time to arrive; without it the comparisons below could pass too
    // early.
    ASSERT_TRUE(runPostedWork());
    EXPECT_EQ(later.states, waiting);
    EXPECT_EQ(browsed.states, waiting);
    EXPECT_TRUE(browsed.resultSets.empty());
    EXPECT_TRUE(registered.events.empty());
    // Exactly one report is expected: failing again is no change of availability.
    EXPECT_EQ(watched.reports, std::vector{Availability::NotRunning});
}

TEST_F(AvahiWithoutDaemonTest, ResolveFailsWhenItsTimeIsUp) {
    ResolveRecorder resolved;
    auto resolve = backend->resolve({QStringLiteral("alpha"), kType}, resolved.handler());
    // With a timeout of 5.0 this stops at 4.9, where no answer may have been given; the next step
    // of 0.1 reaches the limit.
    scheduler.advance(options.resolveTimeout - 0.1);
    ASSERT_TRUE(runPostedWork());
    EXPECT_EQ(resolved.calls, 0);

    scheduler.advance(0.1);
    ASSERT_TRUE(test::runEventLoopUntil([&] { return resolved.calls > 0; }));
    // The wait above ends at the first answer, so the queue is drained once more to catch a second
    // one.
    ASSERT_TRUE(runPostedWork());
    EXPECT_EQ(resolved.calls, 1);
    EXPECT_FALSE(resolved.service);
    EXPECT_EQ(resolved.error, dnsError(DnsError::ServiceNotRunning));
}

TEST_F(AvahiWithoutDaemonTest, DestroyedObjectsGetNoCallbacks) {
    BrowseRecorder browsed;
    RegistrationRecorder registered;
    ResolveRecorder resolved;
    auto browser = backend->browse(kType, false, browsed.onState(), browsed.onResults());
    auto registration =
        backend->registerService({QStringLiteral("alpha"), kType}, 4242, {}, registered.handler());
    auto resolve = backend->resolve({QStringLiteral("alpha"), kType}, resolved.handler());
    // The objects go before the event loop has run, so reports already queued for them must be
    // dropped as well.
    browser.reset();
    registration.reset();
    resolve.reset();
    // Passes the moment at which the resolve would have failed, had it still existed.
    scheduler.advance(options.resolveTimeout);
    ASSERT_TRUE(runPostedWork());

    EXPECT_TRUE(browsed.states.empty());
    EXPECT_TRUE(registered.events.empty());
    EXPECT_EQ(resolved.calls, 0);
}

TEST_F(AvahiWithoutDaemonTest, ObjectsMayOutliveTheBackend) {
    ResolveRecorder resolved;
    auto resolve = backend->resolve({QStringLiteral("alpha"), kType}, resolved.handler());
    // The resolve is still pending here. It must end with an error all the same, whether that
    // comes from the backend's destruction or from the timeout below.
    backend.reset();
    scheduler.advance(options.resolveTimeout);
    ASSERT_TRUE(test::runEventLoopUntil([&] { return resolved.calls > 0; }));
    EXPECT_EQ(resolved.error, dnsError(DnsError::ServiceNotRunning));
}

} // namespace
} // namespace tavrin::dnssd
