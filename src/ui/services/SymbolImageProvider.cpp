/*
 * Renders symbols for QML image requests. The id is split at its first question mark into a symbol
 * name and a query, the query may give a tint, and the requested size is turned into bounded
 * pixels before rendering.
 */
#include "ui/services/SymbolImageProvider.h"

#include "platform/symbols/SymbolsLog.h"
#include "platform/symbols/SystemSymbols.h"

#include <QUrlQuery>
#include <algorithm>

namespace tavrin::ui {
namespace {

// A missing or zero side follows the other one; both missing give the default size. Sides are kept
// within reason, whatever QML asks.
QSize pixelSize(const QSize& requested) {
    int width = requested.width() > 0 ? requested.width() : requested.height();
    int height = requested.height() > 0 ? requested.height() : requested.width();
    // The width can be non-positive here only when both sides were, so testing it alone is enough.
    if (width <= 0) {
        width = height = SymbolImageProvider::defaultPixels;
    }
    // Each side is capped on its own: 2000 by 100 becomes 1024 by 100.
    return {std::min(width, SymbolImageProvider::largestPixels), std::min(height, SymbolImageProvider::largestPixels)};
}

QColor tintOf(const QString& query) {
    // Full decoding turns %23 back into #, so a hex colour can be passed escaped.
    const QString name = QUrlQuery(query).queryItemValue(QStringLiteral("color"), QUrl::FullyDecoded);
    if (name.isEmpty()) {
        return {};
    }
    const QColor color = QColor::fromString(name);
    if (!color.isValid()) {
        symbols::symbolsLog().error("Unknown symbol colour \"{}\"", name);
    }
    return color;
}

} // namespace

SymbolImageProvider::SymbolImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage SymbolImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const qsizetype mark = id.indexOf(QLatin1Char('?'));
    const QString name = mark < 0 ? id : id.left(mark);
    const QColor tint = mark < 0 ? QColor() : tintOf(id.mid(mark + 1));
    QImage image = symbols::renderSymbol(name, pixelSize(requestedSize), tint);
    if (size != nullptr) {
        *size = image.size();
    }
    return image;
}

} // namespace tavrin::ui
