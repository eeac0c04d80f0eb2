/*
 * Checks that ScreenShooter renders a QML type, given by module, type name, properties, size and
 * scale, into an image, and that it saves images inside a given folder. A failed render is told by
 * an error text beside a null image, a refused save by an empty path, so the tests examine those
 * results. Tests that need a finished picture or a type lookup skip first where nothing can be
 * rendered.
 */
#include "support/TestFolder.h"
#include "ui/ScreenShooter.h"

#include <QColor>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>
#include <optional>

using namespace tavrin::ui;

namespace {

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, which has
// to be the test body.
#define SKIP_WITHOUT_DISPLAY()                                                                                  \
    if (!ScreenShooter::canRender()) GTEST_SKIP() << "no display"

TEST(ScreenShooter, RendersAnItemAtTheScaleAsked) {
    SKIP_WITHOUT_DISPLAY();
    QQmlEngine engine;
    ScreenShooter shooter(engine);
    const auto shot = shooter.render({QStringLiteral("QtQuick"), QStringLiteral("Rectangle"),
                                      {{QStringLiteral("color"), QStringLiteral("#ff0000")}}, QSize(40, 30), 2.5});
    ASSERT_TRUE(shot.error.isEmpty()) << shot.error.toStdString();
    // 40 x 30 at scale 2.5 gives 100 x 75 pixels, so (99, 74) below is the corner opposite (0, 0).
    EXPECT_EQ(shot.image.size(), QSize(100, 75));
    EXPECT_EQ(QColor(shot.image.pixel(0, 0)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(shot.image.pixel(99, 74)), QColor(255, 0, 0));
}

TEST(ScreenShooter, RendersAWindowWithItsOwnColour) {
    SKIP_WITHOUT_DISPLAY();
    QQmlEngine engine;
    ScreenShooter shooter(engine);
    const auto shot = shooter.render({QStringLiteral("QtQuick"), QStringLiteral("Window"),
                                      {{QStringLiteral("color"), QStringLiteral("#0000ff")}}, QSize(20, 20), 1});
    ASSERT_TRUE(shot.error.isEmpty()) << shot.error.toStdString();
    EXPECT_EQ(QColor(shot.image.pixel(10, 10)), QColor(0, 0, 255));
}

// An item that tells, as it goes, whether it still stood in a window.
class WindowWitness : public QQuickItem {
    Q_OBJECT
public:
    // window() still answers here, since the QQuickItem part is destroyed after this body has run.
    ~WindowWitness() override { hadWindow = window() != nullptr; }
    // Static, as the item is gone by the time the test reads it; unset means that no witness was
    // destroyed.
    static inline std::optional<bool> hadWindow;
};

// A shot's item is torn down inside its window, as a window tears down its own items: an item whose
// window went first reaches back into it (a crash of optimised builds).
TEST(ScreenShooter, TearsDownTheItemBeforeItsWindow) {
    SKIP_WITHOUT_DISPLAY();
    qmlRegisterType<WindowWitness>("tavrin.test.shooter", 1, 0, "WindowWitness");
    QQmlEngine engine;
    ScreenShooter shooter(engine);
    WindowWitness::hadWindow.reset();
    const auto shot = shooter.render({QStringLiteral("tavrin.test.shooter"), QStringLiteral("WindowWitness"), {},
                                      QSize(20, 20), 1});
    ASSERT_TRUE(shot.error.isEmpty()) << shot.error.toStdString();
    // Fails for an unset value as well as for false, so an item that was never destroyed does not
    // pass.
    EXPECT_EQ(WindowWitness::hadWindow, true);
}

// Has no display check, so the refusals must hold where nothing can be rendered too. The cases
// cover text that is more than one plain name, an empty module, a zero width, and scales of 0 and
// 9.
TEST(ScreenShooter, RefusesRequestsItCannotRender) {
    QQmlEngine engine;
    ScreenShooter shooter(engine);
    const struct {
        const char* module;
        const char* type;
        QSize size;
        double scale;
    } cases[] = {
        {"QtQuick\nimport Other", "Rectangle", {10, 10}, 1},
        {"QtQuick", "Rectangle {} Item", {10, 10}, 1},
        {"QtQuick", "Other.Rectangle", {10, 10}, 1},
        {"", "Rectangle", {10, 10}, 1},
        {"QtQuick", "Rectangle", {0, 10}, 1},
        {"QtQuick", "Rectangle", {10, 10}, 0},
        {"QtQuick", "Rectangle", {10, 10}, 9},
    };
    for (const auto& c : cases) {
        const auto shot =
            shooter.render({QString::fromUtf8(c.module), QString::fromUtf8(c.type), {}, c.size, c.scale});
        EXPECT_TRUE(shot.image.isNull()) << c.module << " " << c.type;
        EXPECT_FALSE(shot.error.isEmpty()) << c.module << " " << c.type;
    }
}

TEST(ScreenShooter, NamesAnUnknownTypeInItsError) {
    SKIP_WITHOUT_DISPLAY();
    QQmlEngine engine;
    ScreenShooter shooter(engine);
    const auto shot = shooter.render({QStringLiteral("QtQuick"), QStringLiteral("NoSuchScreen"), {}, QSize(10, 10), 1});
    EXPECT_TRUE(shot.image.isNull());
    EXPECT_TRUE(shot.error.contains(QLatin1String("NoSuchScreen"))) << shot.error.toStdString();
}

TEST(ScreenShooter, SavesOnlyInsideItsFolder) {
    tavrin::test::TestFolder folder;
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::green);
    const QString path = ScreenShooter::save(image, folder.file(QStringLiteral("shots")), QStringLiteral("root"));
    ASSERT_EQ(path, folder.file(QStringLiteral("shots/root.png")));
    EXPECT_EQ(QColor(QImage(path).pixel(1, 1)), QColor(Qt::green));
    // `../root` would land beside the folder instead of in it; a name that starts with a dot is
    // refused too.
    EXPECT_TRUE(ScreenShooter::save(image, folder.path(), QStringLiteral("../root")).isEmpty());
    EXPECT_TRUE(ScreenShooter::save(image, folder.path(), QStringLiteral(".hidden")).isEmpty());
}

} // namespace

#include "ScreenShooterTest.moc"
