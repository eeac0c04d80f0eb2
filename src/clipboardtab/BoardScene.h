#pragma once

#include "ClipboardBoard.h"
#include "PasteMask.h"

#include <QImage>
#include <QString>
#include <limits>
#include <optional>

namespace tavrin::clipboardtab {

// One card as the board draws it, in board coordinates. A value the tab's view rewrites; QML only
// places and paints what it says.
struct BoardCardState {
    bool visible = false;
    bool placeholder = false; // the empty phone card
    bool spinner = false;     // the empty card while a paste loads
    QString label;
    QString symbol;
    QImage picture;
    bool photo = false; // a picture of an image, drawn as a photo; else a file thumbnail
    double width = 0;
    double height = 0;
    double centerX = 0;
    double centerY = 0;
    double rotation = 0;
    double scale = 1;
    double opacity = 1;
    double cornerRadius = 0;
    bool dimmed = false;
    bool lifted = false;
    bool held = false; // under a holding finger: a picture shows its exposure boost
    bool touchable = false;
    bool accessible = false;
    QString accessibleValue;
    std::optional<PasteMask> mask; // while a paste reveal brings the card into view
    double retirementOpacity = 1;  // of a card a paste reveal retires
    // How the card floats on the artwork clock (the shared held-artwork float): its place in the
    // float, since when it floats and when it stands still (NaN: not at all, not frozen).
    int floatIndex = 0;
    double floatStart = std::numeric_limits<double>::quiet_NaN();
    double frozenAt = std::numeric_limits<double>::quiet_NaN();

    // Equal when all but the float's NaNs are equal, and those are equal or both NaN.
    bool operator==(const BoardCardState& other) const;
};

// Everything the board draws at one moment: the phone card layer retiring under a paste reveal, the
// current phone layer (a card or the empty card), the desktop's card and the card under the finger.
struct BoardScene {
    BoardCardState previous;
    BoardCardState current;
    BoardCardState mac;
    BoardCardState finger;
    // The bottom prompt is wanted (the footer gives way), and whether a card is held over it.
    bool bottomPrompt = false;
    bool bottomPromptHeld = false;
};

// Where each card stands at `time`, how large, tilted, faded, dimmed and reachable it is.
BoardScene boardScene(const ClipboardBoard& board, double time);

} // namespace tavrin::clipboardtab
