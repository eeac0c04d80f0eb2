#pragma once

#include "Tabs.h"
#include "link/clipboard/ClipboardMessage.h"

#include <QString>
#include <optional>

namespace tavrin::app {

// What the header above the tabs says: the tab's name, what a drag does there, and while a held item
// would go if the finger lifted now, the release hint that stands in for the subtitle.
struct TabHeaderText {
    QString title;
    QString subtitle;
    std::optional<QString> releaseHint;
    bool operator==(const TabHeaderText&) const = default;
};

// On the Clipboard tab the hint follows the desktop link's card drag (from the pull that drops it until
// released); on the others, the drop-ready flags of either edge.
TabHeaderText tabHeaderText(Section selection, bool fileDropReady, bool phoneDropReady,
                            const std::optional<link::ClipboardDrag>& clipboardDrag);

struct HeaderLook {
    double opacity = 1;
    bool interactive = true;
    bool accessible = true; // visible to assistive technologies
    bool operator==(const HeaderLook&) const = default;
};

// The header fades with the photo viewer's chrome on the Photos tab; while the pairing cube is shown
// it is opaque but inert.
HeaderLook headerLook(bool cubePresented, Section selection, bool viewingPhoto, double photoChromeOpacity);

// The Photos tab and the photo access screen are always dark; the other tabs follow the theme.
bool headerForcesDark(bool photosUsable, Section selection);

// What the tab bar does: fades with the viewer's chrome, and while a drag uses the bottom target it
// is hidden and lowered (only faded with reduced motion) and takes no touches.
struct TabBarLook {
    double opacity = 1;
    double offset = 0;
    bool interactive = true;
    bool hiddenForBurn = false; // a drag uses the bottom target
    bool operator==(const TabBarLook&) const = default;
};

TabBarLook tabBarLook(Section selection, bool viewingPhoto, double photoChromeOpacity, bool dragUsesFooter,
                      bool reduceMotion);

} // namespace tavrin::app
