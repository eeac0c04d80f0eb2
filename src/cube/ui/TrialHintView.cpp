/*
 * Turns a cue hint into what can be painted at one moment. An update first tells the travel
 * whether the hint appears, leaves or comes back, then samples opacity and travel at the given
 * time and builds the drawing from them. The signal goes out last, so a listener reads the state
 * of a single frame. Without a hint the drawing and its area are emptied, and the signal is sent
 * only if there was a hint before.
 */
#include "TrialHintView.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QTransform>
#include <cmath>
#include <numbers>

namespace tavrin::cube {

namespace {

// The hints' pink and white, given in linear light. This display shows no light above white, so the pink
// is its hue at full brightness.
QColor fromLinear(double red, double green, double blue) {
    // Built on the first call and kept, as the colour is asked for on each paint.
    static const QColorTransform toDisplay =
        QColorSpace(QColorSpace::SRgbLinear).transformationToColorSpace(QColorSpace(QColorSpace::SRgb));
    return toDisplay.map(QColor::fromRgbF(float(red), float(green), float(blue)));
}

// The whole points within `mask` that `drawing`, stroked and filled with antialiasing, may touch.
QRectF areaTouched(const CueDrawing& drawing, const QRectF& mask) {
    // Antialiasing reaches a pixel beyond an edge.
    const double reach = drawing.strokeWidth / 2 + 1;
    // An empty stroke must give a null rectangle: widening its empty bounds by a reach of 3 would
    // add a 6 by 6 square at the origin to the union.
    QRectF bounds = drawing.stroke.isEmpty()
                        ? QRectF()
                        : drawing.stroke.controlPointRect().adjusted(-reach, -reach, reach, reach);
    for (const PlacedGlyph& glyph : drawing.glyphs) {
        // Calls on a QTransform apply to the outline in reverse: scale, then rotation, then move,
        // the same order the painting uses. The rotation is in radians and QTransform takes
        // degrees.
        QTransform placed;
        placed.translate(glyph.position.x(), glyph.position.y());
        placed.rotate(glyph.rotation * 180 / std::numbers::pi);
        placed.scale(glyph.horizontalScale, glyph.verticalScale);
        bounds |= placed.mapRect(glyph.outline->controlPointRect()).adjusted(-1, -1, 1, 1);
    }
    bounds &= mask;
    if (bounds.isEmpty()) {
        return {};
    }
    // Rounded outward, so that no partly covered point is lost: 10.3 to 20.2 becomes 10 to 21.
    return QRectF(QPointF(std::floor(bounds.left()), std::floor(bounds.top())),
                  QPointF(std::ceil(bounds.right()), std::ceil(bounds.bottom())));
}

} // namespace

TrialHintView::TrialHintView(Scheduler& scheduler, CueLabels& labels, bool rightward, QObject* parent)
    : QObject(parent), labels_(labels), travel_(scheduler, rightward) {}

QColor TrialHintView::color() const {
    if (!hint_ || !hint_->shape.rightward || hint_->shape.usesPink) {
        return fromLinear(1, 0.147, 0.477);
    }
    return fromLinear(1, 1, 1);
}

void TrialHintView::update(const std::optional<CueHint>& hint, double width, double time, bool reduceMotion) {
    if (!hint) {
        if (hint_) {
            hint_.reset();
            drawing_ = {};
            drawnArea_ = {};
            // Gone from the screen: it starts from nothing when it shows again.
            travel_.hide();
            Q_EMIT changed();
        }
        return;
    }
    const bool appears = !hint_;
    hint_ = hint;
    const TrialHintShape& shape = hint->shape;
    const double lineHeight = labels_.metrics().lineHeight;
    // The exit starts once, on the first update that is exiting; later ones only sample it, since
    // starting again on each frame would keep the hint from ever leaving.
    if (hint->exiting && (appears || !travel_.exiting())) {
        travel_.exit(cube::exitTravel(shape, width, lineHeight), shape.curvesDown, reduceMotion);
    } else if (!hint->exiting && (appears || travel_.exiting())) {
        // Also reached when a hint that was running off is wanted again before it was taken away.
        travel_.show(reduceMotion);
    }
    opacity_ = travel_.opacity(time);
    displayed_ = cube::displayedTravel(shape, travel_.travel(time), width, lineHeight);
    std::vector<const CueLabel*> lines;
    for (const QString& line : shape.lines) {
        lines.push_back(&labels_.label(line));
    }
    drawing_ = cueDrawing(shape.shape(), shape.rightward, shape.length, displayed_, shape.slidesUnderCube, lines,
                          labels_.metrics());
    // The drawing is built relative to the shape's origin. Stroke and glyphs both move to screen
    // coordinates before the area is taken, because the mask is in those coordinates.
    drawing_.stroke.translate(shape.origin);
    for (PlacedGlyph& glyph : drawing_.glyphs) {
        glyph.position += shape.origin;
    }
    drawnArea_ = areaTouched(drawing_, hint->mask);
    Q_EMIT changed();
}

} // namespace tavrin::cube
