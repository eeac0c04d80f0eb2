#include "Environment.h"

#include <array>

namespace tavrin::ui {

namespace {

constexpr std::array<qreal, 12> kBodyPointSizes{14, 15, 16, 17, 19, 21, 23, 28, 33, 40, 47, 53};

} // namespace

qreal bodyPointSize(Environment::TextSize size) {
    return kBodyPointSizes.at(static_cast<std::size_t>(size));
}

Environment::Environment(QObject* parent) : QObject(parent) {}

qreal Environment::scaled(qreal base) const {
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

void Environment::setDisplayScale(qreal scale) {
    if (scale > 0) {
        update(displayScale_, scale);
    }
}

} // namespace tavrin::ui
