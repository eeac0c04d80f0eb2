#include "PdfPicture.h"

#include <QPainter>
#include <QPdfDocument>
#include <algorithm>
#include <cmath>

namespace tavrin::files {

QImage pdfFirstPage(const QString& path, int pixelLimit) {
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None || document.pageCount() < 1) {
        return {};
    }
    const QSizeF points = document.pagePointSize(0);
    if (!(points.width() > 0 && points.height() > 0) || !std::isfinite(points.width()) ||
        !std::isfinite(points.height())) {
        return {};
    }
    // The limit, not the page's claimed size, bounds what is rendered.
    const double factor = pixelLimit / std::max(points.width(), points.height());
    const QSize pixels(std::max(1, static_cast<int>(std::lround(points.width() * factor))),
                       std::max(1, static_cast<int>(std::lround(points.height() * factor))));
    const QImage page = document.render(0, pixels);
    if (page.isNull()) {
        return {};
    }
    QImage onWhite(page.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter painter(&onWhite);
    painter.drawImage(0, 0, page);
    painter.end();
    return onWhite;
}

} // namespace tavrin::files
