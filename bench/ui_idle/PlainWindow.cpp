// ui_idle_plain: the baseline of ui_idle. A plain window of the application's size, drawn through OpenGL
// as the application draws, that shows nothing but one animated 44-point item (the connection badge's
// size) turning on a FrameAnimation, the driver the badge's glyph uses. What one such frame costs is the
// least an animation of the window can cost, whatever it shows.
//
//     ui_idle_plain

#include "ui/DeviceProfile.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>
#include <memory>

namespace {

const char* const kScene = R"(
import QtQuick
Item {
    anchors.fill: parent
    Rectangle {
        x: parent.width - 66; y: 67; width: 44; height: 44; radius: 22
        color: Qt.rgba(1, 1, 1, 0.12)
        Rectangle {
            anchors.centerIn: parent; width: 30; height: 6; radius: 3; color: "white"
            rotation: turn.elapsedTime * 365
        }
        FrameAnimation { id: turn; running: true }
    }
}
)";

} // namespace

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    const QSizeF size = tavrin::ui::PhoneProfile::midSizePhone().windowSize;
    QQuickWindow window;
    window.setTitle(QStringLiteral("ui_idle plain window"));
    window.setColor(Qt::black);
    window.resize(size.toSize());

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kScene, QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto* scene = qobject_cast<QQuickItem*>(root.get());
    if (!scene) {
        std::fprintf(stderr, "ui_idle_plain: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    scene->setParentItem(window.contentItem());
    window.show();
    return app.exec();
}
