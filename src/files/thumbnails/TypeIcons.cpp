/*
 * Finds a picture for a kind of file without looking at its content. The desktop's icon theme is
 * asked first, by MIME type; when it has nothing to offer, a page is drawn with a band in the
 * colour of the category. The drawn page needs no theme, so a file still gets a picture in a
 * program without a GUI application. The blank torrent page comes from the same drawing code,
 * without the band.
 */
#include "TypeIcons.h"

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <optional>

namespace tavrin::files {
namespace {

constexpr double kPageAspect = 0.78;

// The first match decides, so the order of the tests matters for a type that conforms to more than
// one of these. None means a page without a band.
std::optional<QColor> categoryColour(const UTType& type) {
    if (type.conforms(UTType::image())) {
        return QColor(52, 168, 83);
    }
    if (type.conforms(UTType::movie())) {
        return QColor(142, 68, 173);
    }
    if (type.conforms(UTType::audio())) {
        return QColor(230, 126, 34);
    }
    if (type.conforms(UTType::archive())) {
        return QColor(141, 110, 99);
    }
    if (type.conforms(UTType::text())) {
        return QColor(41, 128, 185);
    }
    if (type.conforms(UTType::pdf())) {
        return QColor(192, 57, 43);
    }
    return std::nullopt;
}

// A page with a folded corner; a coloured band at its foot names the kind of file.
QImage documentGlyph(int pixels, std::optional<QColor> band) {
    const int height = std::max(8, pixels);
    const int width = std::max(6, static_cast<int>(height * kPageAspect));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the area outside the page, such as the cut
    // corner, has to stay see-through.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double line = std::max(1.0, height / 88.0);
    // The pen is centred on the outline, so without this inset half of the line would fall outside
    // the image.
    const QRectF page = QRectF(0, 0, width, height).adjusted(line, line, -line, -line);
    const double fold = page.width() * 0.28;
    QPainterPath outline;
    outline.moveTo(page.topLeft());
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.bottomRight());
    outline.lineTo(page.bottomLeft());
    outline.closeSubpath();
    painter.setPen(QPen(QColor(160, 160, 165), line));
    painter.setBrush(Qt::white);
    painter.drawPath(outline);
    QPainterPath corner;
    corner.moveTo(page.right() - fold, page.top());
    corner.lineTo(page.right() - fold, page.top() + fold);
    corner.lineTo(page.right(), page.top() + fold);
    corner.closeSubpath();
    painter.setBrush(QColor(225, 225, 230));
    painter.drawPath(corner);
    if (band) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*band);
        // The band is as high as the gap below it. On a page 172 high both are 27.52, and the band
        // starts 55.04 above the foot; its sides are inset by 12% of the width each.
        const double bandHeight = page.height() * 0.16;
        painter.drawRect(QRectF(page.left() + page.width() * 0.12, page.bottom() - bandHeight * 2.0,
                                page.width() * 0.76, bandHeight));
    }
    return image;
}

QImage themeIcon(const QString& name, const UTType& type, int pixels) {
    // Icons need a GUI application; command-line tools may run without one.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return {};
    }
    const QMimeDatabase mimes;
    const std::optional<QString> mimeName = type.preferredMimeType();
    // Without a MIME type of its own the type is judged by the file name's extension alone, so the
    // file is not opened.
    const QMimeType mime = mimeName ? mimes.mimeTypeForName(*mimeName)
                                    : mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    // The default type is the one Qt gives to data it does not recognise; its icon would say less
    // than the drawn page.
    if (!mime.isValid() || mime.isDefault()) {
        return {};
    }
    QIcon icon = QIcon::fromTheme(mime.iconName());
    if (icon.isNull()) {
        // Themes often lack the icon of one exact type but have that of its family, such as
        // text-x-generic for source code.
        icon = QIcon::fromTheme(mime.genericIconName());
    }
    if (icon.isNull()) {
        return {};
    }
    return icon.pixmap(QSize(pixels, pixels)).toImage();
}

} // namespace

QImage typeIcon(const QString& name, const UTType& type, int pixels) {
    QImage icon = themeIcon(name, type, pixels);
    // A pixmap that came out empty also ends here as a null image, so it too is replaced by the
    // drawn page.
    return icon.isNull() ? documentGlyph(pixels, categoryColour(type)) : icon;
}

QImage blankTorrentPage(int pixels) {
    // This is also how a type outside the six coloured categories looks when the theme has no icon
    // for it.
    return documentGlyph(pixels, std::nullopt);
}

} // namespace tavrin::files
