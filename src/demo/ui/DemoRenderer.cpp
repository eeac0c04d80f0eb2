/*
 * Draws the demo's scene with OpenGL into a half-float target. render() uploads the pictures whose
 * keys have changed, then drawScene paints from back to front: grid, openings with their streaks,
 * cards, particles. With depth testing off, that order alone decides what covers what. target()
 * sets the size of what render() draws into, so it is called first.
 */
#include "demo/ui/DemoRenderer.h"

#include "demo/DemoBlocks.h"
#include "surface/ui/EffectDrawPlan.h"
#include "surface/ui/ImageTexture.h"
#include "surface/ui/ShaderLibrary.h"

#include <QQuickOpenGLUtils>
#include <algorithm>

namespace tavrin::demo {

using surface::EffectFrame;
using surface::Float4;
using surface::ParticleGlyph;

namespace {

std::unique_ptr<QOpenGLShaderProgram> makeProgram(const QString& library, const char* vertex, const char* fragment,
                                                  QString& error) {
    return surface::makeLibraryProgram(library, QString::fromLatin1(vertex), QString::fromLatin1(fragment), error);
}

// Passes records to the shader as an array of four-float lanes, so Record must consist of tightly
// packed floats. Three records of 64 bytes become 12 lanes.
template <typename Record>
void setLanes(QOpenGLShaderProgram& program, const char* name, const Record* records, std::size_t count) {
    program.setUniformValueArray(name, reinterpret_cast<const GLfloat*>(records),
                                 static_cast<int>(sizeof(Record) * count / (4 * sizeof(GLfloat))), 4);
}

void setVector(QOpenGLShaderProgram& program, const char* name, const Float4& v) {
    program.setUniformValue(name, v.x, v.y, v.z, v.w);
}

} // namespace

DemoRenderer::DemoRenderer(const QString& library, std::shared_ptr<std::atomic<int>> drawCount, FailureSink failed)
    : drawCount_(std::move(drawCount)) {
    // Needs a current OpenGL context, and must come before any other call through gl_.
    gl_.initializeOpenGLFunctions();
    vertexArray_.create();
    QString error;
    ready_ = build(library, error);
    // One failed program drops them all. render() checks ready_ before it uses these pointers, so
    // it still clears the target and leaves it empty.
    if (!ready_) {
        grid_.reset();
        edge_.reset();
        particles_.reset();
        cards_.reset();
        symbols_.reset();
        failed(error);
    }
}

// Deleting the textures needs their OpenGL context to be current. An id of 0 means that picture
// was never uploaded.
DemoRenderer::~DemoRenderer() {
    for (Texture* texture : {&gridTexture_, &artwork_, &atlas_}) {
        if (texture->id != 0) {
            gl_.glDeleteTextures(1, &texture->id);
        }
    }
}

bool DemoRenderer::build(const QString& library, QString& error) {
    // The chain stops at the first program that fails, so a later one cannot overwrite its error.
    return (grid_ = makeProgram(library, "edgeVertex", "transferGridFragment", error)) &&
           (edge_ = makeProgram(library, "transferEdgeVertex", "edgeFragment", error)) &&
           (particles_ = makeProgram(library, "particleVertex", "particleFragment", error)) &&
           (cards_ = makeProgram(library, "transferCardVertex", "transferCardFragment", error)) &&
           (symbols_ = makeProgram(library, "particleVertex", "transferSymbolFragment", error));
}

// A new size can bring a new texture, so callers must use the returned id and drop the one they
// held.
GLuint DemoRenderer::target(const QSize& pixels) {
    if (light_.lightSize() != pixels) {
        light_.makeLight(pixels);
    }
    return light_.lightTexture();
}

void DemoRenderer::upload(Texture& texture, const DemoPicture& picture, surface::TextureColours colours) {
    // A texture starts with key 0, so a picture that was never set counts as already uploaded. A
    // null image leaves the previous texture in place.
    if (picture.key == texture.key || picture.image.isNull()) {
        return;
    }
    surface::uploadImageTexture(gl_, texture.id, picture.image, colours);
    texture.key = picture.key;
}

// The program must be bound already, since setUniformValue acts on the current one. Texture unit 0
// is enough because each program here is given a single texture.
void DemoRenderer::bindTexture(QOpenGLShaderProgram& program, const char* name, const Texture& texture) {
    gl_.glActiveTexture(GL_TEXTURE0);
    gl_.glBindTexture(GL_TEXTURE_2D, texture.id);
    program.setUniformValue(name, 0);
}

void DemoRenderer::render(const DemoDrawing& drawing) {
    // The draws set up no vertex buffers here, but a core profile still needs a vertex array
    // bound.
    vertexArray_.bind();
    // The context is shared with the scene graph, whose leftover state could otherwise hide or
    // clip the draws.
    gl_.glDisable(GL_DEPTH_TEST);
    gl_.glDisable(GL_CULL_FACE);
    gl_.glDisable(GL_SCISSOR_TEST);

    // Runs even when there is no scene, so an old picture does not stay in the target.
    light_.begin(gl_);
    if (ready_ && drawing.scene && !drawing.scene->size.isEmpty()) {
        // The grid is sRGB and read as linear colour; the artwork is linear already; only the atlas's
        // coverage counts.
        upload(gridTexture_, drawing.grid, surface::TextureColours::Srgb);
        upload(artwork_, drawing.artwork, surface::TextureColours::AsStored);
        upload(atlas_, drawing.atlas, surface::TextureColours::AsStored);
        drawScene(drawing, *drawing.scene);
    }
    vertexArray_.release();
    // Hands the context back in the state Qt Quick expects.
    QQuickOpenGLUtils::resetOpenGLState();
    // Counts each render, including those that had nothing to draw.
    ++*drawCount_;
}

void DemoRenderer::drawScene(const DemoDrawing& drawing, const DemoScene& scene) {
    const Float4 viewport = demoViewport(scene, drawing.headroom);
    // Blending for premultiplied colour: the source is added as it is and what lies beneath is
    // scaled by 1 - alpha. An alpha of 0.25 keeps 75 % of the background.
    gl_.glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    if (gridTexture_.id != 0) {
        // The grid is the bottom layer and replaces what the target holds, so it needs no
        // blending.
        gl_.glDisable(GL_BLEND);
        grid_->bind();
        const GridBlock block = gridBlock(scene, viewport);
        setLanes(*grid_, "block.lanes", &block, 1);
        bindTexture(*grid_, "grid", gridTexture_);
        gl_.glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    gl_.glEnable(GL_BLEND);
    drawOpening(drawing, scene.left, false);
    drawOpening(drawing, scene.right, true);

    if (artwork_.id != 0) {
        cards_->bind();
        bindTexture(*cards_, "artwork", artwork_);
        // Later cards cover earlier ones.
        for (const DemoCard& card : scene.cards) {
            const CardBlock block = cardBlock(card, scene, viewport);
            setLanes(*cards_, "card.lanes", &block, 1);
            gl_.glDrawArrays(GL_TRIANGLES, 0, 6);
        }
    }

    if (atlas_.id != 0 && !scene.particles.empty()) {
        symbols_->bind();
        symbols_->setUniformValue("tempo.symbolTempo", drawing.symbolTempo);
        symbols_->setUniformValue("headroom.lightHeadroom", drawing.headroom);
        bindTexture(*symbols_, "atlas", atlas_);
        const ParticleLayout layout = sceneParticleLayout(scene);
        drawParticles(*symbols_, scene.particles, layout.lengths, layout.shading);
    }
}

void DemoRenderer::drawOpening(const DemoDrawing& drawing, const EffectFrame& frame, bool mirrored) {
    // A frame without a positive geometry.w gets neither edge light nor streaks.
    if (frame.geometry.w <= 0) {
        return;
    }
    // The scene's frame is const and lacks this drawing's headroom, so a copy carries it to the
    // shader.
    EffectFrame lit = frame;
    lit.lightHeadroom = drawing.headroom;
    edge_->bind();
    // QOpenGLShaderProgram's unsigned setter is for samplers (glUniform1i); the flag is a real uint.
    gl_.glUniform1ui(edge_->uniformLocation("side.mirrored"), mirrored ? 1U : 0U);
    setLanes(*edge_, "frame.lanes", &lit, 1);
    gl_.glDrawArrays(GL_TRIANGLES, 0, 3);

    EffectFrame streaks = lit;
    // The edge above was drawn with the real stream time. Only the copy for the glyphs gets -1;
    // their playback is passed separately.
    streaks.confirmation.streamTime = -1;
    const std::vector<ParticleGlyph> glyphs = surface::ParticleField::glyphs(streaks, drawing.streakPlayback);
    if (glyphs.empty()) {
        return;
    }
    particles_->bind();
    particles_->setUniformValue("headroom.lightHeadroom", drawing.headroom);
    const ParticleLayout layout = openingParticleLayout(frame, mirrored);
    drawParticles(*particles_, glyphs, layout.lengths, layout.shading);
}

void DemoRenderer::drawParticles(QOpenGLShaderProgram& program, const std::vector<ParticleGlyph>& glyphs,
                                 const Float4& lengths, const Float4& shading) {
    setVector(program, "layoutBlock.lengths", lengths);
    setVector(program, "shading.values", shading);
    // SPIRV-Cross puts this uniform in place of the built-in base instance. It stays 0 because
    // each batch is uploaded from lane 0 again.
    program.setUniformValue("SPIRV_Cross_BaseInstance", 0);
    // Splits the glyphs into batches the uniform array can hold. With a limit of 400, 1000 glyphs
    // would be drawn as 400, 400 and 200.
    for (std::size_t first = 0; first < glyphs.size(); first += surface::kMaxGlyphsPerDraw) {
        const std::size_t count = std::min<std::size_t>(surface::kMaxGlyphsPerDraw, glyphs.size() - first);
        setLanes(program, "batch.lanes", glyphs.data() + first, count);
        gl_.glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(count));
    }
}

} // namespace tavrin::demo
