#pragma once

#include "surface/ui/EffectDrawPlan.h"
#include "surface/ui/HalfFloatLight.h"
#include "surface/ui/LightCoordinator.h"

#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QQuickFramebufferObject>
#include <atomic>
#include <memory>

namespace tavrin::surface {

// Draws one pass of the light with OpenGL on the render thread. It draws into a half-float target of
// its own, where the light may exceed white and particles blend as premultiplied colour, and then
// clamps and encodes that image as sRGB into the item's 8-bit framebuffer, which keeps it until the
// next draw. Made on the render thread by the light item; a program that fails to build leaves it
// drawing nothing.
class EffectRenderer : public QQuickFramebufferObject::Renderer {
public:
    // Called on the render thread when the programs cannot be built, with the reason.
    using FailureSink = std::function<void(const QString&)>;

    // The folder of the shader library the application is built with: one NAME.glsl per function.
    static QString builtInLibrary();

    // Builds the pass's programs from the functions in `library`, a folder as above.
    EffectRenderer(EffectPass pass, const QString& library, std::shared_ptr<std::atomic<int>> drawCount,
                   FailureSink failed);
    ~EffectRenderer() override;

    bool isReady() const { return ready_; }

protected:
    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override;
    void synchronize(QQuickFramebufferObject* item) override;
    void render() override;

private:
    bool build(const QString& library, QString& error);
    void drawLight(int width, int height);
    void uploadPrompt();

    const EffectPass pass_;
    std::shared_ptr<std::atomic<int>> drawCount_;
    QOpenGLExtraFunctions gl_;
    QOpenGLVertexArrayObject vertexArray_;
    std::unique_ptr<QOpenGLShaderProgram> edge_;
    std::unique_ptr<QOpenGLShaderProgram> particles_;
    std::unique_ptr<QOpenGLShaderProgram> prompt_;
    std::unique_ptr<QOpenGLShaderProgram> encode_;
    HalfFloatLight light_;
    bool ready_ = false;
    bool synchronized_ = false;
    LightScene scene_;
    GLuint promptTexture_ = 0;
    quint64 uploadedPromptKey_ = 0;
};

} // namespace tavrin::surface
