/*
 * Shows the renderer's half-float target in a Qt Quick window through a material of its own.
 * take() brings the texture, filtering and rectangle up to date and stores the drawing;
 * preprocess() later renders it, before the scene graph samples the texture. The node owns the
 * renderer and the texture wrapper, while the material only borrows the wrapper.
 */
#include "demo/ui/DemoStageNode.h"

#include <QQuickWindow>
#include <QSGMaterialShader>
#include <QSGTexture>
#include <cstring>

namespace tavrin::demo {

namespace {

// Its uniform block: the scene graph's 4 x 4 matrix, then the opacity.
constexpr int kMatrixBytes = 64;

class StageEncodeShader : public QSGMaterialShader {
public:
    StageEncodeShader() {
        setShaderFileName(VertexStage, QStringLiteral(":/tavrin/demo/shaders/demoStage.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/tavrin/demo/shaders/demoStageEncode.frag.qsb"));
    }

    // Writes just the parts that changed, the matrix at byte 0 and the opacity at byte 64.
    // Returning true tells the scene graph that the block must be uploaded.
    bool updateUniformData(RenderState& state, QSGMaterial*, QSGMaterial*) override {
        QByteArray& block = *state.uniformData();
        if (state.isMatrixDirty()) {
            std::memcpy(block.data(), state.combinedMatrix().constData(), kMatrixBytes);
        }
        if (state.isOpacityDirty()) {
            const float opacity = state.opacity();
            std::memcpy(block.data() + kMatrixBytes, &opacity, sizeof opacity);
        }
        return state.isMatrixDirty() || state.isOpacityDirty();
    }

    void updateSampledImage(RenderState&, int, QSGTexture** texture, QSGMaterial* material, QSGMaterial*) override {
        *texture = static_cast<StageEncodeMaterial*>(material)->light;
    }
};

} // namespace

StageEncodeMaterial::StageEncodeMaterial() {
    // Without this flag the scene graph would treat the stage as opaque and its opacity would not
    // blend with what is beneath.
    setFlag(Blending);
}

QSGMaterialType* StageEncodeMaterial::type() const {
    // The address of this object identifies the material type, so there must be exactly one for
    // all instances.
    static QSGMaterialType type;
    return &type;
}

QSGMaterialShader* StageEncodeMaterial::createShader(QSGRendererInterface::RenderMode) const {
    return new StageEncodeShader;
}

// Equal textures give 0, which lets the scene graph treat the materials as the same. Otherwise the
// order of the pointers only has to be consistent.
int StageEncodeMaterial::compare(const QSGMaterial* other) const {
    const QSGTexture* theirs = static_cast<const StageEncodeMaterial*>(other)->light;
    return light == theirs ? 0 : light < theirs ? -1 : 1;
}

DemoStageNode::DemoStageNode(QQuickWindow& window, MakeRenderer makeRenderer)
    : window_(window), makeRenderer_(std::move(makeRenderer)),
      geometry_(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4) {
    setGeometry(&geometry_);
    setMaterial(&material_);
    // The scene graph calls preprocess() only on nodes with this flag.
    setFlag(UsePreprocess);
}

// The texture goes before the renderer whose target it shows.
DemoStageNode::~DemoStageNode() {
    light_.reset();
    renderer_.reset();
}

void DemoStageNode::take(const DemoDrawing& drawing, const QRectF& rect, const QSize& pixels, bool texelPerPixel) {
    if (!renderer_) {
        renderer_ = makeRenderer_();
    }
    // A new size means a new target, so the wrapper is rebuilt around the texture target()
    // returns. fromNative does not take ownership of that texture.
    if (!light_ || light_->textureSize() != pixels) {
        const GLuint texture = renderer_->target(pixels);
        light_.reset(QNativeInterface::QSGOpenGLTexture::fromNative(texture, &window_, pixels,
                                                                    QQuickWindow::TextureHasAlphaChannel));
        material_.light = light_.get();
        markDirty(DirtyMaterial);
    }
    // Filtering a texel-per-pixel light would only cost time (a software renderer reads four texels
    // instead of one); a scaled or shifted stage is filtered.
    const QSGTexture::Filtering filtering = texelPerPixel ? QSGTexture::Nearest : QSGTexture::Linear;
    if (light_->filtering() != filtering) {
        light_->setFiltering(filtering);
        markDirty(DirtyMaterial);
    }
    if (rect != rect_) {
        rect_ = rect;
        // The target's first row is the stage's bottom.
        QSGGeometry::updateTexturedRectGeometry(&geometry_, rect, QRectF(0, 1, 1, -1));
        markDirty(DirtyGeometry);
    }
    // A second take() before the next frame replaces this drawing, so only the latest is rendered.
    drawing_ = drawing;
    drawPending_ = true;
}

void DemoStageNode::preprocess() {
    if (!drawPending_ || !renderer_) {
        return;
    }
    // Cleared first, so later frames show the finished target again without redrawing it.
    drawPending_ = false;
    // Raw OpenGL calls have to sit between these two calls, so that the scene graph knows its own
    // state was disturbed.
    window_.beginExternalCommands();
    renderer_->render(drawing_);
    window_.endExternalCommands();
}

} // namespace tavrin::demo
