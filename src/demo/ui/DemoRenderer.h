#pragma once

#include "demo/PixelTransferArtwork.h"
#include "surface/ParticleField.h"
#include "surface/ui/HalfFloatLight.h"
#include "surface/ui/ImageTexture.h"

#include <QImage>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin::demo {

// A picture the renderer uploads once per key.
struct DemoPicture {
    QImage image;
    quint64 key = 0; // changes when the image does; 0: none
};

// What the view hands its renderer for the next draw.
struct DemoDrawing {
    std::optional<DemoScene> scene;
    std::optional<surface::ParticleField::StreakPlayback> streakPlayback;
    float symbolTempo = 1;
    float headroom = 1;
    DemoPicture grid;    // sRGB, 8 bits
    DemoPicture artwork; // linear half floats, brightened
    DemoPicture atlas;   // white glyphs, 8 bits
};

// Draws the demo's stage with OpenGL on the render thread: the refracting grid, both openings with the
// edge light's own functions and their streaks, the cards, then the fragments and symbols. It draws
// into a half-float target of its own, which the demo's view then clamps and encodes as sRGB into the
// window (DemoStageNode). A program that fails to build leaves it drawing nothing.
class DemoRenderer {
public:
    using FailureSink = std::function<void(const QString&)>;

    // Builds the programs from the functions in `library` (one NAME.glsl per function); made on the
    // render thread by the demo view's node.
    DemoRenderer(const QString& library, std::shared_ptr<std::atomic<int>> drawCount, FailureSink failed);
    ~DemoRenderer();
    DemoRenderer(const DemoRenderer&) = delete;
    DemoRenderer& operator=(const DemoRenderer&) = delete;

    // The half-float target of `pixels`, made anew when its size differs; returns its texture.
    GLuint target(const QSize& pixels);
    // Clears the target and draws `drawing` into it.
    void render(const DemoDrawing& drawing);

private:
    struct Texture {
        GLuint id = 0;
        quint64 key = 0;
    };

    bool build(const QString& library, QString& error);
    void upload(Texture& texture, const DemoPicture& picture, surface::TextureColours colours);
    void drawScene(const DemoDrawing& drawing, const DemoScene& scene);
    void drawOpening(const DemoDrawing& drawing, const surface::EffectFrame& frame, bool mirrored);
    void drawParticles(QOpenGLShaderProgram& program, const std::vector<surface::ParticleGlyph>& glyphs,
                       const surface::Float4& lengths, const surface::Float4& shading);
    void bindTexture(QOpenGLShaderProgram& program, const char* name, const Texture& texture);

    std::shared_ptr<std::atomic<int>> drawCount_;
    QOpenGLExtraFunctions gl_;
    QOpenGLVertexArrayObject vertexArray_;
    std::unique_ptr<QOpenGLShaderProgram> grid_;
    std::unique_ptr<QOpenGLShaderProgram> edge_;
    std::unique_ptr<QOpenGLShaderProgram> particles_;
    std::unique_ptr<QOpenGLShaderProgram> cards_;
    std::unique_ptr<QOpenGLShaderProgram> symbols_;
    surface::HalfFloatLight light_;
    bool ready_ = false;
    Texture gridTexture_;
    Texture artwork_;
    Texture atlas_;
};

} // namespace tavrin::demo
