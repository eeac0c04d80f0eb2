// Document icons for preview cards: the desktop icon theme's when it shows the file, else our own blank
// page with a glyph for the type and the extension as a label.

#include "link/presence/TavrinFilePreview.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace tavrin::link {
namespace {

constexpr int kCanvas = 294;
constexpr double kGlyphCentreY = 143;
constexpr double kGlyphWhite = 0.67;
constexpr double kLabelWhite = 0.68;
constexpr double kLabelTop = 227;
constexpr double kWidestLabel = 170;
constexpr int kLongestLabeledExtension = 8;
constexpr int kLargeLabelLength = 5;
// Multiplied by the display scale: at scale 2 the theme is asked for 352 pixels.
constexpr int kSystemIconPoints = 176;

// Sampling grid of the usable-artwork test.
constexpr int kSampleSide = 24;
// Of these 576 samples, 12 visible ones are the fewest that pass kLeastCoverage, and 461 or more
// count as a full picture.
constexpr int kSamples = kSampleSide * kSampleSide;
constexpr int kVisibleAlpha = 23;
constexpr int kSolidAlpha = 224;
constexpr double kLeastCoverage = 0.02;
constexpr double kFullCoverage = 0.8;
constexpr int kToneTolerance = 16;

bool hasGuiApplication() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QString blankPagePath() {
    return QStringLiteral(":/tavrin/link/TorrentBlankDocument.png");
}

// The glyphs are our own drawings, each on a box of its nominal size, filled in one colour.
enum class Glyph { Photo, Video, Waveform, TextLines };

QSizeF glyphSize(Glyph glyph) {
    switch (glyph) {
    case Glyph::Photo:
        return {92, 72};
    case Glyph::Video:
        return {104, 64};
    case Glyph::Waveform:
        return {88, 80};
    case Glyph::TextLines:
        return {80, 66};
    }
    return {};
}

// Builds the outline inside the box that documentIcon centres on the page. The odd-even rule turns
// a shape nested in another into a hole, so shapes that are meant to be solid must not overlap.
QPainterPath glyphPath(Glyph glyph, const QRectF& box) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    const double x = box.left();
    const double y = box.top();
    const double w = box.width();
    const double h = box.height();
    switch (glyph) {
    case Glyph::Photo: {
        // A framed picture with a mountain and a sun.
        path.addRoundedRect(box, 10, 10);
        // Set 7 units in, this cuts the opening of the frame; the scene lies inside the opening
        // and is therefore filled again.
        path.addRoundedRect(box.adjusted(7, 7, -7, -7), 5, 5);
        QPainterPath scene;
        scene.moveTo(x + 14, y + h - 14);
        scene.lineTo(x + w * 0.38, y + h * 0.42);
        scene.lineTo(x + w * 0.58, y + h * 0.66);
        scene.lineTo(x + w * 0.70, y + h * 0.54);
        scene.lineTo(x + w - 14, y + h - 14);
        scene.closeSubpath();
        scene.addEllipse(QPointF(x + w * 0.72, y + h * 0.32), 8, 8);
        path.addPath(scene);
        break;
    }
    case Glyph::Video: {
        // A camera body and its lens cone.
        path.addRoundedRect(QRectF(x, y + 4, w * 0.66, h - 8), 12, 12);
        QPainterPath cone;
        cone.moveTo(x + w * 0.72, y + h * 0.40);
        cone.lineTo(x + w, y + h * 0.16);
        cone.lineTo(x + w, y + h * 0.84);
        cone.lineTo(x + w * 0.72, y + h * 0.60);
        cone.closeSubpath();
        path.addPath(cone);
        break;
    }
    case Glyph::Waveform: {
        static constexpr double kBars[] = {0.3, 0.55, 0.85, 1.0, 0.7, 0.45, 0.8, 0.5, 0.25};
        // Nine bars and eight gaps of the same width fill the box: 88 / 17 is about 5.2 units
        // each. The bars are centred vertically.
        const double bar = w / (2 * std::size(kBars) - 1);
        for (std::size_t i = 0; i < std::size(kBars); ++i) {
            const double height = h * kBars[i];
            path.addRoundedRect(QRectF(x + 2 * i * bar, y + (h - height) / 2, bar, height), bar / 2, bar / 2);
        }
        break;
    }
    case Glyph::TextLines: {
        static constexpr double kLines[] = {1.0, 0.68, 1.0, 0.52};
        const double line = h / (2 * std::size(kLines) - 1);
        for (std::size_t i = 0; i < std::size(kLines); ++i) {
            path.addRoundedRect(QRectF(x, y + 2 * i * line, w * kLines[i], line), line / 2, line / 2);
        }
        break;
    }
    }
    return path;
}

