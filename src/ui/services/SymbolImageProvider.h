#pragma once

#include <QQuickImageProvider>

namespace tavrin::ui {

// Serves system symbols to QML as "image://symbol/NAME", or "image://symbol/NAME?color=COLOR" for a
// tinted one (any colour QColor reads: "#8e8e93", "white"):
//
//   Image { source: "image://symbol/xmark?color=white"; sourceSize: Qt.size(28, 28) }
//
// Register it once per engine under "symbol". Unknown names and colours are logged as errors.
class SymbolImageProvider final : public QQuickImageProvider {
public:
    static constexpr int defaultPixels = 48;
    static constexpr int largestPixels = 1024;

    SymbolImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace tavrin::ui
