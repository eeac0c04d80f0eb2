#pragma once

#include <QString>

namespace tavrin::app {

// The pairing cube's artwork, built into the application ("Tavrin Cube", a PNG).
inline const QString kCubeArtwork = QStringLiteral(":/tavrin/app/Tavrin Cube.png");

} // namespace tavrin::app