// The first matching kind wins. A type without a glyph leaves the page with at most a label;
// documentIcon deals with archives before it asks here.
std::optional<Glyph> glyphForType(const UTType& type) {
    if (type.conforms(UTType::image())) {
        return Glyph::Photo;
    }
    if (type.conforms(UTType::movie())) {
        return Glyph::Video;
    }
    if (type.conforms(UTType::audio())) {
        return Glyph::Waveform;
    }
    if (type.conforms(UTType::text()) || type.conforms(UTType::pdf())) {
        return Glyph::TextLines;
    }
    return std::nullopt;
}

// The zipper of an archive: a pull tab with a hole, then six alternating teeth.
QPainterPath zipperPath() {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRoundedRect(QRectF(136, 29, 22, 37), 10, 10);
    path.addEllipse(QRectF(141, 50, 12, 12));
    // Rows are 11 units apart and teeth 9 high. The two columns overlap from x = 144 to 150, so
    // without the gap between rows the teeth would cut holes in each other.
    static constexpr QPointF kTeeth[] = {{128, 70}, {144, 81}, {128, 92}, {144, 103}, {128, 114}, {144, 125}};
    QPainterPath teeth;
    for (const QPointF& tooth : kTeeth) {
        teeth.addRoundedRect(QRectF(tooth, QSizeF(22, 9)), 4.5, 4.5);
    }
    path.addPath(teeth);
    return path;
}

// A plain page outline, for when the blank page artwork is missing.
QImage drawnPage() {
    QImage image(kCanvas, kCanvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgbF(kGlyphWhite, kGlyphWhite, kGlyphWhite), 8));
    // The outline spans x 84 to 210, centred on the 294 canvas, with its top right corner cut off.
    QPainterPath page;
    page.moveTo(84, 40);
    page.lineTo(174, 40);
    page.lineTo(210, 76);
    page.lineTo(210, 254);
    page.lineTo(84, 254);
    page.closeSubpath();
    painter.drawPath(page);
    return image;
}

void drawLabel(QPainter& painter, const QString& extension) {
    const QString text = extension.toUpper();
    QFont font;
    font.setPixelSize(text.size() <= kLargeLabelLength ? 25 : 19);
    font.setWeight(QFont::Medium);
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    // A label too wide for the page is left out rather than shrunk or cut.
    if (width > kWidestLabel) {
        return;
    }
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(kLabelWhite, kLabelWhite, kLabelWhite));
    const QRectF box((kCanvas - width) / 2, kLabelTop, width, QFontMetricsF(font).height());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
}

QImage themeIcon(const QString& path, const UTType& contentType, int pixels) {
    if (!hasGuiApplication()) {
        return {};
    }
    const QMimeDatabase mimes;
    // The type's own MIME name goes first; the path's extension is used only when the type has
    // none. A name the MIME database does not know ends the search with a null image.
    const std::optional<QString> mimeName = contentType.preferredMimeType();
    const QMimeType mime = mimeName ? mimes.mimeTypeForName(*mimeName)
                                    : mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (!mime.isValid()) {
        return {};
    }
    for (const QString& name : {mime.iconName(), mime.genericIconName()}) {
        const QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull()) {
            return icon.pixmap(QSize(pixels, pixels)).toImage();
        }
    }
    return {};
}

} // namespace

