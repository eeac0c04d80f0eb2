#pragma once

#include "surface/ui/EffectFrameFeed.h"

#include <QSizeF>

namespace tavrin::shot {

// The frames the edge light is shown with in tavrin-shot's states, for a surface of `size` points.
struct EdgeScenes {
    static void idle(surface::EffectFrameFeed& side, surface::EffectFrameFeed& bottom);
    static void pulledLeft(surface::EffectFrameFeed& side, QSizeF size, float pull);
    static void receipt(surface::EffectFrameFeed& side, QSizeF size);
    static void burnPrompt(surface::EffectFrameFeed& bottom, QSizeF size);
};

} // namespace tavrin::shot
