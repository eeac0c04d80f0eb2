#include "TextWrapping.h"

#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace tavrin::ui {

WrappedText wrapText(const QString& text, const QFont& font, double width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    WrappedText wrapped;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++wrapped.lines;
        wrapped.widest = std::max(wrapped.widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return wrapped;
}

double balancedTextWidth(const QString& text, const QFont& font, double maxWidth) {
    if (text.isEmpty() || maxWidth <= 0) {
        return std::max(maxWidth, 0.0);
    }
    const WrappedText widest = wrapText(text, font, maxWidth);
    if (widest.lines <= 1) {
        return std::min(std::ceil(widest.widest), maxWidth);
    }
    double narrow = maxWidth / widest.lines; // too narrow for as few lines
    double wide = maxWidth;                  // as few lines
    while (wide - narrow > 0.5) {
        const double middle = (narrow + wide) / 2;
        if (wrapText(text, font, middle).lines <= widest.lines) {
            wide = middle;
        } else {
            narrow = middle;
        }
    }
    // A point to spare, so that Text's own layout at that width breaks where this one did.
    return std::min(std::ceil(wide) + 1, maxWidth);
}

} // namespace tavrin::ui