QImage TavrinFilePreview::documentIcon(const QString& name, std::optional<UTType> contentType) {
    const QString extension = QFileInfo(name).suffix();
    // The type of the name's extension is preferred, then the caller's type, then plain data.
    const UTType type = UTType::fromFilenameExtension(extension, UTType::data())
                            .value_or(contentType.value_or(UTType::data()));
    const QImage page(blankPagePath());
    // Without the page artwork the outline is returned as it is, with neither glyph nor label.
    if (page.isNull()) {
        return drawnPage();
    }
    // The page goes back as loaded here, without being redrawn at the canvas size.
    if (extension.isEmpty() || extension.compare(QLatin1String("torrent"), Qt::CaseInsensitive) == 0) {
        return page;
    }
    QImage canvas(kCanvas, kCanvas, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, kCanvas, kCanvas), page);
    const QColor glyphColour = QColor::fromRgbF(kGlyphWhite, kGlyphWhite, kGlyphWhite);
    // Tested ahead of the glyphs, so a type that is an archive and also something else shows the
    // zipper.
    if (type.conforms(UTType::archive())) {
        painter.fillPath(zipperPath(), glyphColour);
    } else if (const auto glyph = glyphForType(type)) {
        const QSizeF size = glyphSize(*glyph);
        const QRectF box(QPointF((kCanvas - size.width()) / 2, kGlyphCentreY - size.height() / 2), size);
        painter.fillPath(glyphPath(*glyph, box), glyphColour);
    }
    if (extension.size() <= kLongestLabeledExtension && hasGuiApplication()) {
        drawLabel(painter, extension);
    }
    return canvas;
}

// Asks themeIcon for a picture and keeps it only if it passes isUsableDocumentArtwork; a null or
// rejected one is replaced by documentIcon, which works from the file name and the type.
QImage TavrinFilePreview::systemDocumentIcon(const QString& path, const UTType& contentType, double scale) {
    const QFileInfo file(path);
    const DocumentArtwork kind = file.suffix().compare(QLatin1String("torrent"), Qt::CaseInsensitive) == 0
                                     ? DocumentArtwork::TorrentIcon
                                     : DocumentArtwork::Document;
    const int pixels = std::max(1, static_cast<int>(kSystemIconPoints * scale));
    const QImage icon = themeIcon(path, contentType, pixels);
    if (!icon.isNull() && isUsableDocumentArtwork(icon, kind)) {
        return icon;
    }
    return documentIcon(file.fileName(), contentType);
}

// Draws the picture onto a 24 by 24 grid and judges the samples: first how many are visible and
// solid, then, for a nearly filled grid, whether the kind allows it and the colours are more than
// one flat grey.
bool TavrinFilePreview::isUsableDocumentArtwork(const QImage& image, DocumentArtwork kind) {
    if (image.isNull()) {
        return false;
    }
    // This format stores red, green, blue and alpha as bytes in that order on any platform, and
    // the pixel[3] and channel reads below depend on it.
    QImage samples(kSampleSide, kSampleSide, QImage::Format_RGBA8888_Premultiplied);
    samples.fill(Qt::transparent);
    {
        // The painter ends with this block, before the samples are read.
        QPainter painter(&samples);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, kSampleSide, kSampleSide), image);
    }
    int visible = 0;
    // These pointers lead into samples, which must therefore stay unchanged until the colour check
    // is done.
    std::vector<const uchar*> solid;
    for (int y = 0; y < kSampleSide; ++y) {
        const uchar* row = samples.constScanLine(y);
        for (int x = 0; x < kSampleSide; ++x) {
            const uchar* pixel = row + 4 * x;
            visible += pixel[3] > kVisibleAlpha;
            if (pixel[3] >= kSolidAlpha) {
                solid.push_back(pixel);
            }
        }
    }
    const double coverage = static_cast<double>(visible) / kSamples;
    // 576 / 50 is 11, so at least 12 solid samples are needed. This also ensures that
    // solid.front() below has an element.
    if (coverage <= kLeastCoverage || static_cast<int>(solid.size()) <= kSamples / 50) {
        return false;
    }
    if (coverage < kFullCoverage) {
        return true; // a shaped icon
    }
    if (kind != DocumentArtwork::TorrentThumbnail) {
        return false; // a full rectangle is a thumbnail of the content, not an icon
    }
    const uchar* reference = solid.front();
    // One sample is enough: either its own channels lie more than 16 apart, or it differs from the
    // first solid sample by more than 16 in some channel. A square of 200, 200, 200 throughout
    // fails; a single sample of 200, 200, 217 lets it pass.
    return std::any_of(solid.begin(), solid.end(), [reference](const uchar* pixel) {
        const auto [low, high] = std::minmax({pixel[0], pixel[1], pixel[2]});
        if (high - low > kToneTolerance) {
            return true;
        }
        for (int channel = 0; channel < 3; ++channel) {
            if (std::abs(pixel[channel] - reference[channel]) > kToneTolerance) {
                return true;
            }
        }
        return false;
    });
}

} // namespace tavrin::link
