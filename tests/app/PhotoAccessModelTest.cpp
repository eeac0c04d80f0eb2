/*
 * Drives PhotoAccessModel through the states a photo library can report and checks what it offers
 * the screen and what a tap sets off: a request held in the authorization fake's pending list, or
 * an address passed to the opener. After set() on the fake a test builds the model or calls
 * refresh() before it expects the new status; answer() instead completes the waiting request. The
 * last test replaces the fake with two clients of one real store, where a follower calls
 * refresh().
 */
#include "AppFakes.h"
#include "ScreenFakes.h"

#include "platform/photostore/PhotoStore.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

namespace tavrin::app {
namespace {

using photostore::AuthorizationStatus;

void countUsableChanges(PhotoAccessModel& model, int& count) {
    // The count is captured by reference, so it must be alive whenever the signal fires; with the
    // model as context, the connection ends with it.
    QObject::connect(&model, &PhotoAccessModel::usableChanged, &model, [&count] { ++count; });
}

struct PhotoAccessModelTest : ::testing::Test {
    test::FixedPhotoAuthorization authorization{AuthorizationStatus::NotDetermined};
    app::fakes::RecordingUrlOpener opener;
};

TEST_F(PhotoAccessModelTest, ADoubleTapStartsOneRequestAndTheAnswerShowsTheWorkspace) {
    PhotoAccessModel model(authorization, opener);
    int usable = 0;
    countUsableChanges(model, usable);
    EXPECT_TRUE(model.known());
    EXPECT_FALSE(model.usable());

    model.requestAccess();
    model.requestAccess();
    // The second tap finds the first request still open and adds none: one entry, not two.
    EXPECT_EQ(authorization.pending.size(), 1u);
    EXPECT_TRUE(model.requesting());

    authorization.answer(AuthorizationStatus::Limited);
    EXPECT_FALSE(model.requesting());
    EXPECT_TRUE(model.usable());
    // Limited counts as usable, and the step from false to true is signalled once.
    EXPECT_EQ(usable, 1);
    EXPECT_TRUE(opener.opened.empty());
}

// The desktop has no settings screen to lead to: what the settings would let the user do is said on the
// screen from the first tap on, until access is no longer denied.
TEST_F(PhotoAccessModelTest, DeniedLeadsToTheSettingsWithoutARequest) {
    authorization.set(AuthorizationStatus::Denied);
    PhotoAccessModel model(authorization, opener, QStringLiteral("allow it there"));
    EXPECT_EQ(model.settingsHint(), QString());
    model.requestAccess();
    EXPECT_TRUE(authorization.pending.empty());
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], urls::settingsUrl());
    EXPECT_FALSE(model.requesting());
    EXPECT_EQ(model.settingsHint(), QStringLiteral("allow it there"));

    authorization.set(AuthorizationStatus::Authorized);
    model.refresh();
    EXPECT_EQ(model.settingsHint(), QString());
    authorization.set(AuthorizationStatus::Denied);
    model.refresh();
    // Access in between makes the model forget the tap, not merely hide the text: denied and
    // tapped gives the hint, authorized clears it, denied again leaves it empty.
    EXPECT_EQ(model.settingsHint(), QString()) << "shown again only after another tap";
}

TEST_F(PhotoAccessModelTest, RestrictedAndAuthorizedAskNothing) {
    for (const auto status : {AuthorizationStatus::Restricted, AuthorizationStatus::Authorized}) {
        authorization.set(status);
        PhotoAccessModel model(authorization, opener);
        model.requestAccess();
        EXPECT_EQ(model.restricted(), status == AuthorizationStatus::Restricted);
        EXPECT_EQ(model.usable(), status == AuthorizationStatus::Authorized);
    }
    // The fake and the opener are shared by both passes of the loop, so these two checks cover
    // both statuses.
    EXPECT_TRUE(authorization.pending.empty());
    EXPECT_TRUE(opener.opened.empty());
}

TEST_F(PhotoAccessModelTest, AGrantFromTheSettingsShowsOnTheNextRefresh) {
    authorization.set(std::nullopt); // the library still opens
    PhotoAccessModel model(authorization, opener);
    EXPECT_FALSE(model.known());
    model.requestAccess();
    // A tap while the status is unknown leaves no request waiting.
    EXPECT_TRUE(authorization.pending.empty());

    authorization.set(AuthorizationStatus::Denied);
    model.refresh();
    EXPECT_TRUE(model.known());
    EXPECT_FALSE(model.usable());

    int usable = 0;
    countUsableChanges(model, usable);
    authorization.set(AuthorizationStatus::Authorized);
    model.refresh();
    // Repeated on purpose: an unchanged status must not signal again, so the count stays at 1.
    model.refresh();
    EXPECT_TRUE(model.usable());
    EXPECT_EQ(usable, 1);
}

TEST_F(PhotoAccessModelTest, AnAnswerAfterTheModelWentChangesNothing) {
    {
        PhotoAccessModel model(authorization, opener);
        model.requestAccess();
    }
    // The request outlives its model here, so the answer must not reach the destroyed object.
    authorization.answer(AuthorizationStatus::Authorized);
    EXPECT_TRUE(authorization.pending.empty());
}

// tavrin-photos, standing in for the settings, allows access while the access screen shows: the screen
// gives way to the workspace without another click, and a later change of the library alone is no news.
TEST_F(PhotoAccessModelTest, APermissionGivenFromOutsideIsFollowedAtOnce) {
    using photostore::AccessLevel;
    using photostore::PhotoStore;
    tavrin::test::TestFolder folder;
    const QString library = PhotoStore::libraryFolder(folder.path());
    auto application = PhotoStore::openNow(library, {});
    auto settings = PhotoStore::openNow(library, {.client = photostore::Client::Owner});
    ASSERT_TRUE(application && settings);
    StorePhotoAuthorization storeAuthorization([&application] { return application.get(); });
    PhotoAccessModel model(storeAuthorization, opener);
    int followed = 0;
    // Declared after the model, so it is destroyed first and its callback cannot touch a model
    // already gone.
    PhotoAccessFollower follower(*application, [&] {
        ++followed;
        model.refresh();
    });
    EXPECT_FALSE(model.usable());

    settings->setAuthorizationStatus(AccessLevel::ReadWrite, AuthorizationStatus::Authorized);
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return model.usable(); }));
    EXPECT_EQ(followed, 1);

    settings->setAuthorizationStatus(AccessLevel::AddOnly, AuthorizationStatus::Authorized);
    // Waits until the application's own client sees the new status; otherwise the unchanged count
    // could just mean the news had not arrived.
    ASSERT_TRUE(tavrin::test::runEventLoopUntil(
        [&] { return application->authorizationStatus(AccessLevel::AddOnly) == AuthorizationStatus::Authorized; }));
    EXPECT_EQ(followed, 1);
}

} // namespace
} // namespace tavrin::app
