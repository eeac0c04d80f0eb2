#include "ui/FlatSurface.h"
#include "ui/ScreenShooter.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace tavrin::ui {
namespace {

#define SKIP_WITHOUT_DISPLAY()                                                                                  \
    if (!ScreenShooter::canRender()) GTEST_SKIP() << "no display"

// Opaque items over one another, a blended one, a clip holding a turned item, and a layer drawn through
// an effect: `opaqueLayer` draws it through an OpaqueLayer, else through a plain effect without
// blending. `shade` is the colour of one of the layer's items.
const char* const kScene = R"(
import QtQuick
import tavrin.ui
Item {
    id: scene
    property bool opaqueLayer: false
    property color shade: "#3a6ea5"
    Rectangle { anchors.fill: parent; color: "#203040" }
    Rectangle { x: 10; y: 10; width: 60; height: 60; color: "red" }
    Rectangle { x: 40; y: 40; width: 60; height: 60; color: "yellow" }
    Rectangle { x: 20; y: 80; width: 90; height: 50; radius: 12; color: Qt.rgba(1, 1, 1, 0.4) }
    Item {
        x: 120; y: 20; width: 60; height: 60
        clip: true
        Rectangle { x: -20; y: 10; width: 100; height: 30; rotation: 30; color: "lime" }
    }
    Item {
        x: 20; y: 140; width: 160; height: 50
        layer.enabled: true
        layer.effect: scene.opaqueLayer ? opaque : unblended
        Rectangle { anchors.fill: parent; color: "#202830" }
        Rectangle { x: 8; y: 8; width: 70; height: 34; radius: 9; color: scene.shade; border.color: "white" }
        Rectangle { x: 90; y: 5; width: 60; height: 40; radius: 20; color: Qt.rgba(1, 0.5, 0, 0.5); rotation: 15 }
    }
    Component { id: unblended; ShaderEffect { blending: false } }
    Component { id: opaque; OpaqueLayer {} }
}
)";

struct SceneWindow {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    explicit SceneWindow(bool flat) {
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl());
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        EXPECT_TRUE(root) << component.errorString().toStdString();
        window.setColor(Qt::black);
        window.resize(200, 200);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(200, 200));
        if (flat) {
            drawFlat(window);
        }
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void set(const char* name, const QVariant& value) { root->setProperty(name, value); }

    QImage picture() { return window.grabWindow().convertToFormat(QImage::Format_RGB32); }
};

TEST(FlatSurface, AWindowDrawnFlatShowsWhatItShowsWithDepthAndStencil) {
    SKIP_WITHOUT_DISPLAY();
    QImage withBuffers;
    {
        SceneWindow scene(false);
        withBuffers = scene.picture();
    }
    SceneWindow flat(true);
    ASSERT_FALSE(withBuffers.isNull());
    EXPECT_EQ(flat.window.format().depthBufferSize(), 0);
    EXPECT_EQ(flat.window.format().stencilBufferSize(), 0);
    EXPECT_TRUE(flat.picture() == withBuffers);
}

// The layer drawn through its copy shows the same pixels as through a plain unblended effect, when it is
// first shown and after what it holds changed (the copy is made again).
TEST(OpaqueLayer, ShowsTheLayerAsAnUnblendedEffectDoesAndFollowsItsChanges) {
    SKIP_WITHOUT_DISPLAY();
    SceneWindow scene(true);
    for (const char* shade : {"#3a6ea5", "#c04060"}) {
        SCOPED_TRACE(shade);
        scene.set("shade", QColor(QString::fromLatin1(shade)));
        scene.set("opaqueLayer", false);
        const QImage unblended = scene.picture();
        scene.set("opaqueLayer", true);
        const QImage opaque = scene.picture();
        ASSERT_FALSE(opaque.isNull());
        EXPECT_TRUE(opaque == unblended);
    }
    // Changed while drawn through its copy.
    scene.set("shade", QColor(QStringLiteral("#20a040")));
    const QImage opaque = scene.picture();
    scene.set("opaqueLayer", false);
    EXPECT_TRUE(opaque == scene.picture());
    const qreal scale = opaque.devicePixelRatio();
    EXPECT_EQ(opaque.pixelColor(qRound(60 * scale), qRound(160 * scale)), QColor(QStringLiteral("#20a040")));
}

} // namespace
} // namespace tavrin::ui
