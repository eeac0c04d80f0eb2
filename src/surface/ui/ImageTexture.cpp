/*
 * Copies a QImage into an OpenGL texture, choosing the pixel layout and storage from the image's
 * format.
 */
#include "surface/ui/ImageTexture.h"

namespace tavrin::surface {

namespace {

// GL_RGBA16F and GL_HALF_FLOAT, which QOpenGLExtraFunctions' headers may not name on every platform.
constexpr GLenum kHalfFloatRgba = 0x881A;
constexpr GLenum kHalfFloat = 0x140B;
constexpr GLenum kSrgbRgba8 = 0x8C43; // GL_SRGB8_ALPHA8

} // namespace

void uploadImageTexture(QOpenGLExtraFunctions& gl, GLuint& texture, const QImage& image, TextureColours colours) {
    const bool halfFloat = image.format() == QImage::Format_RGBA16FPx4_Premultiplied;
    // Converting gives 8-bit images one known byte order; a half-float image keeps its range above
    // white.
    const QImage pixels = halfFloat ? image : image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (texture == 0) {
        gl.glGenTextures(1, &texture);
    }
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    // Only level 0 is uploaded, and the default minifying filter would need mipmaps.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Row length counts pixels, not bytes, so padded rows are read correctly: 800 bytes are 100
    // half-float pixels of 8 bytes, or 200 of 4.
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pixels.bytesPerLine() / (halfFloat ? 8 : 4)));
    // `colours` has no effect on half floats.
    const GLenum stored = halfFloat ? kHalfFloatRgba : colours == TextureColours::Srgb ? kSrgbRgba8 : GL_RGBA8;
    gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(stored), pixels.width(), pixels.height(), 0, GL_RGBA,
                    halfFloat ? kHalfFloat : GL_UNSIGNED_BYTE, pixels.constBits());
    // This setting belongs to the context and would skew later uploads.
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

} // namespace tavrin::surface
