#pragma once

namespace tavrin::ui {

// A phone draws text with grayscale anti-aliasing. Qt Quick draws its distance-field text with sub-pixel
// anti-aliasing on a desktop, and a desktop's font settings (or its screen's sub-pixel order) may ask
// the same of text drawn by a painter; either leaves orange and blue fringes at the letters' edges. Our
// windows draw as the phone does, whatever the desktop says. Call once the application object exists
// and before the first window: Qt Quick reads its choice when it makes its first scene graph, and every
// font made afterwards starts from the application's.
void useGrayscaleText();

} // namespace tavrin::ui
