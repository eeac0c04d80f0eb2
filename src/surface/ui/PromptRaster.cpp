/*
 * Turns a prompt's title into an image, at a size measured beforehand with the same font.
 * promptBox adds the margins around the measured text and rasterisePrompt takes them off again, so
 * both must use the same font and margin constants. Layout is in points; the painter's scale turns
 * it into device pixels.
 */
#include "surface/ui/PromptRaster.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace tavrin::surface {

namespace {

constexpr double kHorizontalMargin = 24;
constexpr double kVerticalMargin = 12;
constexpr double kBasePointSize = 15; // the subheadline size at the default text size
constexpr double kPointsPerTextStep = 1;
constexpr double kMaxScale = 8;

} // namespace

QFont promptFont(int textStep) {
    QFont font;
    // Points are set as pixels because the painter scales later: two steps up give 17, drawn 51
    // pixels high at scale 3.
    font.setPixelSize(static_cast<int>(kBasePointSize + kPointsPerTextStep * textStep));
    font.setWeight(QFont::DemiBold);
    return font;
}

QSizeF promptBox(const QString& title, int textStep) {
    const QFontMetricsF metrics(promptFont(textStep));
    // Rounding up keeps the text area at least as wide as the measured line, so rounding alone
    // never makes a title wrap: an advance of 80.3 gives 81 + 24 = 105.
    return {std::ceil(metrics.horizontalAdvance(title)) + kHorizontalMargin, std::ceil(metrics.height()) + kVerticalMargin};
}

QImage rasterisePrompt(const PromptText& text) {
    const QSizeF box = text.size;
    const double scale = text.displayScale;
    // The comparisons are negated so that NaN fails them too; the finite check then stops infinite
    // sizes before they reach the integer pixel size.
    if (!(box.width() > kHorizontalMargin && box.height() > kVerticalMargin) || !(scale > 0 && scale <= kMaxScale) ||
        !(text.bleed >= 0) || !std::isfinite(box.width() + box.height() + text.bleed)) {
        return {};
    }
    const QSizeF points(box.width() + 2 * text.bleed, box.height() + 2 * text.bleed);
    // A 100 × 30 box with a bleed of 10 at scale 3 becomes 120 × 50 points, so 360 × 150 pixels.
    const QSize pixels(qCeil(points.width() * scale), qCeil(points.height() * scale));
    QImage image(pixels, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) {
        return {};
    }
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    painter.setFont(promptFont(text.dynamicTypeSize));
    painter.setPen(Qt::white);
    const QRectF frame(text.bleed + kHorizontalMargin / 2, text.bleed + kVerticalMargin / 2,
                       box.width() - kHorizontalMargin, box.height() - kVerticalMargin);
    painter.drawText(frame, Qt::AlignCenter | Qt::TextWordWrap, text.title);
    return image;
}

} // namespace tavrin::surface
