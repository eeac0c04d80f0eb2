#include "TrialHintView.h"

#include <QColorSpace>
#include <QColorTransform>

namespace tavrin::cube {

namespace {

// The hints' pink and white, given in linear light. This display shows no light above white, so the pink
// is its hue at full brightness.
QColor fromLinear(double red, double green, double blue) {
    static const QColorTransform toDisplay =
        QColorSpace(QColorSpace::SRgbLinear).transformationToColorSpace(QColorSpace(QColorSpace::SRgb));
    return toDisplay.map(QColor::fromRgbF(float(red), float(green), float(blue)));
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
    if (hint->exiting && (appears || !travel_.exiting())) {
        travel_.exit(cube::exitTravel(shape, width, lineHeight), shape.curvesDown, reduceMotion);
    } else if (!hint->exiting && (appears || travel_.exiting())) {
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
    drawing_.stroke.translate(shape.origin);
    for (PlacedGlyph& glyph : drawing_.glyphs) {
        glyph.position += shape.origin;
    }
    Q_EMIT changed();
}

} // namespace tavrin::cube
