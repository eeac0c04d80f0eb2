/*
 * Draws the opening lines of a text file as a small picture of a page. The file's first bytes are
 * read and decoded, split into lines and painted in a fixed-width font whose size follows from the
 * page height. A file that cannot be opened or holds a NUL byte ends in a null image, while an
 * empty one passes as text and gives a blank page.
 */
#include "TextPage.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>

namespace tavrin::files {
namespace {

// A screenful of text is more than a thumbnail can show.
constexpr qint64 kReadLimit = 8192;
constexpr int kLineCount = 28;
constexpr double kPageAspect = 0.78;

// Tabs become four spaces whatever their column, and carriage returns go, so that Windows line
// ends leave nothing behind to draw.
QStringList firstLines(QString text) {
    text.replace(QLatin1Char('\t'), QStringLiteral("    "));
    text.remove(QLatin1Char('\r'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > kLineCount) {
        lines.resize(kLineCount);
    }
    return lines;
}

} // namespace

std::optional<QString> readText(const QString& path, qint64 byteLimit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.read(byteLimit);
    // Text in UTF-16 is usually turned down here too, since its ASCII characters each carry a zero
    // byte.
    if (bytes.contains('\0')) {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    return QString(decoder(bytes));
}

QImage textFirstPage(const QString& path, int pixelLimit) {
    const std::optional<QString> text = readText(path, kReadLimit);
    if (!text) {
        return {};
    }
    // The floors keep the page and its font drawable at tiny limits. For a limit of 352 the page
    // is 274 × 352 pixels, the margin 22 and the font 10 pixels high.
    const int height = std::max(16, pixelLimit);
    const int width = std::max(12, static_cast<int>(height * kPageAspect));
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(Qt::white);

    QPainter painter(&page);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double margin = height / 16.0;
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(std::max(4, height / 34));
    painter.setFont(font);
    painter.setPen(QColor(40, 40, 40));
    const QFontMetricsF metrics(font);
    double baseline = margin + metrics.ascent();
    // Long lines are not wrapped: the clip cuts them off at the right margin.
    painter.setClipRect(QRectF(margin, margin, width - 2 * margin, height - 2 * margin));
    for (const QString& line : firstLines(*text)) {
        if (baseline > height - margin) {
            break;
        }
        painter.drawText(QPointF(margin, baseline), line);
        baseline += metrics.lineSpacing();
    }
    // Painting has to end while the page is still in place, because the return hands the image on
    // before the painter's destructor would run.
    painter.end();
    return page;
}

} // namespace tavrin::files
