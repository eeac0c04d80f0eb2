#pragma once

#include <QImage>
#include <QOpenGLExtraFunctions>

namespace tavrin::surface {

// Uploads `image` into the 2-D texture `texture` (made first when 0), linearly filtered and clamped at
// its edges: half floats stay half floats (Format_RGBA16FPx4_Premultiplied); anything else goes as
// premultiplied 8-bit RGBA. Render thread, with the context current.
void uploadImageTexture(QOpenGLExtraFunctions& gl, GLuint& texture, const QImage& image);

} // namespace tavrin::surface
