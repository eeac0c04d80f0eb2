#include "support/LogCapture.h"
#include "surface/ui/TavrinLight.h"

#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrin::surface {
namespace {

// Without OpenGL (the offscreen platform draws with the software renderer) a lit light draws nothing
// and says so once, however many frames it is shown.
TEST(TavrinLightSoftware, ALitLightDrawsNothingAndLogsOnceWithoutOpenGL) {
    QQuickWindow window;
    if (window.rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL) {
        GTEST_SKIP() << "this platform draws with OpenGL";
    }
    test::LogCapture log;
    EffectFrameFeed feed;
    window.resize(120, 200);
    auto* light = new TavrinLight(window.contentItem());
    light->setFeed(&feed);
    light->setSize(QSizeF(120, 200));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (float intensity : {0.4F, 0.8F, 1.0F}) {
        EffectFrame frame;
        frame.geometry = {120, 200, 100, intensity};
        feed.show(frame);
        window.grabWindow(); // renders a frame
    }
    EXPECT_EQ(light->drawCount(), 0);
    EXPECT_EQ(log.lines().filter(QStringLiteral("OpenGL")).size(), 1) << log.lines().join(u'\n').toStdString();
}

} // namespace
} // namespace tavrin::surface
