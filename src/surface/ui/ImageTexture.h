#pragma once

#include <QImage>
#include <QOpenGLExtraFunctions>

namespace tavrin::surface {

// How an 8-bit picture's colours are stored: as they are, or sRGB-encoded, which the sampler decodes to
// linear colour (before filtering) where a shader reads it.
enum class TextureColours { AsStored, Srgb };

// Uploads `image` into the 2-D texture `texture` (made first when 0), linearly filtered and clamped at
// its edges: half floats stay half floats (Format_RGBA16FPx4_Premultiplied); anything else goes as
// premultiplied 8-bit RGBA, as `colours` says. Render thread, with the context current.
void uploadImageTexture(QOpenGLExtraFunctions& gl, GLuint& texture, const QImage& image,
                        TextureColours colours = TextureColours::AsStored);

} // namespace tavrin::surface
