#include "ClipboardShots.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// The QML plugins are imported once for this program, in TabRefractionShotsTest.cpp.

namespace tavrin::shot {
namespace {

// The Clipboard tab in a state, shown in a window of its own at a scale: its items can be found and
// its pixels read.
class ShownTab {
public:
    ShownTab(const QString& state, bool dark, int width = 393) : models_(environment_) {
        if (dark) {
            environment_.setColorScheme(ui::Environment::ColorScheme::Dark);
        }
        ClipboardScenes::prepare(models_, state);
        const ui::ShotRequest request = ClipboardScenes::request(models_, environment_, QSize(width, 852), 1);
        QQmlComponent component(&engine_);
        component.setData("import tavrin.clipboardtab\nClipboardTab { height: 852 }\n", QUrl());
        tab_.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(request.properties)));
        EXPECT_TRUE(tab_) << component.errorString().toStdString();
        window_.resize(width, 852);
        if (tab_) {
            tab_->setWidth(width);
            tab_->setParentItem(window_.contentItem());
        }
        window_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    QQuickItem* item(const char* name) const {
        return tab_ ? tab_->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
    }
    QImage image() { return window_.grabWindow().convertToFormat(QImage::Format_RGB32); }
    static QRect windowRect(const QQuickItem& item) {
        return item.mapRectToScene(QRectF(0, 0, item.width(), item.height())).toAlignedRect();
    }

private:
    ui::Environment environment_;
    ClipboardModels models_;
    QQmlEngine engine_;
    QQuickWindow window_;
    std::unique_ptr<QQuickItem> tab_;
};

// Pixels of `area` that differ from `ground` by more than a quarter of the full range in lightness.
int inkIn(const QImage& image, QRect area, QColor ground) {
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ink += std::abs(image.pixelColor(x, y).lightness() - ground.lightness()) > 64 ? 1 : 0;
        }
    }
    return ink;
}

// The columns of `area` with ink in them, from the first to the last.
std::pair<int, int> inkColumns(const QImage& image, QRect area, QColor ground) {
    int first = -1;
    int last = -1;
    for (int x = area.left(); x <= area.right(); ++x) {
        if (inkIn(image, QRect(x, area.top(), 1, area.height()), ground) > 0) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    return {first, last};
}

// The status line's spinner is drawn as large as the symbol it stands beside, and stands out of its
// capsule in both schemes.
TEST(ClipboardFooter, TheStatusSpinnerShowsInBothSchemes) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ShownTab tab(QStringLiteral("status"), dark);
        QQuickItem* spinner = tab.item("statusSpinner");
        ASSERT_NE(spinner, nullptr);
        ASSERT_TRUE(spinner->isVisible());
        const QRect box = ShownTab::windowRect(*spinner);
        const QImage image = tab.image();
        const QColor capsule = image.pixelColor(box.left() - 5, box.center().y());
        EXPECT_GT(inkIn(image, box, capsule), box.width() * box.height() / 6) << "spokes, not a dot";
    }
}

// "The clipboard is empty or too large." stands on one line where its capsule has the room, and on two
// lines of even length where it has not; centred in its capsule, the capsule in the middle.
TEST(ClipboardFooter, TheErrorTextIsCentredOnAsFewLinesAsFit) {
    if (!ui::ScreenShooter::canRender()) {
        GTEST_SKIP() << "no display";
    }
    for (const bool dark : {false, true}) {
        for (const auto& [width, lines] : {std::pair{393, 1}, std::pair{300, 2}}) {
            SCOPED_TRACE(std::string(dark ? "dark, " : "light, ") + std::to_string(width));
            ShownTab tab(QStringLiteral("error"), dark, width);
            QQuickItem* text = tab.item("statusText");
            ASSERT_NE(text, nullptr);
            ASSERT_EQ(text->property("lineCount").toInt(), lines);
            const QRect box = ShownTab::windowRect(*text);
            const QImage image = tab.image();
            const QColor capsule = image.pixelColor(box.center().x(), box.top() - 3);
            std::vector<std::pair<int, int>> extents;
            for (int line = 0; line < lines; ++line) {
                const int top = box.top() + box.height() * line / lines;
                const int bottom = box.top() + box.height() * (line + 1) / lines;
                extents.push_back(inkColumns(image, QRect(box.left(), top, box.width(), bottom - top), capsule));
                ASSERT_GE(extents.back().first, 0);
                // Each line centred on the text.
                EXPECT_NEAR((extents.back().first + extents.back().second) / 2.0, box.center().x(), 3) << line;
            }
            if (lines == 2) {
                const int first = extents[0].second - extents[0].first;
                const int second = extents[1].second - extents[1].first;
                EXPECT_GT(second, first * 2 / 3) << "the second line is not a word left over";
            }
            QQuickItem* line = text->parentItem() ? text->parentItem()->parentItem() : nullptr;
            ASSERT_NE(line, nullptr);
            EXPECT_NEAR(ShownTab::windowRect(*line).center().x(), width / 2.0, 1) << "the capsule sits in the middle";
        }
    }
}

} // namespace
} // namespace tavrin::shot
