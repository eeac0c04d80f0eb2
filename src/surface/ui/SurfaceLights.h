#pragma once

#include "surface/BurnPrompt.h"
#include "surface/SurfaceModel.h"
#include "surface/ui/EffectFrameFeed.h"

#include <QObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tavrin::surface {

// The frame each light of a surface shows for one tick.
struct RoutedLights {
    EffectFrame side = idleEffectFrame();   // the light the content places, over its tab
    EffectFrame header = idleEffectFrame(); // the same light inside the header's rows
    EffectFrame bottom = idleEffectFrame();
    std::optional<BurnPrompt> prompt;       // drawn by the bottom light
    EffectFrame embers = idleEffectFrame();
    std::optional<TransferFlash> flash;     // drawn with the side light while the tab is active
};

// The side light shows the effects' frame while the tab is active and the frame is not the bottom's;
// the header light its copy above the header; the bottom light draws the prompt the content placed,
// in the surface's coordinates, only while the tab is ready.
RoutedLights routeLights(const SurfaceFrame& frame, bool tabReady, const std::optional<BurnPromptSample>& placement);

// The lights of one surface as its QML sees them: a feed per light, and the effect block's values
// that the content lays itself out by. The surface shows a frame each tick; the content places the
// burn prompt between ticks. Main thread only.
class SurfaceLights : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the surface")
    Q_PROPERTY(tavrin::surface::EffectFrameFeed* sideFeed READ sideFeed CONSTANT)
    Q_PROPERTY(tavrin::surface::EffectFrameFeed* headerFeed READ headerFeed CONSTANT)
    Q_PROPERTY(tavrin::surface::EffectFrameFeed* bottomFeed READ bottomFeed CONSTANT)
    Q_PROPERTY(tavrin::surface::EffectFrameFeed* embersFeed READ embersFeed CONSTANT)
    Q_PROPERTY(bool tabActive READ tabActive NOTIFY effectsChanged)
    Q_PROPERTY(bool rightEdge READ rightEdge NOTIFY effectsChanged)
    Q_PROPERTY(bool bottomUsesFooter READ bottomUsesFooter NOTIFY effectsChanged)
    Q_PROPERTY(bool bottomPromptReady READ bottomPromptReady NOTIFY effectsChanged)
    Q_PROPERTY(bool isBurningItem READ isBurningItem NOTIFY effectsChanged)
    Q_PROPERTY(QRectF surfaceBounds READ surfaceBounds NOTIFY effectsChanged)
    // Whether a send's flash shows; only then is it drawn.
    Q_PROPERTY(bool flashing READ flashing NOTIFY flashChanged)
    // The surface's frame in window coordinates, as its item is laid out; the surface's model reads it.
    Q_PROPERTY(QRectF layoutFrame READ layoutFrame WRITE setLayoutFrame NOTIFY layoutFrameChanged)

public:
    using QObject::QObject;

    EffectFrameFeed* sideFeed() { return &side_; }
    EffectFrameFeed* headerFeed() { return &header_; }
    EffectFrameFeed* bottomFeed() { return &bottom_; }
    EffectFrameFeed* embersFeed() { return &embers_; }

    bool tabActive() const { return last_.tabActive; }
    bool rightEdge() const { return last_.rightEdge; }
    bool bottomUsesFooter() const { return last_.bottomUsesFooter; }
    bool bottomPromptReady() const { return last_.bottomPromptReady; }
    bool isBurningItem() const { return last_.isBurningItem; }
    QRectF surfaceBounds() const { return last_.surfaceBounds; }
    const std::optional<TransferFlash>& flash() const { return flash_; }
    bool flashing() const { return flash_.has_value(); }

    QRectF layoutFrame() const { return layoutFrame_; }
    void setLayoutFrame(const QRectF& frame);

    // One tick's frames, shown by every light.
    void show(const SurfaceFrame& frame, bool tabReady);
    // Where the content placed the burn prompt (none: not shown); the bottom light draws it from the
    // next tick on.
    void placeBurnPrompt(std::optional<BurnPromptSample> placement) { placement_ = std::move(placement); }

Q_SIGNALS:
    void effectsChanged();
    void flashChanged();
    void layoutFrameChanged();

private:
    EffectFrameFeed side_;
    EffectFrameFeed header_;
    EffectFrameFeed bottom_;
    EffectFrameFeed embers_;
    TavrinEffects last_; // its frame is not kept: the feeds hold what the lights draw
    std::optional<TransferFlash> flash_;
    std::optional<BurnPromptSample> placement_;
    QRectF layoutFrame_;
};

} // namespace tavrin::surface
