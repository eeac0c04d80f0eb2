#pragma once

#include <QImage>

namespace tavrin::files {

// Whether a picture shows something: false for one that is nearly empty (almost all transparent) or
// one flat grey tone, as blank document artwork is.
bool isUsableDocumentArtwork(const QImage& image);

} // namespace tavrin::files
