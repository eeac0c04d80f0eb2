#include "ui/TextWrapping.h"

#include <gtest/gtest.h>

namespace tavrin::ui {
namespace {

QFont semibold15() {
    QFont font;
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    return font;
}

// A text that fits stays on its line at its own width; one that does not keeps as few lines at the
// narrowest width, in lines of about even length.
TEST(TextWrapping, ABalancedWidthKeepsTheLinesAndEvensThemOut) {
    const QFont font = semibold15();
    const QString short_ = QStringLiteral("Waiting for Mac");
    const double natural = wrapText(short_, font, 1000).widest;
    EXPECT_EQ(balancedTextWidth(short_, font, 300), std::ceil(natural));
    EXPECT_EQ(wrapText(short_, font, balancedTextWidth(short_, font, 300)).lines, 1);

    const QString text = QStringLiteral("The clipboard is empty or too large.");
    const double room = wrapText(text, font, 1000).widest * 0.8;
    ASSERT_EQ(wrapText(text, font, room).lines, 2);
    const double balanced = balancedTextWidth(text, font, room);
    EXPECT_LT(balanced, room * 0.75);
    EXPECT_EQ(wrapText(text, font, balanced).lines, 2);
    EXPECT_EQ(wrapText(text, font, balanced - 4).lines, 3) << "no narrower width keeps two lines";

    EXPECT_EQ(balancedTextWidth(QString(), font, 300), 300);
    EXPECT_EQ(balancedTextWidth(text, font, 0), 0);
}

} // namespace
} // namespace tavrin::ui
