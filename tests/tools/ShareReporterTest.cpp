/*
 * Runs a real share session against a scripted link and compares, character by character, what the
 * reporter writes for a terminal. Each change of the session calls the reporter's update, which
 * writes to a string. Preparing is awaited on the real event loop; the sending after it moves only
 * when the manual scheduler is advanced.
 */
#include "ShareReporter.h"

#include "share/ScriptedShareLink.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

namespace tavrin::sharetool {
namespace {

// Grants access throughout, so that permission plays no part in the test.
class Allowed final : public link::PhotoAccess {
public:
    bool hasInteractiveAccess() const override { return true; }
};

// The session needs a request to answer, but its outcome is not looked at here.
class Ignored final : public share::ShareRequest {
public:
    void complete() override {}
    void cancel() override {}
};

TEST(ShareReporter, OnATerminalTheProgressIsOneBarRedrawnInPlace) {
    test::TestFolder folder;
    ManualScheduler scheduler;
    share::ScriptedShareLink link(scheduler);
    Allowed access;
    accessibility::Announcer announcer;
    SerialExecutor worker("share-reporter-test");
    Ignored request;
    auto session = share::ShareSession::make({scheduler, link, access, announcer, worker, folder.file(QStringLiteral("tmp"))},
                                             {{share::SharedItem::Kind::Text, QString(100, u'x'), std::nullopt}}, request);
    QString text;
    QTextStream stream(&text);
    ShareReporter reporter(stream, true);
    QObject::connect(session.get(), &share::ShareSession::changed, [&] { reporter.update(*session); });
    session->start();
    ASSERT_TRUE(test::runEventLoopUntil([&] { return session->phase().kind != share::ShareSession::Phase::Kind::Preparing; }));
    // Set before the desk connects, so that sending comes to rest at 50 percent and the bar can be
    // examined there.
    link.handedOverFraction = 0.5;
    link.connectDesk(QStringLiteral("Desk"));
    scheduler.advance(share::ShareSession::kSendDelay + 0.01);
    ASSERT_EQ(session->sentPercent(), 50);
    EXPECT_TRUE(text.contains(QStringLiteral("state: sending\n\r[                              ]   0% sending\x1b[K")))
        << "the bar below the state's line: " << text.toStdString();
    // The bar is 30 cells wide, so 50 percent fills 15. The carriage return goes back to the
    // line's start and the escape at the end erases what a longer line left behind.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r[###############               ]  50% sending\x1b[K"))) << text.toStdString();

    scheduler.advance(1);
    // The bar goes before the next line; the whole bar stays as a line of its own.
    EXPECT_TRUE(text.contains(QStringLiteral("% sending\x1b[K\r\x1b[Kprogress: [####################] 100%\n"
                                             "state: confirmed: Received on Mac\n")))
        << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("progress:")), 1) << "no line per percent";
    EXPECT_EQ(text.count(QStringLiteral("50% sending")), 1) << "an unchanged bar is not drawn again";
    // The reporter and its stream are destroyed before the session, to which the lambda above
    // stays connected, so the session is settled first.
    session->cancel();
    EXPECT_TRUE(test::runEventLoopUntil([&] { return session->isSettled(); }));
}

} // namespace
} // namespace tavrin::sharetool
