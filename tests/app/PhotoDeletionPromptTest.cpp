/*
 * Checks how the deletion prompt words its question from the photo and video counts, and that its
 * callbacks get one answer each, in order.
 */
#include "app/PhotoDeletionPrompt.h"

#include <gtest/gtest.h>
#include <vector>

namespace tavrin::app {
namespace {

TEST(PhotoDeletionPromptTest, TheTitleCountsWhatGoes) {
    struct Case {
        int photos;
        int videos;
        const char* title;
    };
    // A single photo or video is named without a number; mixed kinds are added up as items, so 2
    // and 2 give 4.
    const Case cases[] = {
        {1, 0, "Delete this photo?"}, {3, 0, "Delete 3 photos?"}, {0, 1, "Delete this video?"},
        {0, 2, "Delete 2 videos?"},   {2, 2, "Delete 4 items?"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(PhotoDeletionPrompt::titleFor(each.photos, each.videos), QString::fromUtf8(each.title));
    }
}

TEST(PhotoDeletionPromptTest, EachQuestionIsAnsweredOnceAndANewOneDeclinesTheOneShown) {
    PhotoDeletionPrompt prompt;
    std::vector<std::pair<int, bool>> answers;
    prompt.ask(2, 0, [&answers](bool yes) { answers.push_back({1, yes}); });
    EXPECT_TRUE(prompt.shown());
    EXPECT_EQ(prompt.title(), QStringLiteral("Delete 2 photos?"));
    // Replacing the open question answers it with false first, hence {1, false} ahead of {2,
    // true}.
    prompt.ask(1, 0, [&answers](bool yes) { answers.push_back({2, yes}); });
    prompt.confirm();
    prompt.decline(); // the alert's dismissal after its action: already answered
    EXPECT_FALSE(prompt.shown());
    EXPECT_EQ(answers, (std::vector<std::pair<int, bool>>{{1, false}, {2, true}}));
}

} // namespace
} // namespace tavrin::app
