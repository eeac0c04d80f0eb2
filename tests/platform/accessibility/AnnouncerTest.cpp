/*
 * Checks that an announcement reaches three places, the kept list, the announced signal and the
 * log, that an empty text reaches neither list nor signal, and that the list has a fixed maximum
 * length.
 */
#include "platform/accessibility/Announcer.h"

#include "support/LogCapture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tavrin::accessibility {
namespace {

TEST(Announcer, LogsKeepsAndSignalsEachAnnouncement) {
    test::LogCapture log;
    Announcer announcer;
    QSignalSpy spy(&announcer, &Announcer::announced);
    announcer.announce(QStringLiteral("Saved to Files. report.pdf"));
    announcer.announce(QString());

    EXPECT_EQ(announcer.announcements(), QStringList{QStringLiteral("Saved to Files. report.pdf")});
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.front().front().toString(), QStringLiteral("Saved to Files. report.pdf"));
    EXPECT_TRUE(log.contains(QStringLiteral("local.tavrin-vask.Accessibility: Announcement: Saved to Files. report.pdf")));
}

TEST(Announcer, KeepsOnlyTheLatest) {
    Announcer announcer;
    // Runs three past the limit, so 0, 1 and 2 drop off the front: 3 is the oldest left and kept +
    // 2 the newest.
    for (int i = 0; i < Announcer::kept + 3; ++i) {
        announcer.announce(QString::number(i));
    }
    ASSERT_EQ(announcer.announcements().size(), Announcer::kept);
    EXPECT_EQ(announcer.announcements().front(), QStringLiteral("3"));
    EXPECT_EQ(announcer.announcements().back(), QString::number(Announcer::kept + 2));
}

} // namespace
} // namespace tavrin::accessibility
