/*
 * Checks the set-up of web notifications through a URL that the web app opens on the phone. The
 * fragment is decoded and measured first, then the request is relayed to the desktop, sent again
 * after a reconnect, and ended by an answer, a time-out or a desktop without support. URLs are
 * taken only within a window that the user's choice opens, and the fixture makes that choice for
 * each test. The last test covers how the web app's address is picked from the bundle.
 */
#include "app/models/NotificationSetup.h"
#include "platform/settings/Bundle.h"

#include <gtest/gtest.h>

namespace tavrin::app {
namespace {

// The step of 7 is odd, so the low byte takes all 256 values before it repeats and a payload with
// shifted or lost bytes does not compare equal.
QByteArray bytes(int size) {
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i) {
        data[i] = static_cast<char>(i * 7 + 3);
    }
    return data;
}

// The URL-safe alphabet without padding is the form the parser takes. The refused cases below
// include padding.
QString fragmentOf(const QByteArray& data) {
    return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QUrl setupUrl(const QString& fragment, const QString& prefix = QStringLiteral("tavrin-vask://notifications")) {
    return QUrl(prefix + QLatin1Char('#') + fragment);
}

TEST(NotificationRegistrationTest, AcceptsOnlyTheExactFormAndSizes) {
    const QByteArray largest = bytes(4096);
    const QString largestFragment = fragmentOf(largest);
    // 4096 bytes are 1365 groups of three and one byte over: 1365 * 4 + 2 = 5462 characters, the
    // longest fragment that is taken.
    ASSERT_EQ(largestFragment.size(), 5462);
    EXPECT_EQ(notificationRegistration(setupUrl(largestFragment)), largest);
    // "-" and "_" stand for "+" and "/".
    EXPECT_EQ(notificationRegistration(setupUrl(QStringLiteral("-_8"))), QByteArray::fromBase64("+/8="));

    const QString valid = fragmentOf(bytes(10));
    struct Case {
        const char* what;
        QUrl url;
    };
    // Each row breaks one rule and leaves the rest in order, so a refusal points at that rule.
    // 4097 bytes also encode to 5463 characters, just over the limit, and five characters leave a
    // remainder of 1 when divided by 4, which no base64 text can have.
    const Case refused[] = {
        {"5463 characters", setupUrl(largestFragment + QLatin1Char('A'))},
        {"4097 bytes", setupUrl(fragmentOf(bytes(4097)))},
        {"length with remainder 1", setupUrl(QStringLiteral("AAAAA"))},
        {"character outside the alphabet", setupUrl(QStringLiteral("AA*A"))},
        {"standard base64 padding", setupUrl(QStringLiteral("AA%3D%3D"))},
        {"empty fragment", setupUrl(QString())},
        {"no fragment", QUrl(QStringLiteral("tavrin-vask://notifications"))},
        {"path /", setupUrl(valid, QStringLiteral("tavrin-vask://notifications/"))},
        {"query", setupUrl(valid, QStringLiteral("tavrin-vask://notifications?a=1"))},
        {"empty query", setupUrl(valid, QStringLiteral("tavrin-vask://notifications?"))},
        {"port", setupUrl(valid, QStringLiteral("tavrin-vask://notifications:443"))},
        {"user", setupUrl(valid, QStringLiteral("tavrin-vask://me@notifications"))},
        {"user and password", setupUrl(valid, QStringLiteral("tavrin-vask://me:pw@notifications"))},
        {"other host", setupUrl(valid, QStringLiteral("tavrin-vask://notification"))},
        {"other scheme", setupUrl(valid, QStringLiteral("https://notifications"))},
        {"no host", setupUrl(valid, QStringLiteral("tavrin-vask:notifications"))},
    };
    for (const auto& entry : refused) {
        EXPECT_FALSE(notificationRegistration(entry.url)) << entry.what;
    }
}

class FakeRelay final : public RegistrationRelay {
public:
    bool isConnected() const override { return connected; }
    bool supportsWebPushSetup() const override { return supports; }
    bool send(const QUuid& id, const QByteArray& data) override {
        // Recorded before the result is returned, so the list counts attempts to send.
        sent.push_back({id, data});
        return sends;
    }

    bool connected = true;
    bool supports = true;
    bool sends = true;
    std::vector<NotificationSetupRequest> sent;
};

class NotificationSetupTest : public ::testing::Test {
protected:
    // Opens the window in which URLs are taken. It starts at the scheduler's first moment, so the
    // tests of the ten minutes can count from there.
    NotificationSetupTest() { setup.userChoseSetUp(); }

    // The size sets the payload, which lets a test make two URLs with different data.
    QUrl validUrl(int size = 16) const { return setupUrl(fragmentOf(bytes(size))); }

    ManualScheduler scheduler;
    FakeRelay relay;
    QStringList announced;
    // Declared last because it works with the scheduler, the relay and the list of announcements
    // above it.
    NotificationSetup setup{scheduler, relay, [this](const QString& text) { announced << text; }};
};

const QString kTimeout = QStringLiteral(
    "Open Tavrin on your paired Mac and connect both devices to the same network, then try again.");

TEST_F(NotificationSetupTest, RelaysOnceAndShowsTheAcceptedAnswerFor4Seconds) {
    setup.receiveUrl(validUrl(16));
    ASSERT_TRUE(setup.pending());
    ASSERT_EQ(relay.sent.size(), 1u);
    EXPECT_EQ(relay.sent[0].id, setup.pending()->id);
    EXPECT_EQ(relay.sent[0].data, bytes(16));
    scheduler.advance(5);
    // While the connection holds, waiting does not send the request a second time.
    EXPECT_EQ(relay.sent.size(), 1u);

    const QUuid id = setup.pending()->id;
    setup.receiveAnswer(QUuid::createUuid(), true); // someone else's answer
    EXPECT_TRUE(setup.pending());
    setup.receiveAnswer(id, true);
    EXPECT_FALSE(setup.pending());
    // The toast carries the id of the answered request, so it can be told from the toast of a
    // later one.
    EXPECT_EQ(setup.toast(), id);
    EXPECT_EQ(announced, QStringList{QStringLiteral("Notifications are on")});

    scheduler.advance(3.99);
    EXPECT_TRUE(setup.toast());
    scheduler.advance(0.01);
    EXPECT_FALSE(setup.toast());
    // The time-out of the answered request never follows.
    scheduler.advance(20);
    EXPECT_FALSE(setup.message());
}

TEST_F(NotificationSetupTest, TimesOutAfter15SecondsAndSendsAgainAfterAReconnect) {
    setup.receiveUrl(validUrl());
    scheduler.advance(2);
    // The second without a connection is long enough for the set-up to notice the loss. Within a
    // quarter of a second after the reconnect the request goes out again under the same id, so an
    // answer to either sending fits.
    relay.connected = false;
    scheduler.advance(1);
    relay.connected = true;
    scheduler.advance(0.25);
    EXPECT_EQ(relay.sent.size(), 2u);
    EXPECT_EQ(relay.sent[1].id, relay.sent[0].id);

    // The virtual clock starts at 1000. The 15 seconds run from the arrival of the URL and are not
    // extended by the second sending about three seconds later.
    scheduler.advanceTo(1000 + 14.9);
    EXPECT_TRUE(setup.pending());
    EXPECT_FALSE(setup.message());
    scheduler.advanceTo(1000 + 15);
    EXPECT_FALSE(setup.pending());
    EXPECT_EQ(setup.message(), kTimeout);
    // The end also stops the repeated look at the connection, so nothing is left to wake up.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(NotificationSetupTest, AnswersAndDesktopsWithoutSupportEndWithTheirTexts) {
    setup.receiveUrl(validUrl());
    setup.receiveAnswer(setup.pending()->id, false);
    EXPECT_EQ(setup.message(),
              QStringLiteral("Couldn’t connect. In the Tavrin web app, turn off notifications and enable them again."));
    EXPECT_FALSE(setup.toast());

    // A new URL clears the alert; a desktop without web push ends it at once, unsent.
    relay.supports = false;
    // Without a connection the desktop's support is not judged yet, so the request stays pending
    // with no message. The first look after the reconnect ends it.
    relay.connected = false;
    // This URL is taken although the user did not choose again: a refused answer leaves the window
    // open, unlike an accepted one.
    setup.receiveUrl(validUrl());
    EXPECT_FALSE(setup.message());
    relay.connected = true;
    scheduler.advance(0.25);
    EXPECT_FALSE(setup.pending());
    EXPECT_EQ(setup.message(), QStringLiteral("Update Tavrin on your Mac, then try again."));
    // The one sending is that of the first request.
    EXPECT_EQ(relay.sent.size(), 1u);
    setup.dismissMessage();
    EXPECT_FALSE(setup.message());
}

TEST_F(NotificationSetupTest, ASecondUrlReplacesThePendingOne) {
    setup.receiveUrl(validUrl(8));
    const QUuid first = setup.pending()->id;
    scheduler.advance(10);
    setup.receiveUrl(validUrl(9));
    const QUuid second = setup.pending()->id;
    ASSERT_NE(first, second);
    // The late answer to the replaced request has an id that no longer fits, so its refusal shows
    // no message.
    setup.receiveAnswer(first, false);
    EXPECT_FALSE(setup.message());
    // The second has its own 15 seconds.
    scheduler.advance(14);
    // 24 seconds after the first URL but 14 after the second, so the first one's time-out must
    // have gone with it.
    EXPECT_TRUE(setup.pending());
    setup.receiveAnswer(second, true);
    EXPECT_EQ(setup.toast(), second);
}

TEST_F(NotificationSetupTest, AUrlIsTakenUntilTenMinutesAfterTheChoice) {
    scheduler.advance(599.9);
    setup.receiveUrl(validUrl());
    EXPECT_TRUE(setup.pending());
}

TEST_F(NotificationSetupTest, UrlsTheUserDidNotAskForAreIgnored) {
    ManualScheduler otherScheduler;
    // This set-up was not told of a choice, so it ignores a URL that the fixture's own set-up
    // would take.
    NotificationSetup unasked{otherScheduler, relay, {}};
    unasked.receiveUrl(validUrl());
    EXPECT_FALSE(unasked.pending());

    // The window closes ten minutes after the choice, and with the accepted answer.
    scheduler.advance(600.0);
    setup.receiveUrl(validUrl());
    EXPECT_FALSE(setup.pending());
    setup.userChoseSetUp();
    setup.receiveUrl(validUrl());
    setup.receiveAnswer(setup.pending()->id, true);
    setup.receiveUrl(validUrl());
    EXPECT_FALSE(setup.pending());
    // Of the four URLs in this test one was relayed, the one between the second choice and the
    // accepted answer.
    EXPECT_TRUE(relay.sent.size() == 1u);
}

} // namespace
} // namespace tavrin::app

