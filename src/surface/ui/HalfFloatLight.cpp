/*
 * Holds the half-float image that light is drawn into and converts it for the window. Targets must
 * be made before begin, which binds and clears the half-float one; the caller then draws, and
 * encode writes the result to the 8-bit target.
 */
#include "surface/ui/HalfFloatLight.h"

#include <QOpenGLFramebufferObjectFormat>

namespace tavrin::surface {

namespace {

// GL_RGBA16F, which QOpenGLExtraFunctions' headers may not name on every platform.
constexpr GLenum kHalfFloatRgba = 0x881A;

} // namespace

QOpenGLFramebufferObject* HalfFloatLight::makeTargets(const QSize& size) {
    makeLight(size);
    return new QOpenGLFramebufferObject(size);
}

// A new size replaces the old target, so its contents and texture name are gone.
void HalfFloatLight::makeLight(const QSize& size) {
    QOpenGLFramebufferObjectFormat lightFormat;
    lightFormat.setInternalTextureFormat(kHalfFloatRgba);
    light_ = std::make_unique<QOpenGLFramebufferObject>(size, lightFormat);
}

void HalfFloatLight::begin(QOpenGLExtraFunctions& gl) {
    light_->bind();
    gl.glViewport(0, 0, light_->width(), light_->height());
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glClearColor(0, 0, 0, 0);
    gl.glClear(GL_COLOR_BUFFER_BIT);
}

void HalfFloatLight::encode(QOpenGLExtraFunctions& gl, QOpenGLFramebufferObject& target, QOpenGLShaderProgram* encoder) {
    target.bind();
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glDisable(GL_BLEND);
    // Uses the transparent clear colour that begin set, so begin must come first.
    gl.glClear(GL_COLOR_BUFFER_BIT);
    if (encoder == nullptr) {
        return;
    }
    gl.glViewport(0, 0, target.width(), target.height());
    encoder->bind();
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, light_->texture());
    encoder->setUniformValue("light", 0);
    gl.glDrawArrays(GL_TRIANGLES, 0, 3);
}

} // namespace tavrin::surface
