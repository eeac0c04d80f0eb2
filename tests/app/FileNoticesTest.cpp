/*
 * Checks which file events `FileNotices` shows as a notice, which it speaks, and how long a notice
 * stays. The fixture collects spoken texts in a list and supplies a scheduler that moves only when
 * a test advances it. A notice therefore stays up through a whole test unless time is moved,
 * another notice replaces it or it is cleared.
 */
#include "app/models/FileNotices.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tavrin::app {
namespace {

using link::Destination;
using link::FileReception;

class FileNoticesTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    QStringList spoken;
    // Declared last because it uses the scheduler and its callback writes to `spoken`; members are
    // destroyed in reverse order, so both outlive it.
    FileNotices notices{scheduler, [this](const QString& text) { spoken << text; }};
};

TEST_F(FileNoticesTest, ReceptionEventsAreSpokenAndFailuresShown) {
    notices.showFileNotice(FileReception::started(1.0));
    notices.showFileNotice(FileReception::saved(u"a.jpg"_s, Destination::Photos, u"id"_s, 2.0, false));
    notices.showFileNotice(FileReception::saved(u"b.jpg"_s, Destination::Photos, u"id"_s, 2.0, true));
    notices.showFileNotice(FileReception::saved(u"c.pdf"_s, Destination::Files, {}, 2.0, true));
    notices.showFileNotice(FileReception::interrupted());
    // Comparing the whole list also proves the silences: the start, the interruption and "a.jpg",
    // whose last argument is false, add nothing.
    EXPECT_EQ(spoken, (QStringList{u"Saved to Photos. b.jpg"_s, u"Saved to Files. c.pdf"_s}));
    EXPECT_FALSE(notices.notice());

    // The events are stored as functions because they go through two different methods, and each
    // must run only when its turn comes in the loop.
    const struct {
        std::function<void()> event;
        QString text;
        QString symbol;
        QString spoken;
    } cases[] = {
        {[&] { notices.showFileNotice(FileReception::photoSaveFailed(u"p.heic"_s, true)); },
         u"Allow Tavrin to add photos in Settings"_s, u"exclamationmark.circle.fill"_s,
         u"Allow Tavrin to add photos in Settings. p.heic"_s},
        {[&] { notices.showFileNotice(FileReception::photoSaveFailed(u"p.heic"_s, false)); },
         u"Couldn’t save to Photos"_s, u"exclamationmark.circle.fill"_s, u"Couldn’t save to Photos. p.heic"_s},
        {[&] { notices.showPhotoFallbackNotice(u"m.mov"_s, true); },
         u"Saved to Files. Allow Photos access in Settings."_s, u"folder"_s,
         u"Saved to Files. Allow Photos access in Settings. m.mov"_s},
        {[&] { notices.showPhotoFallbackNotice(u"m.mov"_s, false); },
         u"Photos couldn’t import this item. Saved to Files."_s, u"folder"_s,
         u"Photos couldn’t import this item. Saved to Files. m.mov"_s},
    };
    // The scheduler never advances here, so the previous notice is still up when the next event
    // runs. The text comparison, not the mere presence of a notice, shows that it was replaced.
    for (const auto& c : cases) {
        c.event();
        ASSERT_TRUE(notices.notice());
        EXPECT_EQ(notices.notice()->text, c.text);
        EXPECT_EQ(notices.notice()->symbol, c.symbol);
        EXPECT_EQ(spoken.last(), c.spoken);
    }
}

TEST_F(FileNoticesTest, AReceptionThisDeviceCouldNotStoreSaysWhy) {
    const struct {
        link::StorageFailure failure;
        QString text;
    } cases[] = {
        {link::StorageFailure::NoSpace, u"Couldn’t save: there is no space left on this device."_s},
        {link::StorageFailure::NoPermission,
         u"Couldn’t save: this device may not write where the file goes."_s},
        {link::StorageFailure::InputOutput, u"Couldn’t save: this device's disk reported an error."_s},
        {link::StorageFailure::LibraryInUse,
         u"Couldn’t save: another program is using the file list of this data folder."_s},
    };
    // Unlike the failed photo saves, these events carry no file name, so the spoken text equals
    // the shown one.
    for (const auto& c : cases) {
        notices.showFileNotice(FileReception::interrupted(c.failure));
        ASSERT_TRUE(notices.notice());
        EXPECT_EQ(notices.notice()->text, c.text);
        EXPECT_EQ(notices.notice()->symbol, u"exclamationmark.circle.fill"_s);
        EXPECT_EQ(spoken.last(), c.text);
    }

    // The peer or the link ending a reception is not this device's failure: nothing new is shown or said.
    const QUuid shown = notices.notice()->id;
    // The notice's id and the length of the list are kept because comparing texts would miss the
    // same message being shown or spoken a second time.
    const qsizetype said = spoken.size();
    notices.showFileNotice(FileReception::interrupted());
    notices.showFileNotice(FileReception::interruptedByPhotoAccessChange());
    EXPECT_EQ(notices.notice()->id, shown);
    EXPECT_EQ(spoken.size(), said);
}

// The first notice, shown at 0, would end at 4 seconds. The second, shown at 3, must last until 7:
// it is still there at 6.9, which the first one's timer would have prevented, and gone at 7.0.
TEST_F(FileNoticesTest, ANewerNoticeRestartsTheFourSeconds) {
    notices.showPhotoFallbackNotice(u"one"_s, false);
    const QUuid first = notices.notice()->id;
    scheduler.advance(3);
    notices.showPhotoFallbackNotice(u"two"_s, false);
    EXPECT_NE(notices.notice()->id, first);
    scheduler.advance(3.9);
    EXPECT_TRUE(notices.notice());
    scheduler.advance(0.1);
    EXPECT_FALSE(notices.notice());

    notices.showPhotoFallbackNotice(u"three"_s, true);
    notices.clear();
    EXPECT_FALSE(notices.notice());
    // Clearing must also cancel the pending expiry; a timer left behind could later act on a newer
    // notice.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

} // namespace
} // namespace tavrin::app
