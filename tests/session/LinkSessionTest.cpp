#include "session/LinkSession.h"

#include "platform/pasteboard/MemoryPasteboard.h"
#include "support/TestFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace tavrin::session::test {
namespace {

class LinkSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Discovery stays inside the process: no daemon, no network.
        qputenv("TAVRIN_DNSSD_BACKEND", "in-process");
    }

    LinkSession::Opened open(link::Role role) {
        return LinkSession::open(
            {role, false, folder.path(), QStringLiteral("Ana phone"), std::nullopt, false}, pasteboard);
    }

    tavrin::test::TestFolder folder;
    pasteboard::MemoryPasteboard pasteboard;
};

TEST_F(LinkSessionTest, ThePhoneStartsBeforeItsPhotoLibraryIsOpenAndAttachesItLater) {
    auto opened = open(link::Role::Phone);
    ASSERT_TRUE(opened.session) << opened.error.toStdString();
    std::optional<QString> problem;
    opened.session->onLibraryProblem([&](const QString& why) { problem = why; });
    // The library is read on its worker and handed over on a later turn.
    EXPECT_FALSE(opened.session->librariesReady());
    EXPECT_TRUE(tavrin::test::runEventLoopUntil([&] { return opened.session->librariesReady(); }));
    EXPECT_FALSE(problem);
}

TEST_F(LinkSessionTest, ThePeerHasNoLibrariesToWaitFor) {
    auto opened = open(link::Role::Mac);
    ASSERT_TRUE(opened.session) << opened.error.toStdString();
    EXPECT_TRUE(opened.session->librariesReady());
}

TEST_F(LinkSessionTest, APhotoLibraryThatCannotBeOpenedIsReportedAfterTheStart) {
    // A file where the library's folder belongs.
    QFile blocker(folder.path() + QStringLiteral("/PhotoLibrary"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    auto opened = open(link::Role::Phone);
    ASSERT_TRUE(opened.session) << opened.error.toStdString();
    std::optional<QString> problem;
    opened.session->onLibraryProblem([&](const QString& why) { problem = why; });
    ASSERT_TRUE(tavrin::test::runEventLoopUntil([&] { return problem.has_value(); }));
    EXPECT_TRUE(problem->startsWith(QStringLiteral("cannot open the photo library in ") + folder.path()))
        << problem->toStdString();
    EXPECT_FALSE(opened.session->librariesReady());

    // Told at once to whoever asks after it is known.
    std::optional<QString> told;
    opened.session->onLibraryProblem([&](const QString& why) { told = why; });
    EXPECT_EQ(told, problem);
}

} // namespace
} // namespace tavrin::session::test
