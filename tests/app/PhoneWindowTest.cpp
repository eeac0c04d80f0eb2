#include "app/PhoneWindow.h"
#include "platform/pasteboard/MemoryPasteboard.h"
#include "session/LinkSession.h"
#include "support/TestFolder.h"
#include "support/PrivateBus.h"

#include <QGuiApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {

struct PhoneWindowTest : ::testing::Test {
    void SetUp() override {
        // Discovery stays inside the process: no daemon, no network.
        qputenv("TAVRIN_DNSSD_BACKEND", "in-process");
        opened = session::LinkSession::open({link::Role::Phone, false, folder.path(), QStringLiteral("Ana phone"),
                                             std::nullopt, false},
                                            pasteboard);
        ASSERT_TRUE(opened.session) << opened.error.toStdString();
    }

    test::TestFolder folder;
    pasteboard::MemoryPasteboard pasteboard;
    session::LinkSession::Opened opened;
};

TEST_F(PhoneWindowTest, ClosingTheWindowQuitsAndDeactivatesTheLink) {
    link::TavrinLink& link = opened.session->link();
    app::PhoneWindow phone(link, ui::PhoneProfile::midSizePhone(), test::missingBus());
    ASSERT_TRUE(phone.window());
    EXPECT_EQ(phone.window()->size(), QSize(393, 852));
    link.setActive(true);

    QTimer::singleShot(0, phone.window(), [&] { phone.window()->close(); });
    // Only a bound for a broken build: a working one quits at the close.
    QTimer bound;
    bound.callOnTimeout([] { QGuiApplication::exit(1); });
    bound.start(20000);
    EXPECT_EQ(QGuiApplication::exec(), 0);
    EXPECT_FALSE(link.isActive());
}

} // namespace
