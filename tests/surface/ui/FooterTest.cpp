/*
 * Tests the footer's parts at three levels: the countdown ring is painted straight into an image,
 * the buttons are created from QML without a window, and the hidden footer is put in a real window
 * to ask what assistive technologies can reach. FooterFixture supplies the engine and the
 * environment that the buttons read their text size from. Because bindings update at once, a test
 * can change a property and check the result on the next line.
 */
#include "surface/ui/CountdownRing.h"
#include "ui/Environment.h"
#include "support/AccessibleNames.h"

#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <gtest/gtest.h>

#include <limits>
#include <memory>

// Statically linked QML plugins must be referenced explicitly, or the linker may drop them and the
// imports in the QML below would fail.
Q_IMPORT_QML_PLUGIN(tavrin_surfacePlugin)
Q_IMPORT_QML_PLUGIN(tavrin_uiPlugin)

namespace tavrin::surface {
namespace {

// Paints without a window or scene. The image starts out transparent, so the alpha of a pixel
// comes from the ring alone.
QImage paintRing(double progress) {
    CountdownRing ring;
    ring.setSize(QSizeF(32, 32));
    ring.setProgress(progress);
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ring.paint(&painter);
    return image;
}

int alphaAt(const QImage& image, int x, int y) {
    return image.pixelColor(x, y).alpha();
}

TEST(CountdownRing, TheArcRunsClockwiseFromTheTopOverAFaintTrack) {
    const QImage full = paintRing(1);
    const QImage third = paintRing(0.3);
    const QImage none = paintRing(0);
    // The ring's line passes 1.5 points inside the border: right middle (30, 16), left middle (1, 16).
    EXPECT_GT(alphaAt(full, 1, 16), 200);
    // 0.3 of a turn is 108 degrees clockwise from the top: past three o'clock at 90, well short of
    // nine o'clock at 270.
    EXPECT_GT(alphaAt(third, 30, 16), 200); // three o'clock lies within the first third
    EXPECT_LT(alphaAt(third, 1, 16), 60);   // nine o'clock does not
    EXPECT_GT(alphaAt(none, 30, 16), 0);    // the track remains
    EXPECT_LT(alphaAt(none, 30, 16), 60);
    // A progress that is not a number must paint exactly as 0 does, with the track and no arc.
    const QImage broken = paintRing(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(broken, none);
}

// Items made here use both the engine and the environment, so the fixture has to outlive them; the
// tests declare it first for that reason.
struct FooterFixture {
    QQmlEngine engine;
    ui::Environment environment;

    std::unique_ptr<QQuickItem> make(const char* type, QVariantMap properties) {
        QQmlComponent component(&engine);
        component.setData(QByteArray("import tavrin.surface\n") + type + " {}\n", QUrl());
        // The environment is handed over as an initial property, not set afterwards, so it is in
        // place while the item's first bindings are evaluated.
        properties.insert(QStringLiteral("environment"), QVariant::fromValue(&environment));
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)));
        // A failure is only recorded here and the result is null, which is why callers assert on
        // the item before using it.
        EXPECT_TRUE(item) << component.errorString().toStdString();
        return item;
    }
};

TEST(TavrinFooterAction, WhileBusyItIgnoresTapsAndSaysItIsOpeningTheFile) {
    FooterFixture f;
    auto action = f.make("TavrinFooterAction", {{QStringLiteral("label"), QStringLiteral("Choose File")},
                                                {QStringLiteral("busy"), true}});
    ASSERT_TRUE(action);
    EXPECT_FALSE(action->isEnabled());
    EXPECT_EQ(action->property("accessibleValue").toString(), QStringLiteral("Opening file"));
    action->setProperty("busy", false);
    EXPECT_TRUE(action->isEnabled());
    EXPECT_EQ(action->property("accessibleValue").toString(), QString());
}

TEST(TavrinFooterAction, TheLabelStopsGrowingAt34PointsAndTheButtonStaysAtLeast44Wide) {
    FooterFixture f;
    auto action = f.make("TavrinFooterAction", {});
    ASSERT_TRUE(action);
    EXPECT_EQ(action->property("labelSize").toDouble(), 17);
    EXPECT_GE(action->implicitWidth(), 44);
    EXPECT_EQ(action->implicitHeight(), 44);
    // Changing the shared environment reaches the existing button through its binding, so no new
    // item is needed to see the label grow from 17 to its limit.
    f.environment.setTextSize(ui::Environment::TextSize::Accessibility5);
    EXPECT_EQ(action->property("labelSize").toDouble(), 34);
}

// Gives the item's rectangle in root's coordinates, however deeply it is nested. A missing name is
// recorded as a failure and yields an empty rectangle, so the caller can go on.
QRectF frameOf(QQuickItem& root, const char* name) {
    auto* item = root.findChild<QQuickItem*>(QString::fromLatin1(name));
    EXPECT_TRUE(item) << name;
    return item ? item->mapRectToItem(&root, QRectF(0, 0, item->width(), item->height())) : QRectF();
}

