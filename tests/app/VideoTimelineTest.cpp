#include "SampleFiles.h"
#include "preview/VideoPlayer.h"
#include "support/TestFolder.h"
#include "ui/ScreenShooter.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

// The QML plugins are imported once for this program, in FlyingPairingCubeTest.cpp.

namespace tavrin::preview {
namespace {

// A video shown with its timeline shows that it plays: the pause button while it plays, the time
// played and the played part of its track moving on, and the play button once it ended, which plays
// it again.
TEST(VideoTimeline, APlayingVideoShowsItsTimeMovingOn) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    useFfmpegMediaBackend();
    const test::TestFolder folder;
    const QString path = folder.file(QStringLiteral("ferry.mp4"));
    ASSERT_TRUE(files::samples::writeMp4(path, QSize(64, 48), QColor(30, 70, 140), 60));
    VideoPlayer player(std::make_unique<LocalVideoFile>(path));
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import tavrin.preview\nVideoPlayerSheet { width: 393; height: 600; showsDone: false; "
                      "showsTimeline: true }\n",
                      QUrl());
    const std::unique_ptr<QQuickItem> sheet(qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{QStringLiteral("player"), QVariant::fromValue<QObject*>(&player)}})));
    ASSERT_TRUE(sheet) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(393, 600);
    sheet->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const auto* timeline = sheet->findChild<QQuickItem*>(QStringLiteral("videoTimeline"));
    const auto* button = sheet->findChild<QQuickItem*>(QStringLiteral("videoPlayPause"));
    const auto* played = sheet->findChild<QQuickItem*>(QStringLiteral("videoPlayed"));
    const auto* progress = sheet->findChild<QQuickItem*>(QStringLiteral("videoProgress"));
    ASSERT_TRUE(timeline && button && played && progress);
    EXPECT_TRUE(timeline->isVisible());
    EXPECT_EQ(button->property("name").toString(), QStringLiteral("pause.fill"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return progress->width() > 0; }, 10000)) << "the played part grows";
    EXPECT_TRUE(QTest::qWaitFor([&] { return played->property("text").toString() == QStringLiteral("0:01"); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.playing(); }, 10000)) << "the video ends";
    EXPECT_EQ(button->property("name").toString(), QStringLiteral("play.fill"));
    player.togglePlaying();
    EXPECT_TRUE(player.playing()) << "and plays again";
}

} // namespace
} // namespace tavrin::preview
