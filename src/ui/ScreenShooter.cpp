#include "ScreenShooter.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>
#include <memory>

namespace tavrin::ui {

namespace {

// A window that never draws (a broken driver) must not hang a test or the tool.
constexpr int kRenderBoundMilliseconds = 20000;

bool isQmlName(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)*$"));
    return pattern.match(text).hasMatch();
}

// Runs the event loop until done() holds or the bound passes; returns done().
template <typename Done>
bool waitFor(QEventLoop& loop, Done done) {
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(kRenderBoundMilliseconds);
    while (!done() && bound.isActive()) {
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    return done();
}

} // namespace

void ScreenShooter::useOpenGL() {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

bool ScreenShooter::canRender() {
    const QString platform = QGuiApplication::platformName();
    return !platform.isEmpty() && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

ScreenShooter::ScreenShooter(QQmlEngine& engine) : engine_(engine) {}

std::unique_ptr<QObject> ScreenShooter::make(const ShotLayer& layer, QString& error) {
    // The names end up in QML source: only plain dotted identifiers are let through.
    if (!isQmlName(layer.module) || !isQmlName(layer.type) || layer.type.contains(QLatin1Char('.'))) {
        error = QStringLiteral("not a QML module and type: %1 %2").arg(layer.module, layer.type);
        return nullptr;
    }
    QQmlComponent component(&engine_);
    component.setData(QStringLiteral("import %1\n%2 {}\n").arg(layer.module, layer.type).toUtf8(), QUrl());
    std::unique_ptr<QObject> object(component.isReady() ? component.createWithInitialProperties(layer.properties)
                                                        : nullptr);
    if (!object) {
        error = component.errorString().trimmed();
    }
    return object;
}

ShotResult ScreenShooter::render(const ShotRequest& request) {
    if (request.size.isEmpty() || !(request.scale > 0 && request.scale <= 8)) {
        return {{}, QStringLiteral("a shot needs a size and a scale between 0 and 8")};
    }
    if (!canRender()) {
        return {{}, QStringLiteral("no display to render on (platform %1)").arg(QGuiApplication::platformName())};
    }

    // The window an item is placed in outlives it: an item torn down after its window would reach back
    // into the window gone (a crash of optimised builds at 3x).
    std::unique_ptr<QQuickWindow> ownWindow;
    QString error;
    std::unique_ptr<QObject> object = make({request.module, request.type, request.properties}, error);
    if (!object) {
        return {{}, error};
    }

    QQuickWindow* window = qobject_cast<QQuickWindow*>(object.get());
    QQuickItem* target = nullptr;
    if (window) {
        target = window->contentItem();
    } else if (auto* item = qobject_cast<QQuickItem*>(object.get())) {
        ownWindow = std::make_unique<QQuickWindow>();
        window = ownWindow.get();
        item->setParentItem(window->contentItem());
        item->setSize(request.size);
        target = item;
    } else {
        return {{}, QStringLiteral("%1 is neither an item nor a window").arg(request.type)};
    }
    std::vector<std::unique_ptr<QObject>> overlays;
    for (const ShotLayer& layer : request.overlays) {
        auto overlay = make(layer, error);
        auto* item = qobject_cast<QQuickItem*>(overlay.get());
        if (!item) {
            return {{}, overlay ? QStringLiteral("%1 is not an item").arg(layer.type) : error};
        }
        item->setParentItem(target);
        item->setSize(request.size);
        overlays.push_back(std::move(overlay));
    }
    window->resize(request.size);
    window->show();

    QEventLoop loop;
    bool drawn = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] { drawn = true; });
    if (!waitFor(loop, [&] { return drawn; })) {
        return {{}, QStringLiteral("the window did not draw")};
    }
    const QSize pixels(qRound(request.size.width() * request.scale), qRound(request.size.height() * request.scale));
    const auto grab = target->grabToImage(pixels);
    if (!grab) {
        return {{}, QStringLiteral("the screen could not be grabbed")};
    }
    bool ready = false;
    QObject::connect(grab.data(), &QQuickItemGrabResult::ready, &loop, [&] { ready = true; });
    if (!waitFor(loop, [&] { return ready; })) {
        return {{}, QStringLiteral("the grab did not finish")};
    }

    // The grab holds the items only; the window's own colour is their background.
    QImage image(pixels, QImage::Format_ARGB32);
    image.fill(window->color());
    QPainter painter(&image);
    painter.drawImage(QPoint(0, 0), grab->image());
    painter.end();
    window->hide();
    return {image, {}};
}

QString ScreenShooter::save(const QImage& image, const QString& folder, const QString& name) {
    // One file name inside the folder, never a path out of it.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')) || !QDir().mkpath(folder)) {
        return {};
    }
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    return image.save(path, "PNG") ? path : QString();
}

} // namespace tavrin::ui
