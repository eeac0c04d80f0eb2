/*
 * Turns cue text into glyph outlines that can be laid along a curve, and keeps each shaped line
 * for later frames. Both label() and metrics() go through prepare(), which on its first call
 * checks for a GUI application, picks the font, measures its stem and fills the cache with the
 * known lines. After that, label() looks a text up and calls shape() only on a miss.
 */
#include "CueLabels.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QTextLayout>
#include <QTransform>

namespace tavrin::cube {

namespace {

QFont labelFont() {
    QFont font = QGuiApplication::font();
    font.setPixelSize(int(CueLabels::kFontSize));
    font.setWeight(QFont::DemiBold);
    return font;
}

// The width of a stem of the font: its "l".
double stemWidth(const QFont& font) {
    const QRawFont raw = QRawFont::fromFont(font);
    const QList<quint32> glyphs = raw.glyphIndexesForString(QStringLiteral("l"));
    // Index 0 is the font's missing-glyph box, whose width says nothing about a stem, so the fixed
    // 2 is used instead.
    if (glyphs.size() != 1 || glyphs.front() == 0) {
        return 2;
    }
    const QRectF bounds = raw.pathForGlyph(glyphs.front()).boundingRect();
    return bounds.width() > 0 ? bounds.width() : 2;
}

} // namespace

bool CueLabels::prepare() {
    if (prepared_) {
        return *prepared_;
    }
    metrics_.lineHeight = kFontSize * 1.07 * 0.9;
    // Set before label() runs below: label() calls prepare() again, and the stored answer ends
    // that recursion. A false answer is kept too, so a first call made without the application
    // leaves this object's lines empty from then on.
    prepared_ = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (!*prepared_) {
        return false;
    }
    font_ = labelFont();
    metrics_.stemWidth = stemWidth(font_);
    for (const char* text : {"Hold and drag", "me to tavrin", "Hold and drag me", "to open Mac Tavrin",
                             "to open iPhone Tavrin", "Drag me back to tavrin", "Drag me to iPhone", "Pull me to open",
                             "Pull me from another iPhone"}) {
        label(QString::fromUtf8(text));
    }
    return true;
}

const CueMetrics& CueLabels::metrics() {
    prepare();
    return metrics_;
}

const CueLabel& CueLabels::label(const QString& text) {
    if (!prepare()) {
        return empty_;
    }
    auto found = labels_.find(text);
    if (found == labels_.end()) {
        // The shared pointer keeps the label at one address while the hash grows, so references
        // handed out earlier stay valid.
        found = labels_.insert(text, std::make_shared<CueLabel>(shape(text, font_)));
    }
    return **found;
}

CueLabel CueLabels::shape(const QString& text, const QFont& font) {
    CueLabel label;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) {
        return label;
    }
    label.width = line.horizontalAdvance();
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const double middle = (raw.ascent() - raw.descent()) / 2;
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size() && i < advances.size(); ++i) {
            const double half = advances[i].x() / 2;
            // Qt's outlines already point down; the glyph's baseline sits (ascent - descent) / 2 below
            // the line's middle.
            QPainterPath outline = QTransform::fromTranslate(-half, middle).map(raw.pathForGlyph(glyphs[i]));
            outline.setFillRule(Qt::WindingFill);
            if (outline.isEmpty()) {
                continue;
            }
            // The outline's x = 0 is its advance centre: a glyph placed at 20 with an advance of 8
            // gets centre 24. Skipping a space loses no room, as the later positions already
            // include it.
            label.glyphs.push_back({half + positions[i].x(), outline});
        }
    }
    return label;
}

} // namespace tavrin::cube
