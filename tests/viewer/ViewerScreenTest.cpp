#include "../photos/PhotosTestSupport.h"
#include "ViewerFixture.h"
#include "support/GestureSteps.h"
#include "support/KeptShot.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/ShotProbes.h"
#include "support/TestFolder.h"
#include "ui/GestureArea.h"
#include "ui/ScreenShooter.h"
#include "viewer/ViewerPager.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <cmath>

Q_IMPORT_QML_PLUGIN(tavrin_viewerPlugin)
Q_IMPORT_QML_PLUGIN(tavrin_uiPlugin)

namespace tavrin::viewer::testing {
namespace {

using gestures::GestureState;

const QColor kShown(220, 90, 40);
const QColor kNext(40, 120, 220);

// The viewer drawn as the Photos tab draws it, over photos of one colour each in a photo store of its own;
// the PNGs are kept in the shots folder.
class ViewerScreen : public ViewerFixture {
protected:
    ViewerScreen() {
        library.setStatus(photostore::AccessLevel::ReadWrite, photostore::AuthorizationStatus::Authorized);
        std::vector<photostore::AssetRef> list;
        for (const QColor colour : {QColor(60, 180, 90), kShown, kNext, QColor(200, 200, 60)}) {
            list.push_back(library.add(photostore::test::image("jpeg", QSize(400, 300), colour, colour)));
        }
        stored = photos::PhotoAssets::ordered(
            std::make_shared<const photostore::FetchResult>(photostore::FetchOptions{}, std::move(list), 1));
        pager = std::make_unique<ViewerPager>(ViewerPager::Services{
            scheduler, frames, *presentation, [this] { return library.app.get(); }, decoder, {}, {}});
    }
    ~ViewerScreen() override { pager.reset(); }

    // Opens on the stored photo at `index`, laid out in the 400 x 800 window, its picture loaded.
    void openStored(std::size_t index, bool zoom) {
        presentation->openViewer(stored, index, stored[index], zoom ? lift::testing::picture(100, 100) : QImage(),
                                 QRectF(100, 500, 100, 100));
        pager->place(bounds, 1);
        scheduler.runDue();
        if (!zoom) {
            EXPECT_TRUE(tavrin::test::runEventLoopUntil([this] {
                return pager->current() && pager->current()->canvas()->image().width() > 100;
            }));
        }
    }
    QImage shoot(const QString& name) {
        return test::keptShot(name, {QStringLiteral("tavrin.viewer"),
                                     QStringLiteral("PhotoViewer"),
                                     {{QStringLiteral("presentation"), QVariant::fromValue<QObject*>(presentation.get())},
                                      {QStringLiteral("pager"), QVariant::fromValue<QObject*>(pager.get())},
                                      {QStringLiteral("safeTop"), 47},
                                      {QStringLiteral("displayScale"), 1.0}},
                                     bounds.size().toSize(),
                                     1.0});
    }
    static bool near(QColor a, QColor b) { return test::sameColourWithin(a, b, 39); }

    photos::test::Library library;
    SerialExecutor decoder{"viewer-screen-decoder"};
    photos::PhotoAssets stored;
    std::unique_ptr<ViewerPager> pager;
};

TEST_F(ViewerScreen, APhotoItsZoomAndThreeSelected) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    openStored(1, false);
    QImage image = shoot(QStringLiteral("viewer-photo"));
    // The photo fills the width, centred, over black; the hollow selection button at the top right.
    EXPECT_TRUE(near(image.pixelColor(200, 400), kShown));
    EXPECT_TRUE(near(image.pixelColor(200, 200), Qt::black));
    EXPECT_GT(image.pixelColor(362, 62).lightness(), 120); // the button's white ring

    for (std::size_t i : {0u, 2u, 1u}) {
        presentation->didPage(stored[i]);
        presentation->togglePhoto(stored[i]);
    }
    image = shoot(QStringLiteral("viewer-three-selected"));
    EXPECT_TRUE(near(image.pixelColor(350, 77), QColor(10, 132, 255))); // blue, numbered 3
    EXPECT_EQ(presentation->selectionNumber(), 3);

