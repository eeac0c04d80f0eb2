#pragma once

#include "surface/BurnPrompt.h"

#include <QFont>
#include <QImage>
#include <QSizeF>

namespace tavrin::surface {

// The prompt's font: the subheadline size at a text size `textStep` steps from the default, semibold.
QFont promptFont(int textStep);
// The box a title is laid out in: its one line of text with the prompt's margins, 12 across and 6 up
// and down.
QSizeF promptBox(const QString& title, int textStep);

// The burn prompt's text as the bottom light draws it: white, semibold, centred and wrapped in the
// text box less its margins, on a transparent image that adds `bleed` on every side, at the text's
// display scale. Gamma-encoded premultiplied RGBA8; null for a box of 24 × 12 points or less.
QImage rasterisePrompt(const PromptText& text);

} // namespace tavrin::surface
