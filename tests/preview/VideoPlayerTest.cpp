#include "preview/VideoPlayer.h"

#include <gtest/gtest.h>

namespace tavrin::preview {
namespace {

TEST(VideoPlayer, TimesReadAsTheTimelineShowsThem) {
    const struct {
        qint64 milliseconds;
        const char* shown;
    } cases[] = {{0, "0:00"}, {999, "0:00"}, {7'400, "0:07"}, {61'000, "1:01"}, {750'000, "12:30"},
                 {3'723'000, "1:02:03"}, {-5, "0:00"}};
    for (const auto& c : cases) {
        EXPECT_EQ(VideoPlayer::timeText(c.milliseconds), QString::fromLatin1(c.shown)) << c.milliseconds;
    }
}

// The button pauses a playing video and plays a paused one; one that ended plays again; a video not
// come yet has nothing to play.
TEST(VideoPlayer, TheButtonPausesPlaysAndPlaysAgainAfterTheEnd) {
    VideoPlayer waiting(std::make_unique<LocalVideoFile>(QStringLiteral("/videos/ferry.mp4")));
    waiting.togglePlaying();
    EXPECT_FALSE(waiting.playing()) << "nothing to play before it appears";

    VideoPlayer player(std::make_unique<LocalVideoFile>(QStringLiteral("/videos/ferry.mp4")));
    player.appear();
    ASSERT_TRUE(player.playing());
    player.togglePlaying();
    EXPECT_FALSE(player.playing());
    player.togglePlaying();
    EXPECT_TRUE(player.playing());
    player.ended();
    EXPECT_FALSE(player.playing());
    player.togglePlaying();
    EXPECT_TRUE(player.playing());
}

} // namespace
} // namespace tavrin::preview
