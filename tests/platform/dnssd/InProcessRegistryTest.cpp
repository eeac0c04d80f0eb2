/*
 * Exercises the in-process registry, which connects registrations, browsers, resolves and
 * availability watches without a network or daemon. Calls on the registry return an object and
 * report nothing at once; the handlers run later from the event loop, so the tests first check for
 * silence and then wait. Dropping the returned object ends its part: a registration is withdrawn,
 * and the others hear nothing more. The tests keep these objects in local variables for as long as
 * they should take effect.
 */
#include "platform/dnssd/InProcessRegistry.h"

#include "Recorders.h"
#include "platform/dnssd/DnsError.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

namespace tavrin::dnssd {
namespace {

const QString kType = QStringLiteral("_tavrin-cube._tcp");

ServiceName named(const QString& name, const QString& type = kType) {
    return {name, type};
}

// Builds the expected browse result, in which the registry names the loopback interface lo as the
// only place a service was seen. Without a txt argument the record is empty, which is also what a
// browser without TXT gets.
BrowseResult seen(const QString& name, TxtRecord txt = {}) {
    return {named(name), std::move(txt), {QStringLiteral("lo")}};
}

class InProcessRegistryTest : public ::testing::Test {
protected:
    InProcessRegistry registry;
};

TEST_F(InProcessRegistryTest, BrowserSeesRegistrationsOfItsTypeWithTxtUpdatesAndWithdrawal) {
    RegistrationRecorder registered;
    auto registration =
        registry.registerService(named(QStringLiteral("alpha")), 4242,
                                 {{QStringLiteral("kind"), QStringLiteral("phone")}}, registered.handler());
    // Same name but another type: it must neither conflict with the first registration nor show up
    // in the browser below.
    auto otherType = registry.registerService(
        named(QStringLiteral("alpha"), QStringLiteral("_tavrin-vask._tcp")), 4243, {}, ignoreEvents());
    BrowseRecorder browsed;
    auto browser = registry.browse(kType, true, browsed.onState(), browsed.onResults());
    // A handler called inside the call would run before the caller has stored the returned object.
    EXPECT_TRUE(registered.events.empty()) << "reported inside the call";
    EXPECT_TRUE(browsed.states.empty()) << "reported inside the call";

    // Waiting for the first result set is enough to check the other reports as well: the
    // registration was made before the browser, and the browser's state comes ahead of its
    // results.
    ASSERT_TRUE(waitForResultSets(browsed, 1));
    EXPECT_EQ(registered.events,
              (std::vector<RegistrationRecorder::Event>{{Registration::Event::Established, {}}}));
    EXPECT_EQ(browsed.states, (std::vector<BrowseRecorder::StateEvent>{{Browser::State::Ready, {}}}));
    EXPECT_EQ(*browsed.latest(), (std::vector{seen(QStringLiteral("alpha"),
                                                   {{QStringLiteral("kind"), QStringLiteral("phone")}})}));

    // An update replaces the whole record, so kind has to be given again to stay in it.
    registration->updateTxt(
        {{QStringLiteral("kind"), QStringLiteral("phone-offer")}, {QStringLiteral("v"), {}}});
    ASSERT_TRUE(waitForResultSets(browsed, 2));
    EXPECT_EQ(*browsed.latest(), (std::vector{seen(QStringLiteral("alpha"),
                                                   {{QStringLiteral("kind"), QStringLiteral("phone-offer")},
                                                    {QStringLiteral("v"), {}}})}));

    // Destroying the registration is how a service is withdrawn; the browser then gets a third
    // set, which is empty.
    registration.reset();
    ASSERT_TRUE(waitForResultSets(browsed, 3));
    EXPECT_TRUE(browsed.latest()->empty());
    // Changes in the results cause no further state reports: Ready is reported once.
    EXPECT_EQ(browsed.states.size(), 1u);
}

TEST_F(InProcessRegistryTest, ResultsHoldEveryServiceOfTheTypeSortedByName) {
    BrowseRecorder browsed;
    auto browser = registry.browse(kType, true, browsed.onState(), browsed.onResults());
    auto second = registry.registerService(named(QStringLiteral("zeta")), 1, {}, ignoreEvents());
    auto first = registry.registerService(named(QStringLiteral("beta")), 2, {}, ignoreEvents());
    // Waits for the content and not for a number of sets, since the two services may arrive
    // together or one after the other.
    ASSERT_TRUE(test::runEventLoopUntil(
        [&] { return browsed.latest() != nullptr && browsed.latest()->size() == 2; }));
    // zeta was registered first, yet beta leads: the order is by name and not by registration.
    EXPECT_EQ(*browsed.latest(), (std::vector{seen(QStringLiteral("beta")), seen(QStringLiteral("zeta"))}));
}

TEST_F(InProcessRegistryTest, BrowsingWithoutTxtGivesEmptyRecordsAndIgnoresTxtUpdates) {
    auto alpha = registry.registerService(named(QStringLiteral("alpha")), 1,
                                          {{QStringLiteral("kind"), QStringLiteral("mac")}}, ignoreEvents());
    BrowseRecorder browsed;
    auto browser = registry.browse(kType, false, browsed.onState(), browsed.onResults());
    ASSERT_TRUE(waitForResultSets(browsed, 1));
    // alpha was registered with a kind entry, but this browser did not ask for TXT and gets an
    // empty record.
    EXPECT_EQ(*browsed.latest(), (std::vector{seen(QStringLiteral("alpha"))}));

    // The update comes before the new registration, so a set wrongly caused by it would show up
    // ahead of the one with beta.
    alpha->updateTxt({{QStringLiteral("kind"), QStringLiteral("phone")}});
    auto beta = registry.registerService(named(QStringLiteral("beta")), 2, {}, ignoreEvents());
    ASSERT_TRUE(waitForResultSets(browsed, 2));
    // Lets a late third set arrive, if there is one, before the complete history is compared.
    ASSERT_TRUE(runPostedWork());
    EXPECT_EQ(browsed.resultSets, (std::vector<std::vector<BrowseResult>>{
                                      {seen(QStringLiteral("alpha"))},
                                      {seen(QStringLiteral("alpha")), seen(QStringLiteral("beta"))}}))
        << "a TXT change is no change to a browser without TXT";
}

TEST_F(InProcessRegistryTest, SecondRegistrationOfANameFailsAndTheFirstKeepsWorking) {
    RegistrationRecorder firstEvents;
    RegistrationRecorder secondEvents;
    auto first =
        registry.registerService(named(QStringLiteral("alpha")), 1000,
                                 {{QStringLiteral("owner"), QStringLiteral("first")}}, firstEvents.handler());
    // Only the name and type decide about a conflict; the different port and TXT do not make this
    // a separate service.
    auto second = registry.registerService(named(QStringLiteral("alpha")), 2000,
                                           {{QStringLiteral("owner"), QStringLiteral("second")}},
                                           secondEvents.handler());
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !secondEvents.events.empty(); }));
    // The refusal arrives through the handler. The call itself still returns an object, which is
    // used further down.
    EXPECT_EQ(secondEvents.events, (std::vector<RegistrationRecorder::Event>{
                                       {Registration::Event::Failed, dnsError(DnsError::NameConflict)}}));
    EXPECT_EQ(firstEvents.events,
              (std::vector<RegistrationRecorder::Event>{{Registration::Event::Established, {}}}));

    // The refused object shares its name with the live service, so neither an update nor its
    // destruction may touch the entry owned by the first.
    second->updateTxt({{QStringLiteral("owner"), QStringLiteral("second, updated")}});
    second.reset();
    BrowseRecorder browsed;
    auto browser = registry.browse(kType, true, browsed.onState(), browsed.onResults());
    ResolveRecorder resolved;
    auto resolve = registry.resolve(named(QStringLiteral("alpha")), resolved.handler());
    ASSERT_TRUE(waitForResultSets(browsed, 1));
    ASSERT_TRUE(test::runEventLoopUntil([&] { return resolved.calls == 1; }));
    // The record still says first, and the port below is still 1000 and not 2000, so nothing of
    // the second registration got through.
    EXPECT_EQ(*browsed.latest(), (std::vector{seen(QStringLiteral("alpha"),
                                                   {{QStringLiteral("owner"), QStringLiteral("first")}})}));
    ASSERT_TRUE(resolved.service);
    EXPECT_EQ(resolved.service->port, 1000);
}

