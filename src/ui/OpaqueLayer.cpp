#include "OpaqueLayer.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGDynamicTexture>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTextureProvider>
#include <memory>

namespace tavrin::ui {

namespace {

// The window framebuffer's pixel order, in which a texture's pixels need no reordering to be drawn.
constexpr GLenum kBgra = 0x80E1;

// The layer's texture under OpenGL, copied into one in the window's pixel order whenever the layer is
// drawn again. Lives on the render thread, with the scene graph's context current.
class LayerCopy {
public:
    explicit LayerCopy(QQuickWindow& window) : window_(window) {}
    LayerCopy(const LayerCopy&) = delete;
    LayerCopy& operator=(const LayerCopy&) = delete;

    ~LayerCopy() {
        texture_.reset();
        // Without a context (the scene graph already gone) the driver has freed both with it.
        if (QOpenGLContext* context = QOpenGLContext::currentContext(); context && textureId_ != 0) {
            context->functions()->glDeleteTextures(1, &textureId_);
            context->functions()->glDeleteFramebuffers(1, &framebuffer_);
        }
    }

    // Copies `layer` (a texture of the scene graph's, drawn this frame or before) into the copy, which
    // it returns; none where the layer has no OpenGL texture.
    QSGTexture* copy(QSGTexture& layer) {
        auto* native = layer.nativeInterface<QNativeInterface::QSGOpenGLTexture>();
        const QSize size = layer.textureSize();
        if (native == nullptr || size.isEmpty()) {
            return nullptr;
        }
        // The scene graph's pending commands (the layer's own drawing among them) go to the driver
        // before ours, and its state is taken up again afterwards.
        window_.beginExternalCommands();
        QOpenGLFunctions& gl = *QOpenGLContext::currentContext()->functions();
        if (size != size_) {
            allocate(gl, size);
        }
        GLint drawnInto = 0;
        gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &drawnInto);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, native->nativeTexture(), 0);
        gl.glBindTexture(GL_TEXTURE_2D, textureId_);
        gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, size.width(), size.height());
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(drawnInto));
        window_.endExternalCommands();
        return texture_.get();
    }

    // The size of the last copy; empty before the first.
    QSize size() const { return size_; }

private:
    void allocate(QOpenGLFunctions& gl, QSize size) {
        if (textureId_ == 0) {
            gl.glGenTextures(1, &textureId_);
            gl.glGenFramebuffers(1, &framebuffer_);
        }
        gl.glBindTexture(GL_TEXTURE_2D, textureId_);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, kBgra, GL_UNSIGNED_BYTE, nullptr);
        // Made without an alpha channel: the scene graph draws it unblended.
        texture_.reset(QNativeInterface::QSGOpenGLTexture::fromNative(textureId_, &window_, size, {}));
        size_ = size;
    }

    QQuickWindow& window_;
    GLuint textureId_ = 0;
    GLuint framebuffer_ = 0;
    QSize size_;
    std::unique_ptr<QSGTexture> texture_;
};

// The layer drawn as one image: from the copy where there is one, else from the layer's own texture.
// Before each frame is drawn it lets the layer draw itself again if it changed, and then copies it.
class OpaqueLayerNode : public QSGNode {
public:
    explicit OpaqueLayerNode(QQuickWindow& window) : image_(window.createImageNode()) {
        setFlag(UsePreprocess);
        image_->setFiltering(QSGTexture::Nearest);
        image_->setOwnsTexture(false);
        appendChildNode(image_);
        if (window.rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL) {
            copy_ = std::make_unique<LayerCopy>(window);
        }
    }

    void show(QSGTextureProvider* provider, const QRectF& rect) {
        if (provider != provider_) {
            copied_ = false;
        }
        provider_ = provider;
        image_->setRect(rect);
        if (provider_ == nullptr) {
            return;
        }
        if (!copied_ && provider_->texture() != nullptr) {
            image_->setTexture(provider_->texture());
        }
    }

    void preprocess() override {
        QSGTexture* layer = provider_ ? provider_->texture() : nullptr;
        if (layer == nullptr) {
            return;
        }
        auto* drawn = qobject_cast<QSGDynamicTexture*>(layer);
        const bool changed = drawn != nullptr && drawn->updateTexture();
        if (copy_ == nullptr || (copied_ && !changed && layer->textureSize() == copy_->size())) {
            return;
        }
        QSGTexture* copied = copy_->copy(*layer);
        copied_ = copied != nullptr;
        image_->setTexture(copied ? copied : layer);
    }

private:
    QSGImageNode* image_;
    std::unique_ptr<LayerCopy> copy_;
    QSGTextureProvider* provider_ = nullptr;
    bool copied_ = false;
};

} // namespace

OpaqueLayer::OpaqueLayer(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

QQuickItem* OpaqueLayer::source() const {
    return source_;
}

void OpaqueLayer::setSource(QQuickItem* source) {
    if (source == source_) {
        return;
    }
    source_ = source;
    update();
    Q_EMIT sourceChanged();
}

QSGNode* OpaqueLayer::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QSGTextureProvider* provider = source_ && source_->isTextureProvider() ? source_->textureProvider() : nullptr;
    if (provider == nullptr || window() == nullptr) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<OpaqueLayerNode*>(old);
    if (node == nullptr) {
        node = new OpaqueLayerNode(*window());
    }
    node->show(provider, boundingRect());
    return node;
}

} // namespace tavrin::ui