    presentation->clear();
    openStored(2, true);
    scheduler.advance(0.1);
    image = shoot(QStringLiteral("viewer-zooming"));
    // Half-way out of the tile at (100, 500): larger than the tile, not yet the page.
    const QRectF crop = pager->current()->canvas()->cropRect();
    EXPECT_GT(crop.width(), 100);
    EXPECT_LT(crop.width(), 400);
}

// Swipes in quick succession page once each: a swipe that catches the pages settling toward the
// photo before turns to it first and goes on from there, to the one before it.
TEST_F(ViewerScreen, ASwipeWhileThePagesSettleTurnsTheirPageFirst) {
    openStored(3, false);
    const double stride = bounds.width() + ViewerPager::kSpacing;
    pager->swipe(stride * 0.6);
    pager->endSwipe(stride * 0.6, 0);
    scheduler.advance(0.1);
    ASSERT_EQ(pager->currentIndex(), 3u) << "still settling";
    pager->swipe(0);
    EXPECT_EQ(pager->currentIndex(), 2u);
    EXPECT_NEAR(pager->scroll(), stride * 0.6 - stride, stride * 0.45) << "the pages go on from where they were";
    pager->swipe(stride * 0.8);
    pager->endSwipe(stride * 0.8, 0);
    scheduler.advance(1.0);
    EXPECT_EQ(pager->currentIndex(), 1u);
    EXPECT_DOUBLE_EQ(pager->scroll(), 0);
}

// A short swipe of a fifth of a page turns it when the finger is still moving fast as it lifts, and
// stays when the finger came to rest first: the pan's own speed, measured on the events' times, decides.
TEST_F(ViewerScreen, AShortSwipeTurnsThePageOnlyWhenItEndsFast) {
    using gestures::GestureStep;
    struct Case {
        const char* name;
        double restBeforeLifting;
        std::size_t shownAfter;
    };
    const Case cases[] = {{"ends fast", 0, 2}, {"ends at rest", 0.3, 1}};
    const double stride = bounds.width() + ViewerPager::kSpacing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presentation->clear();
        openStored(1, false);
        const double t = scheduler.now();
        const double end = 300 - stride * 0.2;
        gestures::playSteps(pager->gestureSet(), {{GestureStep::Press, t, 300, 400},
                                                  {GestureStep::Move, t + 0.02, 280, 400},
                                                  {GestureStep::Move, t + 0.04, 250, 400},
                                                  {GestureStep::Move, t + 0.06, end, 400},
                                                  {GestureStep::Release, t + 0.06 + c.restBeforeLifting, end, 400}});
        scheduler.advance(1.0);
        EXPECT_EQ(pager->currentIndex(), c.shownAfter);
        EXPECT_DOUBLE_EQ(pager->scroll(), 0);
    }
}

// The numbered button alone, three times larger: the white digits stand in the middle of the blue disc.
TEST_F(ViewerScreen, TheSelectionNumberIsCentredInTheDisc) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    for (const int number : {1, 11, 24}) {
        const QString name = QStringLiteral("viewer-selection-%1").arg(number);
        const QImage image = test::keptShot(name, {QStringLiteral("tavrin.viewer"),
                                                   QStringLiteral("PhotoSelectionButton"),
                                                   {{QStringLiteral("number"), number}},
                                                   QSize(44, 44),
                                                   3.0});
        ASSERT_FALSE(image.isNull());
        // The ink of the digits: white pixels inside the disc (radius 16 points around the middle, 66, 66),
        // its antialiased rim left out. The window around the button is white too.
        int left = image.width();
        int right = -1;
        int top = image.height();
        int bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                const bool inDisc = std::hypot(x - 66, y - 66) < 16 * 3 - 4;
                if (inDisc && pixel.red() > 200 && pixel.green() > 200 && pixel.blue() > 200) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        SCOPED_TRACE(name.toStdString());
        ASSERT_GE(right, 0) << "no digits drawn";
        EXPECT_TRUE(near(image.pixelColor(66, 66 - 36), QColor(10, 132, 255))); // the disc's top
        EXPECT_NEAR((left + right) / 2.0, 66, 6);
        EXPECT_NEAR((top + bottom) / 2.0, 66, 6);
        EXPECT_LT(right - left, 32 * 3 - 24); // clear of the disc's edge
    }
}

// The button alone, three times larger, over the white window: its shadow is black at 0.25, blurred by
// 2 points and 1 point down, cast by what the circle draws (the hollow one's faint fill shows it through).
TEST_F(ViewerScreen, TheSelectionButtonCastsASoftShadowOnePointDown) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    constexpr int kScale = 3;
    constexpr int kMiddle = 22 * kScale;
    const auto shot = [](int number) {
        return test::keptShot(QStringLiteral("viewer-selection-shadow-%1").arg(number),
                              {QStringLiteral("tavrin.viewer"),
                               QStringLiteral("PhotoSelectionButton"),
                               {{QStringLiteral("number"), number}},
                               QSize(44, 44),
                               double(kScale)});
    };
    // How much darker than the white window a pixel `points` below (or above, when negative) the
    // circle's edge is, in the middle column.
    const auto darkness = [](const QImage& image, double points) {
        const int y = points > 0 ? int(kMiddle + (16 + points) * kScale) : int(kMiddle - (16 - points) * kScale);
        return 255 - image.pixelColor(kMiddle, y).green();
    };

    const QImage hollow = shot(0);
    ASSERT_FALSE(hollow.isNull());
    // Inside the ring: the fill of 0.18 over the shadow of that fill (0.25 × 0.18).
    EXPECT_NEAR(hollow.pixelColor(kMiddle, kMiddle).green(), 255 * (1 - 0.25 * 0.18) * (1 - 0.18), 4);

    const QImage filled = shot(3);
    ASSERT_FALSE(filled.isNull());
    // A point below the disc, at the edge of its shadow: half of 0.25.
    EXPECT_NEAR(darkness(filled, 1), 255 * 0.25 * 0.5, 5);
    // It fades over a few points, not at a hard rim...
    int fading = 0;
    for (double points = 0.5; points < 5; points += 1.0 / kScale) {
        const int here = darkness(filled, points);
        EXPECT_LE(darkness(filled, points + 1.0 / kScale), here + 1) << points << " points below";
        fading += here > 2 && here < 30 ? 1 : 0;
    }
    EXPECT_GE(fading, 8);
    // ...and lies lower than the disc: lighter above it than below.
    EXPECT_GT(darkness(filled, 1), darkness(filled, -1) + 10);
}

