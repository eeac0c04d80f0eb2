/*
 * Derives the look of the header and the tab bar from the selected tab, the photo viewer and any
 * drag. The functions keep no state, and the looks and texts they return can be compared to detect
 * a change.
 */
#include "HeaderChrome.h"

#include "link/clipboard/ClipboardExchange.h"

namespace tavrin::app {

namespace {

// How far the tab bar sinks while a drag uses the bottom target.
constexpr double kBurnOffset = 32;

} // namespace

TabHeaderText tabHeaderText(Section selection, bool fileDropReady, bool phoneDropReady,
                            const std::optional<link::ClipboardDrag>& clipboardDrag) {
    TabHeaderText text{sectionTitle(selection), QStringLiteral("Drag to a Tavrin"), std::nullopt};
    if (selection == Section::Clipboard) {
        text.subtitle = QStringLiteral("Drag to send. Pull to copy.");
        // The hint needs a drag that is not yet released and whose pull has reached the threshold,
        // equality included. The drop-ready flags play no part on this tab.
        if (clipboardDrag && !clipboardDrag->releasedAt && clipboardDrag->pull >= link::ClipboardExchange::kDropPull) {
            text.releaseHint = clipboardDrag->direction == link::ClipboardDirection::ToMac
                                   ? QStringLiteral("Release to send")
                                   : QStringLiteral("Release to copy");
        }
    } else if (fileDropReady || phoneDropReady) {
        text.releaseHint = QStringLiteral("Release to send");
    }
    return text;
}

HeaderLook headerLook(bool cubePresented, Section selection, bool viewingPhoto, double photoChromeOpacity) {
    // The cube is tested first, so it overrides the viewer's fading even on the Photos tab.
    if (cubePresented) {
        return {1, false, false};
    }
    if (selection != Section::Photos) {
        return {1, true, true};
    }
    return {photoChromeOpacity, !viewingPhoto, !viewingPhoto};
}

bool headerForcesDark(bool photosUsable, Section selection) {
    return !photosUsable || selection == Section::Photos;
}

TabBarLook tabBarLook(Section selection, bool viewingPhoto, double photoChromeOpacity, bool dragUsesFooter,
                      bool reduceMotion) {
    // A drag wins over the viewer: opacity 0, no touches, and an offset of 32, or 0 with reduced
    // motion.
    if (dragUsesFooter) {
        return {0, reduceMotion ? 0 : kBurnOffset, false, true};
    }
    // An open viewer counts only on the Photos tab; on Clipboard the bar stays at opacity 1 and
    // interactive even if viewingPhoto is true.
    const bool viewerOpen = selection == Section::Photos && viewingPhoto;
    return {selection == Section::Photos ? photoChromeOpacity : 1.0, 0, !viewerOpen};
}

} // namespace tavrin::app