// At every text size the capsule stays 44 points high with its symbol inside it; in a capsule wider
// than its content the content stands in the middle; where the room is short the title is cut on its
// one line rather than the capsule shrunk.
TEST(TavrinFooterAction, TheCapsuleKeepsItsHeightAndHoldsItsContentAtEveryTextSize) {
    using TextSize = ui::Environment::TextSize;
    for (const TextSize size : {TextSize::Large, TextSize::ExtraExtraExtraLarge, TextSize::Accessibility5}) {
        FooterFixture f;
        f.environment.setTextSize(size);
        auto wide = f.make("TavrinChooseFileButton", {{QStringLiteral("width"), 340}});
        ASSERT_TRUE(wide);
        EXPECT_EQ(wide->height(), 44);
        EXPECT_EQ(wide->scale(), 1);
        const QRectF symbol = frameOf(*wide, "footerSymbol");
        // A margin of 6 above and below leaves the symbol at most 32 of the capsule's 44 points.
        EXPECT_GE(symbol.top(), 6) << int(size);
        EXPECT_LE(symbol.bottom(), 44 - 6) << int(size);
        const QRectF content = frameOf(*wide, "footerContent");
        // Compares the free space on both sides inside the 16 point padding. Content from 70 to
        // 270, for example, leaves 54 on the left and 54 on the right.
        EXPECT_NEAR(content.left() - 16, 340 - 16 - content.right(), 0.5) << int(size);

        auto narrow = f.make("TavrinFooterAction", {{QStringLiteral("label"), QStringLiteral("Allow Photo Access")},
                                                    {QStringLiteral("symbol"), QStringLiteral("photo.on.rectangle")},
                                                    {QStringLiteral("width"), 240}});
        ASSERT_TRUE(narrow);
        EXPECT_EQ(narrow->height(), 44);
        const QRectF title = frameOf(*narrow, "footerTitle");
        // The title has to end before the right padding, at 224 of 240 points, with half a point
        // allowed for rounding.
        EXPECT_LE(title.right(), 240 - 16 + 0.5) << int(size);
        EXPECT_GE(title.top(), 0);
        EXPECT_LE(title.bottom(), 44);
        EXPECT_LE(narrow->findChild<QQuickItem*>(QStringLiteral("footerTitle"))->property("lineCount").toInt(), 1);
    }
}

// The footer is disabled by hidden alone, while its offset depends on hidden and reduceMotion
// together: 32 when hidden with motion, 0 when motion is reduced.
TEST(TavrinBurnFooter, HidingSlidesItDownUnlessMotionIsReduced) {
    FooterFixture f;
    QQmlComponent component(&f.engine);
    component.setData("import QtQuick\nimport tavrin.surface\nTavrinBurnFooter { Item { width: 10; height: 10 } }\n", QUrl());
    std::unique_ptr<QQuickItem> footer(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(footer) << component.errorString().toStdString();
    EXPECT_EQ(footer->property("offset").toDouble(), 0);
    footer->setProperty("hidden", true);
    EXPECT_FALSE(footer->isEnabled());
    EXPECT_EQ(footer->property("offset").toDouble(), 32);
    footer->setProperty("reduceMotion", true);
    // Turning on reduced motion while the footer is already hidden brings the offset back to 0 as
    // well, so the rule is not applied only at the moment of hiding.
    EXPECT_EQ(footer->property("offset").toDouble(), 0);
    footer->setProperty("hidden", false);
    EXPECT_TRUE(footer->isEnabled());
}

// While an item burns, its footer's actions are out of reach of assistive technologies as well as
// of touches, and back in reach once the footer shows again.
TEST(TavrinBurnFooter, WhileHiddenItsActionsAreOutOfReachOfAssistiveTechnologies) {
    FooterFixture f;
    QQmlComponent component(&f.engine);
    component.setData("import QtQuick\nimport tavrin.ui\nimport tavrin.surface\n"
                      "TavrinBurnFooter {\n"
                      "    id: footer\n"
                      "    required property Environment environment\n"
                      "    TavrinFooterAction { environment: footer.environment; label: \"Choose File\" }\n"
                      "    TavrinUnburnButton { x: 160; environment: footer.environment; seconds: 3 }\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QQuickItem> footer(qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{QStringLiteral("environment"), QVariant::fromValue(&f.environment)}})));
    ASSERT_TRUE(footer) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(320, 64);
    // This sets only the visual parent; the unique_ptr keeps ownership of the footer.
    footer->setParentItem(window.contentItem());
    window.show();
    // Accessibility is a switch for the whole process, so it is turned off again at the end to
    // keep it from affecting other tests.
    QAccessible::setActive(true);

    const std::string shown = test::reachableNames(window);
    EXPECT_EQ(shown, "Choose File, Unburn");
    footer->setProperty("hidden", true);
    // Hiding must remove both names at once, though the buttons themselves are never touched: the
    // state comes from the footer around them.
    EXPECT_EQ(test::reachableNames(window), "");
    footer->setProperty("hidden", false);
    // Comparing with the earlier list checks the order as well as the names, so showing the footer
    // restores exactly what was reachable before.
    EXPECT_EQ(test::reachableNames(window), shown);
    QAccessible::setActive(false);
}

} // namespace
} // namespace tavrin::surface
