#include "demo/ui/TavrinDemoView.h"
#include "support/LogCapture.h"

#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrin::demo {
namespace {

// Without OpenGL (the offscreen platform draws with the software renderer) the stage draws nothing and
// says so once, however many scenes it is shown.
TEST(TavrinDemoViewSoftware, TheStageDrawsNothingAndLogsOnceWithoutOpenGL) {
    QQuickWindow window;
    if (window.rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL) {
        GTEST_SKIP() << "this platform draws with OpenGL";
    }
    test::LogCapture log;
    DemoSceneFeed feed;
    window.resize(120, 200);
    auto* view = new TavrinDemoView(window.contentItem());
    view->setFeed(&feed);
    view->setSize(QSizeF(120, 200));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (float intensity : {0.4F, 0.8F, 1.0F}) {
        DemoScene scene;
        scene.size = QSizeF(120, 200);
        scene.displayScale = 1;
        scene.left.geometry = {120, 200, 100, intensity};
        feed.show(scene);
        window.grabWindow(); // renders a frame
    }
    EXPECT_EQ(view->drawCount(), 0);
    EXPECT_EQ(log.lines().filter(QStringLiteral("OpenGL")).size(), 1) << log.lines().join(u'\n').toStdString();
}

} // namespace
} // namespace tavrin::demo