TEST_F(ViewerScreen, TheDismissDragMidwayAndAVideo) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    openStored(1, false);
    presentation->handleDismiss({GestureState::Changed, {240, 550}, {40, 150}, {}}, bounds, 38);
    scheduler.advance(0.2);
    QImage image = shoot(QStringLiteral("viewer-dismiss-drag"));
    // Smaller, lower and tilted: the page's old top edge shows the backdrop, at a fifth of its black
    // over the white beneath once pulled 115 points, and the photo's centre has moved down.
    const QColor backdrop = QColor::fromRgbF(0.8, 0.8, 0.8);
    EXPECT_TRUE(near(image.pixelColor(200, 275), backdrop)) << image.pixelColor(200, 275).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(234, 523), kShown));
    // The selection button is away while the photo is pulled.
    EXPECT_TRUE(near(image.pixelColor(362, 62), backdrop));

    presentation->clear();
    reduceMotion = true;
    open(3); // the fixture's video: no picture in the store, its tile's stands in
    pager->place(bounds, 1);
    image = shoot(QStringLiteral("viewer-video"));
    // The play button in the middle: a dark disc with a white triangle.
    EXPECT_TRUE(image.pixelColor(200, 400).lightness() > 150);
    EXPECT_TRUE(image.pixelColor(200 - 24, 400).lightness() < 120);
}

// The viewer in a window of its own, as the user meets it: Escape closes it (its alert or a video's sheet
// first), and so does the screen reader's "Close"; turning its pages warns of nothing.
TEST_F(ViewerScreen, EscapeOrTheScreenReadersCloseClosesTheViewerAndItsPagesTurnQuietly) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import tavrin.viewer\nPhotoViewer { width: 400; height: 800; displayScale: 1 }\n", QUrl());
    std::unique_ptr<QQuickItem> viewerItem(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(viewerItem) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(400, 800);
    viewerItem->setParentItem(window.contentItem());
    viewerItem->setProperty("presentation", QVariant::fromValue<QObject*>(presentation.get()));
    viewerItem->setProperty("pager", QVariant::fromValue<QObject*>(pager.get()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    test::LogCapture log;
    openStored(1, false);
    ASSERT_TRUE(viewerItem->isVisible());
    const double stride = bounds.width() + ViewerPager::kSpacing;
    pager->swipe(-stride * 0.6);
    pager->endSwipe(-stride * 0.6, 0);
    scheduler.advance(1.0);
    QCoreApplication::processEvents();
    ASSERT_EQ(pager->currentIndex(), 2u);
    EXPECT_FALSE(log.contains(QStringLiteral("TypeError"))) << log.lines().join(u'\n').toStdString();

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(presentation->dismissing());
    scheduler.advance(1.0);
    EXPECT_FALSE(presentation->isOpen());

    openStored(1, false);
    QAccessible::setActive(true);
    auto* area = viewerItem->findChild<ui::GestureArea*>();
    ASSERT_NE(area, nullptr);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(area);
    ASSERT_TRUE(node && node->actionInterface());
    EXPECT_EQ(node->actionInterface()->actionNames().join(u',').toStdString(), "Send to Mac,Close");
    node->actionInterface()->doAction(QStringLiteral("Close"));
    EXPECT_TRUE(presentation->dismissing());
    scheduler.advance(1.0);
    EXPECT_FALSE(presentation->isOpen());
    QAccessible::setActive(false);

    // Over the "Selection limit" alert Escape closes the alert, and only then the viewer.
    openStored(1, false);
    controller->setSelectedPhotos(std::vector<lift::SelectedPhoto>(24, {QUuid::createUuid(), stored[0], {}}));
    presentation->togglePhoto(stored[1]);
    ASSERT_TRUE(presentation->reachedSelectionLimit());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(presentation->reachedSelectionLimit());
    EXPECT_FALSE(presentation->dismissing()) << "the viewer closed beneath the alert";
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(presentation->dismissing());
    scheduler.advance(1.0);

    // Over a video playing in its sheet, Escape closes the sheet, and only then the viewer.
    reduceMotion = true;
    open(3);
    pager->place(bounds, 1);
    presentation->playVideo();
    ASSERT_TRUE(presentation->showsVideoPlayer());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(presentation->showsVideoPlayer());
    EXPECT_FALSE(presentation->dismissing()) << "the viewer closed beneath the video";
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(presentation->dismissing());
    viewerItem.reset();
}

} // namespace
} // namespace tavrin::viewer::testing
