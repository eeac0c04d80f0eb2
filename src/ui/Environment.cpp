/*
 * Stores a window's surroundings and announces changes. The setters go through update(), which
 * stays silent when the value is the same; a mirroring environment listens for that signal and
 * copies its source again.
 */
#include "Environment.h"

#include <array>

namespace tavrin::ui {

namespace {

// Indexed by TextSize, so the order must match the enum: Large is index 3, which gives 17.
constexpr std::array<qreal, 12> kBodyPointSizes{14, 15, 16, 17, 19, 21, 23, 28, 33, 40, 47, 53};

} // namespace

qreal bodyPointSize(Environment::TextSize size) {
    return kBodyPointSizes.at(static_cast<std::size_t>(size));
}

Environment::Environment(QObject* parent) : QObject(parent) {}

qreal Environment::scaled(qreal base) const {
    // At Accessibility1 a base of 10 becomes 10 * 28 / 17, about 16.5.
    return base * bodyPointSize(textSize_) / bodyPointSize(TextSize::Large);
}

template <typename T> void Environment::update(T& field, T value) {
    if (field == value) {
        return;
    }
    field = value;
    Q_EMIT changed();
}

void Environment::setReduceMotion(bool on) { update(reduceMotion_, on); }
void Environment::setScenePhase(ScenePhase phase) { update(scenePhase_, phase); }
void Environment::setColorScheme(ColorScheme scheme) { update(colorScheme_, scheme); }
void Environment::setTextSize(TextSize size) { update(textSize_, size); }
void Environment::setIncreasedContrast(bool on) { update(increasedContrast_, on); }
void Environment::setEnabled(bool enabled) { update(isEnabled_, enabled); }

void Environment::mirror(const Environment& source, std::optional<ColorScheme> scheme) {
    source_ = &source;
    forcedScheme_ = scheme;
    // The choice is read when the signal arrives, so a later forceColorScheme() still holds.
    connect(&source, &Environment::changed, this, [this] { forceColorScheme(forcedScheme_); });
    forceColorScheme(scheme);
}

void Environment::forceColorScheme(std::optional<ColorScheme> scheme) {
    forcedScheme_ = scheme;
    if (!source_) {
        return;
    }
    // Each setter that changes something emits changed() by itself, so listeners can run while
    // later values are still the old ones.
    setReduceMotion(source_->reduceMotion());
    setScenePhase(source_->scenePhase());
    setDisplayScale(source_->displayScale());
    setTextSize(source_->textSize());
    setIncreasedContrast(source_->increasedContrast());
    setEnabled(source_->isEnabled());
    setColorScheme(forcedScheme_.value_or(source_->colorScheme()));
}

void Environment::setDisplayScale(qreal scale) {
    if (scale > 0) {
        update(displayScale_, scale);
    }
}

} // namespace tavrin::ui
