#include "CubeShots.h"
#include "PhoneCubeShots.h"
#include "app/ScreenPlugins.h"

#include "support/KeptShot.h"
#include "support/ShotProbes.h"

#include <QColor>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace tavrin::shot {
namespace {

const QSizeF kScreen(393, 852);

// The cube passed between two phones in a state of PhoneCubeModels::states(), rendered as tavrin-shot
// renders it (scale 1) and kept in the shots folder; null without a display.
QImage phoneCube(const QString& state) {
    if (!ui::ScreenShooter::canRender()) {
        return {};
    }
    ui::Environment environment;
    PhoneCubeModels models(environment, kScreen);
    models.prepare(state);
    return test::keptShot(QStringLiteral("phone-cube-") + state, models.request(1));
}

// Pixels of the rectangle that are not the ground `background`: what is drawn there.
int drawnIn(const QImage& image, QRect rect, QColor background) {
    return rect.width() * rect.height() - test::pixelsNear(image, rect, background, 6);
}

// Three phones offer their cubes: the picker's pills wrap onto another line rather than run off screen.
TEST(CubeShots, TheOfferPickerKeepsEveryOfferOnScreen) {
    const QImage offers = phoneCube(QStringLiteral("offers"));
    if (offers.isNull()) {
        GTEST_SKIP() << "no display";
    }
    const QColor ground = offers.pixelColor(5, 600);
    const QRect band(0, 560, 393, 200);
    EXPECT_GT(drawnIn(offers, band, ground), 3000) << "the pills";
    EXPECT_EQ(drawnIn(offers, QRect(0, band.top(), 20, band.height()), ground), 0) << "clear of the left edge";
    EXPECT_EQ(drawnIn(offers, QRect(373, band.top(), 20, band.height()), ground), 0) << "clear of the right edge";
}

// The "Choose an iPhone" panel is opaque: the parked cube behind it does not show through.
TEST(CubeShots, TheNearbyChooserHidesTheCubeBehindIt) {
    const QImage chooser = phoneCube(QStringLiteral("chooser"));
    if (chooser.isNull()) {
        GTEST_SKIP() << "no display";
    }
    // The panel's margins beside its buttons, one over the scrim and one over the cube.
    EXPECT_EQ(chooser.pixelColor(64, 400), chooser.pixelColor(328, 400));
}

bool isPink(QColor c) { return c.red() > 200 && c.green() < 160 && c.blue() > 130; }
// The cube's faces and the light edges between them.
bool isCube(QColor c) { return c.blue() > 180 && c.green() > 40 && !isPink(c) && c.red() < 245; }

// The columns of the leftmost and the rightmost pixel in `rect` that `matches`; (-1, -1) when none does.
template <typename Matches> std::pair<int, int> spanOf(const QImage& image, QRect rect, Matches matches) {
    int first = -1;
    int last = -1;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (matches(image.pixelColor(x, y))) {
                first = first < 0 ? x : std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

// Each line of the offer picker's pills is centred, the one a wrap starts as well as the first.
TEST(CubeShots, EachLineOfOffersIsCentred) {
    for (const char* state : {"offers", "offers-many"}) {
        SCOPED_TRACE(state);
        const QImage offers = phoneCube(QString::fromLatin1(state));
        if (offers.isNull()) {
            GTEST_SKIP() << "no display";
        }
        const QColor ground = offers.pixelColor(5, 600);
        const auto drawn = [&ground](QColor c) {
            return std::abs(c.red() - ground.red()) > 6 || std::abs(c.green() - ground.green()) > 6 ||
                   std::abs(c.blue() - ground.blue()) > 6;
        };
        // The lines from the picker's title down: runs of pixel rows with something drawn.
        std::vector<std::pair<int, int>> lines;
        bool inLine = false;
        for (int y = 560; y < 800; ++y) {
            const bool row = spanOf(offers, QRect(0, y, offers.width(), 1), drawn).first >= 0;
            if (row && !inLine) {
                lines.push_back({y, y});
            } else if (row) {
                lines.back().second = y;
            }
            inLine = row;
        }
        ASSERT_GE(lines.size(), 3u) << "the title and two lines of pills at least";
        for (const auto& [top, bottom] : lines) {
            const auto [left, right] = spanOf(offers, QRect(0, top, offers.width(), bottom - top + 1), drawn);
            EXPECT_NEAR(left, offers.width() - 1 - right, 2) << "the line at " << top;
        }
    }
}

// The parked cube's waiting label stands clear of the cube beside it.
TEST(CubeShots, TheWaitingLabelKeepsClearOfTheParkedCube) {
    const QImage parked = phoneCube(QStringLiteral("parked"));
    if (parked.isNull()) {
        GTEST_SKIP() << "no display";
    }
    // The label's two lines about the parked cube's middle (358), across the cube's left corner.
    const QRect rows(0, 335, 393, 45);
    const auto text = spanOf(parked, rows, isPink);
    const auto cube = spanOf(parked, rows, isCube);
    ASSERT_GE(text.second, 0);
    ASSERT_GE(cube.first, 0);
    EXPECT_GE(cube.first - text.second, 6) << "the text ends at " << text.second << ", the cube begins at " << cube.first;
}

// The receiving phone's pairing is confirmed: the view fades while the cube it let go of flies on to
// its parking place, as the root carries it.
TEST(CubeShots, TheConfirmationShowsTheTakenCubeOnItsWay) {
    const QImage confirmed = phoneCube(QStringLiteral("confirmation"));
    if (confirmed.isNull()) {
        GTEST_SKIP() << "no display";
    }
    const auto cube = spanOf(confirmed, QRect(0, 0, 393, 852), isCube);
    ASSERT_GE(cube.first, 0) << "no cube drawn";
    EXPECT_GT(cube.second - cube.first, 80) << "the cube, at most shrunk to half its width";
}

// The item under `root` that shows `text`, or null.
QQuickItem* itemShowing(QQuickItem& root, const QString& text) {
    if (root.property("text").toString() == text) {
        return &root;
    }
    for (QQuickItem* child : root.childItems()) {
        if (QQuickItem* found = itemShowing(*child, text)) {
            return found;
        }
    }
    return nullptr;
}

// The desktop chooser in a real window: a click on the second desktop's button selects that desktop.
TEST(CubeShots, TheDesktopClickedInTheChooserIsTheOneSelected) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    ui::Environment environment;
    CubeModels models(environment, kScreen);
    models.prepare(QStringLiteral("chooser"));
    ASSERT_EQ(models.root.targets.size(), 2u);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import tavrin.cube\nPairingCubeView {}\n", QUrl());
    const ui::ShotRequest request = models.request(1);
    std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem*>(component.createWithInitialProperties(request.properties)));
    ASSERT_TRUE(view) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(request.size);
    view->setSize(request.size);
    view->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QQuickItem* label = itemShowing(*window.contentItem(), models.root.targets[1].name);
    ASSERT_NE(label, nullptr) << "no button for the second desktop";
    ASSERT_TRUE(label->isVisible());
    QTest::mouseClick(&window, Qt::LeftButton, {}, label->mapToScene(QPointF(label->width() / 2, label->height() / 2)).toPoint());
    EXPECT_EQ(models.root.selected, std::vector<QUuid>{models.root.targets[1].id});
}

} // namespace
} // namespace tavrin::shot
