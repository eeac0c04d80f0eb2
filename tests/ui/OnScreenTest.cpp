/*
 * Checks when OnScreen reports an object as shown, through two QML animations whose `running` is
 * bound to it. Each test builds its own Scene, changes item visibility, window state, parent
 * window or cover, and reads the animations back with expectAnimationsRunning. No test waits
 * between a change and its check, so the bindings have to follow the change at once.
 */
#include "ui/OnScreen.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <gtest/gtest.h>
#include <memory>

// Pulls in the statically linked QML plugin, which the scene's `import tavrin.ui` needs to
// resolve.
Q_IMPORT_QML_PLUGIN(tavrin_uiPlugin)

namespace tavrin::ui {
namespace {

// A window holding a container (`beneath`, which a cover may cover) with a panel in it; the panel turns
// on a FrameAnimation and a value-source animator, each running while it is on screen; a Loader in the
// panel makes its content on demand.
const char* const kScene = R"(
import QtQuick
import tavrin.ui
Item {
    property alias beneath: beneath
    property alias panel: panel
    property alias clock: clock
    property alias loader: loader
    property bool coverUp: false
    Item {
        id: beneath
        OnScreen.covered: coverUp
        Item {
            id: panel
            FrameAnimation { id: clock; running: OnScreen.shown }
            RotationAnimator on rotation {
                objectName: "turn"; from: 0; to: 360; duration: 900; loops: Animation.Infinite
                running: OnScreen.shown
            }
            Loader {
                id: loader
                active: false
                sourceComponent: Item { objectName: "loaded"; property bool shown: OnScreen.shown }
            }
        }
    }
}
)";

// Members are destroyed in reverse order: the items go first, then the window, then the engine
// their bindings run in.
struct Scene {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    Scene() {
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl());
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        EXPECT_TRUE(root) << component.errorString().toStdString();
        window.resize(200, 200);
        root->setParentItem(window.contentItem());
        window.show();
    }

    QQuickItem* item(const char* name) const { return root->property(name).value<QQuickItem*>(); }
    QObject* clock() const { return root->property("clock").value<QObject*>(); }
    // The animator has no alias on the root, so it is found by its objectName.
    QObject* turn() const { return root->findChild<QObject*>(QStringLiteral("turn")); }
    // An object for which OnScreen::of gives null counts as not shown.
    static bool shownOf(const QObject* object) {
        const OnScreen* attached = OnScreen::of(object);
        return attached != nullptr && attached->shown();
    }
    // Both animations run exactly while the panel is on screen.
    void expectAnimationsRunning(bool running) const {
        EXPECT_EQ(clock()->property("running").toBool(), running);
        ASSERT_NE(turn(), nullptr);
        EXPECT_EQ(turn()->property("running").toBool(), running);
    }
};

TEST(OnScreen, AnimationsRunOnlyWhileTheirItemAndEveryItemAboveItIsVisible) {
    Scene scene;
    ASSERT_TRUE(scene.root);
    EXPECT_TRUE(Scene::shownOf(scene.clock()));
    scene.expectAnimationsRunning(true);

    scene.item("panel")->setVisible(false);
    EXPECT_FALSE(Scene::shownOf(scene.clock()));
    scene.expectAnimationsRunning(false);
    scene.item("panel")->setVisible(true);
    scene.expectAnimationsRunning(true);

    // The same hiding one level up: the panel's own visibility is not set here, so the state has
    // to come from an ancestor.
    scene.item("beneath")->setVisible(false);
    scene.expectAnimationsRunning(false);
    scene.item("beneath")->setVisible(true);
    scene.expectAnimationsRunning(true);
}

TEST(OnScreen, AnimationsStopWhileTheWindowIsHiddenOrMinimisedAndOutsideAnyWindow) {
    Scene scene;
    ASSERT_TRUE(scene.root);
    scene.window.hide();
    scene.expectAnimationsRunning(false);
    scene.window.show();
    scene.expectAnimationsRunning(true);

    scene.window.showMinimized();
    if (scene.window.visibility() == QWindow::Minimized) { // the platform may not minimise
        scene.expectAnimationsRunning(false);
    }
    scene.window.showNormal();
    scene.expectAnimationsRunning(true);

    // The window itself stays shown, so it is the lack of a parent window alone that stops the
    // animations.
    scene.root->setParentItem(nullptr);
    scene.expectAnimationsRunning(false);
    // A second window has to start them again, so the state must not stay tied to the window the
    // items began in.
    QQuickWindow other;
    other.show();
    scene.root->setParentItem(other.contentItem());
    scene.expectAnimationsRunning(true);
}

TEST(OnScreen, ContentUnderACoverIsNotShownThoughItStaysVisible) {
    Scene scene;
    ASSERT_TRUE(scene.root);
    // The root's property reaches `OnScreen.covered` on the container through a binding; no item
    // is hidden.
    scene.root->setProperty("coverUp", true);
    EXPECT_TRUE(scene.item("panel")->isVisible()) << "a cover leaves what lies beneath visible";
    scene.expectAnimationsRunning(false);

    // What is made under the cover is not shown either, until the cover goes.
    scene.item("loader")->setProperty("active", true);
    const auto* loaded = scene.root->findChild<QQuickItem*>(QStringLiteral("loaded"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->property("shown").toBool());

    // The loaded item is still the same object, so its `shown` must change after creation and not
    // just start out right.
    scene.root->setProperty("coverUp", false);
    scene.expectAnimationsRunning(true);
    EXPECT_TRUE(loaded->property("shown").toBool());
}

} // namespace
} // namespace tavrin::ui