TEST_F(InProcessRegistryTest, ResolveGivesLoopbackAddressesPortAndTxt) {
    // The TXT entry called port is plain data; the resolved port comes from the registration's own
    // argument.
    auto registration =
        registry.registerService(named(QStringLiteral("alpha")), 4242,
                                 {{QStringLiteral("port"), QStringLiteral("4242")}}, ignoreEvents());
    ResolveRecorder resolved;
    auto resolve = registry.resolve(named(QStringLiteral("alpha")), resolved.handler());
    EXPECT_EQ(resolved.calls, 0) << "answered inside the call";
    ASSERT_TRUE(test::runEventLoopUntil([&] { return resolved.calls > 0; }));
    // Drains the queue after the first answer, so that calls would show a second one.
    ASSERT_TRUE(runPostedWork());

    EXPECT_EQ(resolved.calls, 1);
    EXPECT_FALSE(resolved.error);
    ASSERT_TRUE(resolved.service);
    // Both loopback addresses are given, IPv4 before IPv6, and the comparison depends on that
    // order.
    EXPECT_EQ(resolved.service->addresses, (std::vector{QHostAddress(QHostAddress::LocalHost),
                                                        QHostAddress(QHostAddress::LocalHostIPv6)}));
    EXPECT_EQ(resolved.service->port, 4242);
    EXPECT_EQ(resolved.service->txt, (TxtRecord{{QStringLiteral("port"), QStringLiteral("4242")}}));
}

