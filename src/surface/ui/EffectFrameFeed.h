#pragma once

#include "surface/BurnPrompt.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tavrin::surface {

// The frame (and, on the bottom edge, the burn prompt) the surface wants one light view to show.
// The surface writes it each frame; the light view reads it when it changes.
class EffectFrameFeed : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("fed by the surface")

public:
    using QObject::QObject;

    const EffectFrame& frame() const { return frame_; }
    const std::optional<BurnPrompt>& prompt() const { return prompt_; }

    void show(const EffectFrame& frame, std::optional<BurnPrompt> prompt = std::nullopt);

Q_SIGNALS:
    void changed();

private:
    EffectFrame frame_ = idleEffectFrame();
    std::optional<BurnPrompt> prompt_;
};

} // namespace tavrin::surface
