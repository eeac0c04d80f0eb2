/*
 * Checks that one SingleInstance per folder can claim it and that later ones pass their optional
 * URL to the holder. The first claim returns Running, a later one returns Elsewhere, and handOver
 * then reaches the holder as a handedOver signal. Both sides live in this one process, so the
 * tests must run the event loop before they look at what arrived.
 */
#include "app/SingleInstance.h"
#include "platform/settings/AppContainer.h"
#include "support/TestFolder.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <gtest/gtest.h>
#include <vector>

using namespace tavrin;
using namespace tavrin::app;

namespace {

struct SingleInstanceTest : ::testing::Test {
    // A fatal failure here skips the test body, so no instance is tried on a folder that didn't
    // open.
    void SetUp() override { ASSERT_TRUE(AppContainer::open(folder.path())); }
    test::TestFolder folder;
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsUrlToTheRunningOne) {
    SingleInstance running(folder.path());
    ASSERT_EQ(running.claim(), SingleInstance::Claim::Running);
    std::vector<std::optional<QUrl>> received;
    QObject::connect(&running, &SingleInstance::handedOver, [&](const std::optional<QUrl>& url) { received.push_back(url); });

    SingleInstance later(folder.path());
    ASSERT_EQ(later.claim(), SingleInstance::Claim::Elsewhere);
    ASSERT_TRUE(later.handOver(QUrl(QStringLiteral("tavrin-vask://settings"))));
    // A start without a URL is delivered too, as an empty optional, so the wait below expects two
    // signals.
    ASSERT_TRUE(later.handOver(std::nullopt));
    ASSERT_TRUE(test::runEventLoopUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0], QUrl(QStringLiteral("tavrin-vask://settings")));
    EXPECT_EQ(received[1], std::nullopt);
}

TEST_F(SingleInstanceTest, AnotherFolderHasItsOwnInstance) {
    test::TestFolder other;
    ASSERT_TRUE(AppContainer::open(other.path()));
    SingleInstance first(folder.path());
    SingleInstance second(other.path());
    EXPECT_EQ(first.claim(), SingleInstance::Claim::Running);
    EXPECT_EQ(second.claim(), SingleInstance::Claim::Running);
    EXPECT_NE(SingleInstance::socketName(folder.path()), SingleInstance::socketName(other.path()));
}

TEST_F(SingleInstanceTest, TheFolderIsFreeOnceTheRunningOneEnds) {
    {
        // The inner scope destroys the holder, which frees the folder. The later Elsewhere shows
        // that the next instance really holds it.
        SingleInstance running(folder.path());
        ASSERT_EQ(running.claim(), SingleInstance::Claim::Running);
    }
    SingleInstance next(folder.path());
    EXPECT_EQ(next.claim(), SingleInstance::Claim::Running);
    SingleInstance later(folder.path());
    EXPECT_EQ(later.claim(), SingleInstance::Claim::Elsewhere);
    EXPECT_TRUE(later.handOver(std::nullopt));
}

TEST_F(SingleInstanceTest, MalformedRequestsAreIgnored) {
    SingleInstance running(folder.path());
    ASSERT_EQ(running.claim(), SingleInstance::Claim::Running);
    std::vector<std::optional<QUrl>> received;
    QObject::connect(&running, &SingleInstance::handedOver, [&](const std::optional<QUrl>& url) { received.push_back(url); });

    for (const QByteArray& bad : {QByteArray("https://example.org\n"), QByteArray(4000, 'a') + '\n',
                                 QByteArray("tavrin-vask://unterminated")}) {
        QLocalSocket socket;
        // A raw socket can send bytes that handOver wouldn't: a foreign scheme, 4000 letters, and
        // a URL without the closing newline.
        socket.connectToServer(SingleInstance::socketName(folder.path()));
        ASSERT_TRUE(socket.waitForConnected(3000));
        socket.write(bad);
        ASSERT_TRUE(socket.waitForBytesWritten(3000));
        socket.disconnectFromServer();
    }
    // A good request after the bad ones still arrives, and alone.
    SingleInstance later(folder.path());
    ASSERT_EQ(later.claim(), SingleInstance::Claim::Elsewhere);
    ASSERT_TRUE(later.handOver(QUrl(QStringLiteral("tavrin-vask://after"))));
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !received.empty(); }));
    // The wait ends at the first signal. These extra turns let a wrongly accepted bad request show
    // up before the count is checked.
    for (int turn = 0; turn < 20; ++turn) {
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(received.size(), 1U);
    EXPECT_EQ(received[0], QUrl(QStringLiteral("tavrin-vask://after")));
}

} // namespace