namespace tavrin::app {
namespace {

TEST(NotificationWebAppTest, TheBundlesAddressOnlyWhenItIsAPlainHttpsAddress) {
    // The fallback that the rows with a null expectation must return.
    const QUrl compiled(QString::fromLatin1(kDefaultNotificationWebApp));
    EXPECT_EQ(compiled.scheme(), QStringLiteral("https"));
    // A configured address has to be https with a host and without a user name. Its path and query
    // are kept as they are, and whatever breaks a rule gives the compiled address rather than an
    // empty one.
    const struct {
        const char* configured;
        const char* expected; // nullptr: the compiled address
    } cases[] = {
        {nullptr, nullptr},
        {"https://push.example/setup?from=phone", "https://push.example/setup?from=phone"},
        {"http://push.example/setup", nullptr},
        {"https://me@push.example/", nullptr},
        {"https:///no-host", nullptr},
        {"file:///etc/passwd", nullptr},
        {"not a url", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured ? c.configured : "(none)");
        QVariantMap info;
        // The null row leaves the key out altogether, which differs from a key with a bad value.
        if (c.configured) {
            info.insert(QString::fromLatin1(kNotificationWebAppKey), QString::fromLatin1(c.configured));
        }
        const Bundle bundle(QStringLiteral("local.test"), info);
        EXPECT_EQ(notificationWebApp(bundle), c.expected ? QUrl(QString::fromLatin1(c.expected)) : compiled);
    }
}

} // namespace
} // namespace tavrin::app
