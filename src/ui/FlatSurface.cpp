#include "FlatSurface.h"

#include <QQuickGraphicsConfiguration>
#include <QQuickWindow>
#include <QSurfaceFormat>

namespace tavrin::ui {

void drawFlat(QQuickWindow& window) {
    QSurfaceFormat format = window.requestedFormat();
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    window.setFormat(format);
    // Opaque items are otherwise drawn front to back and kept apart by the depth buffer. The window's
    // configuration is the default one until this is set; a copy of it, changed, would leak its data
    // (Qt 6.4).
    QQuickGraphicsConfiguration configuration;
    configuration.setDepthBufferFor2D(false);
    window.setGraphicsConfiguration(configuration);
}

} // namespace tavrin::ui
