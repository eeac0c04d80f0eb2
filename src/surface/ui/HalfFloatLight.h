#pragma once

#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QSize>
#include <memory>

namespace tavrin::surface {

// The target a light draws into before the window sees it: half floats, where the light may exceed
// white and particles blend as premultiplied colour. Its last pass clamps and encodes it as sRGB into
// the item's 8-bit framebuffer, which keeps the image until the next draw; or a scene-graph material
// samples it and encodes it straight into the window (see makeLight). Render thread, with the context
// current and a vertex array bound.
class HalfFloatLight {
public:
    // Makes the half-float target for an item framebuffer of `size`; returns that 8-bit framebuffer,
    // which the caller hands to Qt.
    QOpenGLFramebufferObject* makeTargets(const QSize& size);
    // Makes the half-float target alone, of `size`, for an item that encodes it itself as it draws.
    void makeLight(const QSize& size);
    // The half-float target's texture and size; none before a make.
    GLuint lightTexture() const { return light_ ? light_->texture() : 0; }
    QSize lightSize() const { return light_ ? light_->size() : QSize(); }
    // Binds the half-float target over its whole size, cleared transparent, scissor off.
    void begin(QOpenGLExtraFunctions& gl);
    // Binds `target`, clears it and, with an encoding program (lightEncodeFragment), draws the light into it.
    void encode(QOpenGLExtraFunctions& gl, QOpenGLFramebufferObject& target, QOpenGLShaderProgram* encoder);

private:
    std::unique_ptr<QOpenGLFramebufferObject> light_;
};

} // namespace tavrin::surface
