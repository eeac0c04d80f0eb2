/*
 * Runs one light pass on Qt's render thread. The constructor builds the programs the pass needs,
 * synchronize copies the scene from the item, and render draws the planned light into the
 * half-float target and encodes it into the item's framebuffer. The prompt's texture is kept
 * between frames and uploaded again only when its image key changes.
 */
#include "surface/ui/EffectRenderer.h"

#include "surface/ui/ImageTexture.h"
#include "surface/ui/ShaderLibrary.h"
#include "surface/ui/TavrinLight.h"

#include <QQuickOpenGLUtils>

namespace tavrin::surface {

namespace {

// Uploads raw records as an array of four-float vectors. A full batch of 128 glyphs is 4096 bytes,
// or 256 vectors; the 144-byte edge frame is 9.
void setLanes(QOpenGLShaderProgram& program, const char* name, const std::vector<std::byte>& bytes) {
    program.setUniformValueArray(name, reinterpret_cast<const GLfloat*>(bytes.data()),
                                 static_cast<int>(bytes.size() / (4 * sizeof(GLfloat))), 4);
}

} // namespace

QString EffectRenderer::builtInLibrary() {
    return QStringLiteral(":/tavrin/shaders/glsl");
}

EffectRenderer::EffectRenderer(EffectPass pass, const QString& library, std::shared_ptr<std::atomic<int>> drawCount,
                               FailureSink failed)
    : pass_(pass), drawCount_(std::move(drawCount)) {
    // The function table must be resolved before any call through gl_, which needs the context
    // current.
    gl_.initializeOpenGLFunctions();
    vertexArray_.create();
    QString error;
    ready_ = build(library, error);
    // A partly built set is dropped as a whole, so drawLight runs only with every program of the
    // pass present. The sink is called before the constructor returns.
    if (!ready_) {
        edge_.reset();
        particles_.reset();
        prompt_.reset();
        encode_.reset();
        failed(error);
    }
}

EffectRenderer::~EffectRenderer() {
    // The texture is a bare OpenGL name, so unlike the other members it needs deleting by hand,
    // with the context current.
    if (promptTexture_ != 0) {
        gl_.glDeleteTextures(1, &promptTexture_);
    }
}

// Stops at the first program that fails, leaving its reason in `error`. The recovery plume uses
// the edge slot with another fragment function, so drawLight needs no case for it.
bool EffectRenderer::build(const QString& library, QString& error) {
    const PassPrograms programs = programsFor(pass_);
    if (programs.edge) {
        const QString fragment =
            pass_ == EffectPass::Recovery ? QStringLiteral("recoveryPlumeFragment") : QStringLiteral("edgeFragment");
        if (!(edge_ = makeLibraryProgram(library, QStringLiteral("edgeVertex"), fragment, error))) {
            return false;
        }
    }
    if (programs.particles &&
        !(particles_ = makeLibraryProgram(library, QStringLiteral("particleVertex"), QStringLiteral("particleFragment"), error))) {
        return false;
    }
    if (programs.prompt &&
        !(prompt_ = makeLibraryProgram(library, QStringLiteral("burnPromptVertex"), QStringLiteral("burnPromptFragment"), error))) {
        return false;
    }
    // Every pass needs the encoder, since it alone carries the light into the item's framebuffer.
    encode_ = makeLibraryProgram(library, QStringLiteral("edgeVertex"), QStringLiteral("lightEncodeFragment"), error);
    return encode_ != nullptr;
}

// Qt asks again when the item's size changes, so the half-float target is remade along with the
// framebuffer.
QOpenGLFramebufferObject* EffectRenderer::createFramebufferObject(const QSize& size) {
    return light_.makeTargets(size);
}

// Qt blocks the GUI thread during this call, so the item can be read without a lock; render then
// works from the copy. The flag passed is true on the first call only.
void EffectRenderer::synchronize(QQuickFramebufferObject* item) {
    scene_ = static_cast<TavrinLight*>(item)->sceneForRenderer(!synchronized_);
    synchronized_ = true;
}

void EffectRenderer::render() {
    QOpenGLFramebufferObject* target = framebufferObject();
    const int width = target->width();
    const int height = target->height();
    // The draws use no vertex buffers, but a core profile still requires a bound vertex array.
    vertexArray_.bind();
    gl_.glDisable(GL_DEPTH_TEST);
    gl_.glDisable(GL_CULL_FACE);

    light_.begin(gl_);
    if (ready_) {
        drawLight(width, height);
    }
    // Without programs the encoder is null, and the item's framebuffer is just cleared.
    light_.encode(gl_, *target, ready_ ? encode_.get() : nullptr);
    vertexArray_.release();
    // Qt Quick shares this context and must not inherit the state changed here.
    QQuickOpenGLUtils::resetOpenGLState();
    ++*drawCount_;
}

void EffectRenderer::drawLight(int width, int height) {
    const auto draws = planEffectDraws(pass_, scene_.frame, scene_.prompt ? &*scene_.prompt : nullptr, width, height);
    gl_.glEnable(GL_SCISSOR_TEST);
    // Colours are premultiplied: the source is added whole, and an alpha of 0.25 keeps 0.75 of
    // what is beneath. This matters only to the cases that enable blending.
    gl_.glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const EffectDraw& draw : draws) {
        // The plan counts rows from the top; OpenGL's scissor counts them from the bottom.
        const QRect& s = draw.scissor;
        // With a height of 100, the top 20 rows start at 80 in OpenGL's count.
        gl_.glScissor(s.x(), height - s.y() - s.height(), s.width(), s.height());
        switch (draw.program) {
        case EffectDraw::Program::Edge:
            // The light is the first layer and replaces the cleared pixels instead of blending.
            gl_.glDisable(GL_BLEND);
            edge_->bind();
            setLanes(*edge_, "frame.lanes", draw.bytes);
            gl_.glDrawArrays(GL_TRIANGLES, 0, draw.vertexCount);
            break;
        case EffectDraw::Program::Particles:
            gl_.glEnable(GL_BLEND);
            particles_->bind();
            setLanes(*particles_, "batch.lanes", draw.bytes);
            particles_->setUniformValue("layoutBlock.lengths", draw.particleLayout[0], draw.particleLayout[1],
                                        draw.particleLayout[2], draw.particleLayout[3]);
            particles_->setUniformValue("shading.values", draw.particleShading[0], draw.particleShading[1],
                                        draw.particleShading[2], draw.particleShading[3]);
            particles_->setUniformValue("headroom.lightHeadroom", draw.headroom);
            // Each batch uploads its own glyphs from index 0, so the shader's instance offset
            // stays 0.
            particles_->setUniformValue("SPIRV_Cross_BaseInstance", 0);
            gl_.glDrawArraysInstanced(GL_TRIANGLES, 0, draw.vertexCount, draw.instanceCount);
            break;
        case EffectDraw::Program::Prompt:
            uploadPrompt();
            // No image has been uploaded yet, so there is nothing to sample.
            if (promptTexture_ == 0) {
                break;
            }
            gl_.glEnable(GL_BLEND);
            prompt_->bind();
            setLanes(*prompt_, "prompt.lanes", draw.bytes);
            gl_.glActiveTexture(GL_TEXTURE0);
            // Bound on each draw, because uploadPrompt returns early when the image is unchanged.
            gl_.glBindTexture(GL_TEXTURE_2D, promptTexture_);
            prompt_->setUniformValue("text", 0);
            gl_.glDrawArrays(GL_TRIANGLES, 0, draw.vertexCount);
            break;
        }
    }
}

// A scene without a prompt has a null image and leaves the texture alone, so the same image can
// return without another upload.
void EffectRenderer::uploadPrompt() {
    if (scene_.promptImageKey == uploadedPromptKey_ || scene_.promptImage.isNull()) {
        return;
    }
    uploadImageTexture(gl_, promptTexture_, scene_.promptImage);
    uploadedPromptKey_ = scene_.promptImageKey;
}

} // namespace tavrin::surface
