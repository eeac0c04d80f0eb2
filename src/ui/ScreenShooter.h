#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

class QQmlEngine;

namespace tavrin::ui {

// A QML type of a module, made with the given initial properties.
struct ShotLayer {
    QString module;
    QString type;
    QVariantMap properties;
};

// One screen to render: a QML type of a module, made with the given initial properties (its models in
// the state to show), laid out at a size in logical points and drawn at a scale (pixels per point).
// Items the window draws over a screen of another module (a flight the root draws over a view, say)
// are its overlays, in order, each at the screen's size.
struct ShotRequest {
    QString module;
    QString type;
    QVariantMap properties;
    QSize size;
    double scale = 1.0;
    std::vector<ShotLayer> overlays;
};

struct ShotResult {
    QImage image; // size × scale pixels; null on failure
    QString error;
};

// Renders screens to images through a real window on the OpenGL backend, as the application draws
// them. A type that is a Window is rendered as it is; any other item is placed in a window of its own.
// A scale equal to the window's device pixel ratio is drawn at that scale; any other enlarges or
// reduces what the window draws (tavrin-shot sets the ratio to the scale it is asked for).
class ScreenShooter {
public:
    // Call before the application object exists: picks OpenGL for every Qt Quick window.
    static void useOpenGL();
    // Whether the platform can show windows (a display, not the offscreen platform).
    static bool canRender();

    explicit ScreenShooter(QQmlEngine& engine);

    ShotResult render(const ShotRequest& request);

    // Writes the image as NAME.png under folder (made when missing); returns the path, or empty.
    static QString save(const QImage& image, const QString& folder, const QString& name);

private:
    // Made with its initial properties; none, with `error` saying why, when it cannot be.
    std::unique_ptr<QObject> make(const ShotLayer& layer, QString& error);

    QQmlEngine& engine_;
};

} // namespace tavrin::ui
