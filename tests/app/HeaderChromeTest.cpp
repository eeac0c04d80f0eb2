/*
 * Checks the pure functions that decide what the header and the tab bar show: their texts,
 * opacity, offset and flags. Each takes the present state as plain arguments and returns a value
 * that can be compared, so the tests need no window, clock or set-up, and the order of the calls
 * does not matter.
 */
#include "app/models/HeaderChrome.h"

#include <gtest/gtest.h>

namespace tavrin::app {
namespace {

// Without a release time the drag is still held. The release hint depends on this, because a drag
// already let go no longer gets one.
link::ClipboardDrag drag(double pull, link::ClipboardDirection direction, std::optional<double> releasedAt = {}) {
    link::ClipboardDrag sample;
    sample.pull = pull;
    sample.direction = direction;
    sample.releasedAt = releasedAt;
    return sample;
}

TEST(HeaderChromeTest, TitlesSubtitlesAndReleaseHints) {
    using link::ClipboardDirection;
    // The clipboard rows test the limit from both sides: a pull of 0.74 gives no hint and 0.75
    // does. The direction then picks between sending and copying, and a release time of 3.0 takes
    // the hint away even at a pull of 0.9.
    const struct {
        Section section;
        bool fileReady, phoneReady;
        std::optional<link::ClipboardDrag> clipboard;
        const char* title;
        const char* subtitle;
        const char* hint; // none when null
    } cases[] = {
        {Section::Photos, false, false, std::nullopt, "Photos", "Drag to a Tavrin", nullptr},
        {Section::Files, false, true, std::nullopt, "Files", "Drag to a Tavrin", "Release to send"},
        {Section::Photos, true, false, drag(1, ClipboardDirection::ToMac), "Photos", "Drag to a Tavrin", "Release to send"},
        // A clipboard drag speaks only on the Clipboard tab, and the drop-ready flags only elsewhere.
        {Section::Clipboard, true, true, std::nullopt, "Clipboard", "Drag to send. Pull to copy.", nullptr},
        {Section::Clipboard, false, false, drag(0.74, ClipboardDirection::ToMac),
         "Clipboard", "Drag to send. Pull to copy.", nullptr},
        {Section::Clipboard, false, false, drag(0.75, ClipboardDirection::ToMac),
         "Clipboard", "Drag to send. Pull to copy.", "Release to send"},
        {Section::Clipboard, false, false, drag(0.9, ClipboardDirection::ToPhone),
         "Clipboard", "Drag to send. Pull to copy.", "Release to copy"},
        {Section::Clipboard, false, false, drag(0.9, ClipboardDirection::ToPhone, 3.0),
         "Clipboard", "Drag to send. Pull to copy.", nullptr},
    };
    for (const auto& c : cases) {
        // A null hint becomes an empty optional, so a row without a hint also fails when the
        // function returns an empty text instead of none.
        const TabHeaderText expected{QString::fromUtf8(c.title), QString::fromUtf8(c.subtitle),
                                     c.hint ? std::optional(QString::fromUtf8(c.hint)) : std::nullopt};
        // A failure prints the tab and the pull, with -1 for a row that has no clipboard drag.
        EXPECT_EQ(tabHeaderText(c.section, c.fileReady, c.phoneReady, c.clipboard), expected)
            << sectionTitle(c.section).toStdString() << " " << (c.clipboard ? c.clipboard->pull : -1);
    }
}

TEST(HeaderChromeTest, TheHeaderFadesWithTheViewerAndIsInertUnderTheCube) {
    EXPECT_EQ(headerLook(false, Section::Photos, true, 0), (HeaderLook{0, false, false}));
    EXPECT_EQ(headerLook(false, Section::Photos, false, 0.4), (HeaderLook{0.4, true, true}));
    // The first argument wins over the viewer: the opacity is 1 although the viewer's is 0, while
    // both flags are off as they are with hidden chrome.
    EXPECT_EQ(headerLook(true, Section::Photos, true, 0), (HeaderLook{1, false, false}));
    // Only the Photos tab has a viewer whose chrome the header follows.
    EXPECT_EQ(headerLook(false, Section::Files, true, 0), (HeaderLook{1, true, true}));
}

TEST(HeaderChromeTest, PhotosAndThePhotoAccessScreenAreDark) {
    EXPECT_TRUE(headerForcesDark(true, Section::Photos));
    EXPECT_FALSE(headerForcesDark(true, Section::Files));
    // With the first argument false even the Clipboard tab is dark, while with it true the tab
    // decides.
    EXPECT_TRUE(headerForcesDark(false, Section::Clipboard));
}

TEST(HeaderChromeTest, TheTabBarSinksForTheBottomTargetAndFadesWithTheViewer) {
    // A ready bottom target hides the bar and moves it by 32. With the last argument set, the next
    // line expects the same look without the movement, so the bar then only fades.
    EXPECT_EQ(tabBarLook(Section::Files, false, 1, true, false), (TabBarLook{0, 32, false, true}));
    EXPECT_EQ(tabBarLook(Section::Files, false, 1, true, true), (TabBarLook{0, 0, false, true}));
    EXPECT_EQ(tabBarLook(Section::Photos, true, 0.3, false, false), (TabBarLook{0.3, 0, false}));
    // The opacity of 0.3 belongs to the viewer of the Photos tab, so here the bar stays at 1.
    EXPECT_EQ(tabBarLook(Section::Clipboard, false, 0.3, false, false), (TabBarLook{1, 0, true}));
}

} // namespace
} // namespace tavrin::app
