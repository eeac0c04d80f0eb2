#pragma once

#include "surface/EffectFrame.h"

namespace tavrin::surface::test {

// A side frame of a phone in the middle of a transfer, every particle family present.
inline EffectFrame streamingFrame() {
    EffectFrame frame;
    frame.geometry = {393, 852, 426, 1};
    frame.motion = {2.75F, 1, 1, 1};
    frame.confirmation = {0.2F, 0.1F, 0.4F, 1};
    return frame;
}

} // namespace tavrin::surface::test
