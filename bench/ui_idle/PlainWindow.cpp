// ui_idle_plain: the baseline of ui_idle. A plain window of the application's size, drawn through OpenGL
// as the application draws (flat, without a depth or stencil buffer), that shows nothing but one
// animated 44-point item (the connection badge's size) turning on a frame clock at 1/60 s, as the
// badge's glyph moves. What one such frame costs is the least an animation of the window can cost,
// whatever it shows.
//
//     ui_idle_plain

#include "platform/animation/FrameClock.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Scheduler.h"
#include "ui/DeviceProfile.h"
#include "ui/FlatSurface.h"
#include "ui/WindowFrameDriver.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>
#include <memory>

namespace {

using tavrin::animation::FrameClock;

// The item's angle, a function of the frame's time, moved for as long as the window shows.
class Turn : public QObject {
    Q_OBJECT
    Q_PROPERTY(double degrees READ degrees NOTIFY moved)

public:
    explicit Turn(FrameClock& clock)
        : frames_(clock.subscribe(FrameClock::kSixtyHertz, [this](double now) {
              degrees_ = now * 365;
              Q_EMIT moved();
              return true;
          })) {
        frames_.wake();
    }

    double degrees() const { return degrees_; }

Q_SIGNALS:
    void moved();

private:
    double degrees_ = 0;
    FrameClock::Subscription frames_;
};

const char* const kScene = R"(
import QtQuick
Item {
    anchors.fill: parent
    Rectangle {
        x: parent.width - 66; y: 67; width: 44; height: 44; radius: 22
        color: Qt.rgba(1, 1, 1, 0.12)
        Rectangle {
            anchors.centerIn: parent; width: 30; height: 6; radius: 3; color: "white"
            rotation: turn.degrees
        }
    }
}
)";

} // namespace

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    const QSizeF size = tavrin::ui::PhoneProfile::midSizePhone().windowSize;
    tavrin::SystemClock systemClock;
    tavrin::QtScheduler scheduler(systemClock);
    FrameClock frameClock(scheduler);
    QQuickWindow window;
    window.setTitle(QStringLiteral("ui_idle plain window"));
    window.setColor(Qt::black);
    window.resize(size.toSize());
    tavrin::ui::drawFlat(window);
    tavrin::ui::WindowFrameDriver driver(window, frameClock);
    Turn turn(frameClock);

    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("turn"), &turn);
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

#include "PlainWindow.moc"
