#include "surface/ui/EffectRenderer.h"

#include "surface/ui/TavrinLight.h"

#include <QFile>
#include <QOpenGLFramebufferObjectFormat>
#include <QQuickOpenGLUtils>

namespace tavrin::surface {

namespace {

// GL_RGBA16F, which QOpenGLExtraFunctions' headers may not name on every platform.
constexpr GLenum kHalfFloatRgba = 0x881A;

QString shaderSource(const QString& library, const QString& name) {
    QFile file(QStringLiteral("%1/%2.glsl").arg(library, name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A program from two compiled shaders of the library; null with the reason in `error`.
std::unique_ptr<QOpenGLShaderProgram> makeProgram(const QString& library, const QString& vertex,
                                                  const QString& fragment, QString& error) {
    auto program = std::make_unique<QOpenGLShaderProgram>();
    const QString vertexSource = shaderSource(library, vertex);
    const QString fragmentSource = shaderSource(library, fragment);
    if (vertexSource.isEmpty() || fragmentSource.isEmpty()) {
        error = QStringLiteral("the shader library has no function %1").arg(vertexSource.isEmpty() ? vertex : fragment);
        return nullptr;
    }
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertexSource) ||
        !program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource) || !program->link()) {
        error = QStringLiteral("%1 with %2: %3").arg(vertex, fragment, program->log().trimmed());
        return nullptr;
    }
    return program;
}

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
    gl_.initializeOpenGLFunctions();
    vertexArray_.create();
    QString error;
    ready_ = build(library, error);
    if (!ready_) {
        edge_.reset();
        particles_.reset();
        prompt_.reset();
        encode_.reset();
        failed(error);
    }
}

EffectRenderer::~EffectRenderer() {
    if (promptTexture_ != 0) {
        gl_.glDeleteTextures(1, &promptTexture_);
    }
}

bool EffectRenderer::build(const QString& library, QString& error) {
    const PassPrograms programs = programsFor(pass_);
    if (programs.edge) {
        const QString fragment =
            pass_ == EffectPass::Recovery ? QStringLiteral("recoveryPlumeFragment") : QStringLiteral("edgeFragment");
        if (!(edge_ = makeProgram(library, QStringLiteral("edgeVertex"), fragment, error))) {
            return false;
        }
    }
    if (programs.particles &&
        !(particles_ = makeProgram(library, QStringLiteral("particleVertex"), QStringLiteral("particleFragment"), error))) {
        return false;
    }
    if (programs.prompt &&
        !(prompt_ = makeProgram(library, QStringLiteral("burnPromptVertex"), QStringLiteral("burnPromptFragment"), error))) {
        return false;
    }
    encode_ = makeProgram(library, QStringLiteral("edgeVertex"), QStringLiteral("lightEncodeFragment"), error);
    return encode_ != nullptr;
}

QOpenGLFramebufferObject* EffectRenderer::createFramebufferObject(const QSize& size) {
    QOpenGLFramebufferObjectFormat lightFormat;
    lightFormat.setInternalTextureFormat(kHalfFloatRgba);
    light_ = std::make_unique<QOpenGLFramebufferObject>(size, lightFormat);
    return new QOpenGLFramebufferObject(size);
}

void EffectRenderer::synchronize(QQuickFramebufferObject* item) {
    scene_ = static_cast<TavrinLight*>(item)->sceneForRenderer(!synchronized_);
    synchronized_ = true;
}

void EffectRenderer::render() {
    QOpenGLFramebufferObject* target = framebufferObject();
    const int width = target->width();
    const int height = target->height();
    vertexArray_.bind();
    gl_.glDisable(GL_DEPTH_TEST);
    gl_.glDisable(GL_CULL_FACE);

    light_->bind();
    gl_.glViewport(0, 0, width, height);
    gl_.glDisable(GL_SCISSOR_TEST);
    gl_.glClearColor(0, 0, 0, 0);
    gl_.glClear(GL_COLOR_BUFFER_BIT);
    if (ready_) {
        drawLight(width, height);
    }

    target->bind();
    gl_.glDisable(GL_SCISSOR_TEST);
    gl_.glDisable(GL_BLEND);
    gl_.glClear(GL_COLOR_BUFFER_BIT);
    if (ready_) {
        drawEncoded(width, height);
    }
    vertexArray_.release();
    QQuickOpenGLUtils::resetOpenGLState();
    ++*drawCount_;
}

void EffectRenderer::drawLight(int width, int height) {
    const auto draws = planEffectDraws(pass_, scene_.frame, scene_.prompt ? &*scene_.prompt : nullptr, width, height);
    gl_.glEnable(GL_SCISSOR_TEST);
    gl_.glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const EffectDraw& draw : draws) {
        // The plan counts rows from the top; OpenGL's scissor counts them from the bottom.
        const QRect& s = draw.scissor;
        gl_.glScissor(s.x(), height - s.y() - s.height(), s.width(), s.height());
        switch (draw.program) {
        case EffectDraw::Program::Edge:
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
            particles_->setUniformValue("SPIRV_Cross_BaseInstance", 0);
            gl_.glDrawArraysInstanced(GL_TRIANGLES, 0, draw.vertexCount, draw.instanceCount);
            break;
        case EffectDraw::Program::Prompt:
            uploadPrompt();
            if (promptTexture_ == 0) {
                break;
            }
            gl_.glEnable(GL_BLEND);
            prompt_->bind();
            setLanes(*prompt_, "prompt.lanes", draw.bytes);
            gl_.glActiveTexture(GL_TEXTURE0);
            gl_.glBindTexture(GL_TEXTURE_2D, promptTexture_);
            prompt_->setUniformValue("text", 0);
            gl_.glDrawArrays(GL_TRIANGLES, 0, draw.vertexCount);
            break;
        }
    }
}

void EffectRenderer::uploadPrompt() {
    if (scene_.promptImageKey == uploadedPromptKey_ || scene_.promptImage.isNull()) {
        return;
    }
    const QImage image = scene_.promptImage.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (promptTexture_ == 0) {
        gl_.glGenTextures(1, &promptTexture_);
    }
    gl_.glBindTexture(GL_TEXTURE_2D, promptTexture_);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width(), image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.constBits());
    uploadedPromptKey_ = scene_.promptImageKey;
}

void EffectRenderer::drawEncoded(int width, int height) {
    gl_.glViewport(0, 0, width, height);
    encode_->bind();
    gl_.glActiveTexture(GL_TEXTURE0);
    gl_.glBindTexture(GL_TEXTURE_2D, light_->texture());
    encode_->setUniformValue("light", 0);
    gl_.glDrawArrays(GL_TRIANGLES, 0, 3);
}

} // namespace tavrin::surface
