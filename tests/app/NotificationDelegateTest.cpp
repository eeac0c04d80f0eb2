/*
 * Checks how notification permission, registration for a device token and the desktop link work
 * together. A registration first needs a ready link, then reads the permission status, asks the
 * user when that is undecided, and registers for a token or tells the desktop that there is none.
 * The fakes answer on virtual time, so a test can change the link between two steps. The token
 * comes later through a callback and is passed on or kept.
 */
#include "app/models/NotificationDelegate.h"
#include "AppFakes.h"
#include "platform/notifications/NotificationCenter.h"

#include <gtest/gtest.h>
#include <vector>

namespace tavrin::app {
namespace {

using namespace fakes;
using notifications::AuthorizationStatus;

// Records each update as an optional, so a message that there is no token, an empty element,
// differs from no message at all, an empty list.
class FakePushLink final : public PushLink {
public:
    bool readyForNativePush() const override { return ready; }
    void updateNativePush(const std::optional<QByteArray>& token) override { sent.push_back(token); }
    bool ready = true;
    std::vector<std::optional<QByteArray>> sent;
};

class NotificationDelegateTest : public ::testing::Test {
protected:
    void runRegistration(CancellationToken token = {}) {
        detach(delegate.registerOn(link, token));
        // Two seconds cover both waits of the fake centre, the status and the prompt's answer.
        scheduler.advance(2);
    }

    ManualScheduler scheduler;
    FakeCenter center{scheduler};
    FakeRemote remote;
    NotificationDelegate delegate{center, remote};
    // Shared so that a test can let the link go while the delegate still waits for a token.
    std::shared_ptr<FakePushLink> link = std::make_shared<FakePushLink>();
};

TEST_F(NotificationDelegateTest, EachStatusDecidesWhetherToAskAndRegister) {
    // The answer is what the user would say if asked. The denied row has a positive answer and
    // zero prompts, which shows that a refusal already given is not asked about again.
    const struct {
        AuthorizationStatus status;
        bool answer;
        int prompts;
        bool authorized;
    } cases[] = {
        {AuthorizationStatus::authorized, false, 0, true},  {AuthorizationStatus::provisional, false, 0, true},
        {AuthorizationStatus::ephemeral, false, 0, true},   {AuthorizationStatus::denied, true, 0, false},
        {AuthorizationStatus::notDetermined, true, 1, true}, {AuthorizationStatus::notDetermined, false, 1, false},
    };
    for (const auto& c : cases) {
        // A new delegate per row, so no permission or token from the row before can decide this
        // one.
        NotificationDelegate fresh{center, remote};
        center.status = c.status;
        center.answer = c.answer;
        center.prompts = 0;
        remote.registrations = 0;
        link->sent.clear();
        detach(fresh.registerOn(link, {}));
        scheduler.advance(2);
        EXPECT_EQ(center.prompts, c.prompts) << int(c.status);
        EXPECT_EQ(fresh.authorized(), c.authorized) << int(c.status);
        EXPECT_EQ(remote.registrations, c.authorized ? 1 : 0) << int(c.status);
        // Refusal tells the desktop that native push is off.
        EXPECT_EQ(link->sent, c.authorized ? std::vector<std::optional<QByteArray>>{}
                                           : std::vector<std::optional<QByteArray>>{std::nullopt});
    }
    // What the last prompt asked for: alerts and sounds, but no badge.
    EXPECT_TRUE(center.asked.alert && center.asked.sound && !center.asked.badge);
}

TEST_F(NotificationDelegateTest, TheTokenGoesToTheDesktopAndIsKeptWhenTheLinkIsGone) {
    center.status = AuthorizationStatus::authorized;
    runRegistration();
    ASSERT_TRUE(remote.last);
    // The callback the delegate gave when it registered. An empty token is not passed on to the
    // desktop.
    remote.last(QByteArray());
    EXPECT_TRUE(link->sent.empty());
    remote.last("token-1");
    EXPECT_EQ(link->sent, (std::vector<std::optional<QByteArray>>{QByteArray("token-1")}));

    // A token that arrives after the link object went stays for the next registration.
    link.reset();
    // Nobody can take the token now, so the delegate keeps it. The next registration sends it to
    // the new link without a further callback, though it still registers again, which makes two
    // registrations.
    remote.last("token-2");
    link = std::make_shared<FakePushLink>();
    runRegistration();
    EXPECT_EQ(link->sent, (std::vector<std::optional<QByteArray>>{QByteArray("token-2")}));
    EXPECT_EQ(remote.registrations, 2);

    // Denied later: the token is forgotten and the desktop told.
    center.status = AuthorizationStatus::denied;
    runRegistration();
    EXPECT_FALSE(delegate.token());
    EXPECT_EQ(link->sent.back(), std::nullopt);
    // A token that comes in after the refusal is dropped, so a late callback cannot bring native
    // push back.
    delegate.receivedDeviceToken("token-3");
    EXPECT_FALSE(delegate.token());
}

TEST_F(NotificationDelegateTest, ALinkThatGoesOrIsNotReadyChangesNothing) {
    link->ready = false;
    runRegistration();
    // The link is looked at before the user is asked, so a link that is not ready costs no prompt.
    EXPECT_EQ(center.prompts, 0);

    link->ready = true;
    center.answer = true;
    detach(delegate.registerOn(link, {}));
    scheduler.advance(1.5); // the prompt is up
    // The user's answer is yes, but the link is looked at again after the prompt. Nothing is sent,
    // registered or marked as authorized.
    link->ready = false;
    scheduler.advance(1);
    EXPECT_FALSE(delegate.authorized());
    EXPECT_TRUE(link->sent.empty());
    EXPECT_EQ(remote.registrations, 0);

    link->ready = true;
    CancellationSource cancel;
    detach(delegate.registerOn(link, cancel.token()));
    // Cancelled before the scheduler moves, so the registration is still at its first wait.
    cancel.cancel();
    scheduler.advance(3);
    EXPECT_FALSE(delegate.authorized());

    // A centre that fails counts as not authorized and leads to no registration.
    center.fails = true;
    runRegistration();
    EXPECT_FALSE(delegate.authorized());
    EXPECT_EQ(remote.registrations, 0);
}

} // namespace
} // namespace tavrin::app