TEST_F(InProcessRegistryTest, ResolveOfAnUnregisteredServiceFailsWithADnsError) {
    auto registration = registry.registerService(named(QStringLiteral("alpha")), 4242, {}, ignoreEvents());
    // One service differs in its name and the other only in its type, so both parts must match for
    // a resolve to succeed.
    const ServiceName unknown[] = {named(QStringLiteral("beta")),
                                   named(QStringLiteral("alpha"), QStringLiteral("_tavrin-vask._tcp"))};
    for (const auto& service : unknown) {
        // A new recorder for each service keeps the count and error of the previous one out of the
        // checks.
        ResolveRecorder resolved;
        auto resolve = registry.resolve(service, resolved.handler());
        ASSERT_TRUE(test::runEventLoopUntil([&] { return resolved.calls > 0; }));
        EXPECT_FALSE(resolved.service);
        EXPECT_EQ(resolved.error, dnsError(DnsError::NoSuchRecord));
    }
}

TEST_F(InProcessRegistryTest, DestroyedObjectsGetNoCallbacks) {
    RegistrationRecorder registered;
    BrowseRecorder browsed;
    ResolveRecorder resolved;
    // This registration stays alive so that there is a service to browse, resolve and update after
    // the other objects are gone.
    auto keeper = registry.registerService(named(QStringLiteral("alpha")), 1, {}, ignoreEvents());
    auto registration = registry.registerService(named(QStringLiteral("beta")), 2, {}, registered.handler());
    auto browser = registry.browse(kType, true, browsed.onState(), browsed.onResults());
    auto resolve = registry.resolve(named(QStringLiteral("alpha")), resolved.handler());
    // All three are dropped before the event loop runs, while their first reports are still
    // outstanding. Those must be discarded, since the handlers point into recorders that an owner
    // may destroy next.
    browser.reset();
    registration.reset();
    resolve.reset();
    // Causes a change that the dropped browser would have been told about.
    keeper->updateTxt({{QStringLiteral("a"), QStringLiteral("b")}});
    ASSERT_TRUE(runPostedWork());

    EXPECT_TRUE(registered.events.empty());
    EXPECT_TRUE(browsed.states.empty());
    EXPECT_TRUE(browsed.resultSets.empty());
    EXPECT_EQ(resolved.calls, 0);
}

TEST_F(InProcessRegistryTest, AvailabilityWatchHearsTheCurrentStateThenEachChangeOnce) {
    AvailabilityRecorder watched;
    AvailabilityRecorder dropped;
    auto watch = registry.watchAvailability(watched.handler());
    auto droppedWatch = registry.watchAvailability(dropped.handler());
    EXPECT_TRUE(watched.reports.empty()) << "reported inside the call";
    // Dropped before its first report was delivered, so even the current state must not reach it.
    droppedWatch.reset();

    registry.setAvailability(Availability::NotRunning);
    // Setting the same state again is no change and must not give a report of its own.
    registry.setAvailability(Availability::NotRunning);
    registry.setAvailability(Availability::Running);
    ASSERT_TRUE(runPostedWork());
    // The first Running is the state from when the watch began. It is delivered although the state
    // has changed before the loop runs, so reports are queued one by one and not merged into the
    // latest.
    const std::vector<Availability> expected{Availability::Running, Availability::NotRunning,
                                             Availability::Running};
    EXPECT_EQ(watched.reports, expected);
    EXPECT_TRUE(dropped.reports.empty());
}

TEST(InProcessRegistry, ObjectsMayOutliveTheRegistry) {
    auto registry = std::make_unique<InProcessRegistry>();
    BrowseRecorder browsed;
    auto browser = registry->browse(kType, true, browsed.onState(), browsed.onResults());
    auto registration = registry->registerService(named(QStringLiteral("alpha")), 1, {}, ignoreEvents());
    // The browser and the registration are still held here, so what they need must stay alive
    // without the registry object.
    registry.reset();
    ASSERT_TRUE(waitForResultSets(browsed, 1));
    // Withdrawal has to work without the registry too, and the remaining browser must still hear
    // of it.
    registration.reset();
    ASSERT_TRUE(waitForResultSets(browsed, 2));
    EXPECT_TRUE(browsed.latest()->empty());
}

} // namespace
} // namespace tavrin::dnssd
