#pragma once

#include "surface/BurnPrompt.h"

#include <QImage>

namespace tavrin::surface {

// The burn prompt's text as the bottom light draws it: white, semibold, centred and wrapped in the
// text box less its margins, on a transparent image that adds `bleed` on every side, at the text's
// display scale. Gamma-encoded premultiplied RGBA8; null for a box of 24 × 12 points or less.
QImage rasterisePrompt(const PromptText& text);

} // namespace tavrin::surface
