#pragma once

#include "surface/EffectFrame.h"
#include "surface/Playback.h"
#include "surface/TavrinConfirmation.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <array>
#include <optional>

namespace tavrin::surface {

// A burst of light: the flash of a send or clipboard card, or a burned file's embers.
struct LightBurst {
    double startedAt = 0;
    QPointF origin;
};

// Everything one frame of the light is composed from.
struct EffectInputs {
    const Playback* run = nullptr;
    QSizeF size;              // the drawable size
    float pull = 0;           // the displayed pull
    float approach = 0;       // 0...1
    float visibility = 0;     // the run's visibility, 0...1
    std::optional<double> transferTime; // when the current transfer stream began
    std::optional<TavrinConfirmation> confirmation;
    std::optional<ConfirmationSample> receiptOverride; // a ready-made receipt
    bool bottom = false;      // the frame describes the bottom edge
    const BottomRelease* bottomRelease = nullptr;
    float headerFraction = 0;
    bool steady = false;      // the gradient's fixed full value
    bool reduceMotion = false;
    double at = 0;            // now, media time
    double pulseTime = 0;     // now on the peer's clock, so both pulses run in phase
    std::optional<LightBurst> fileEmbers;
};

// One frame of the light: a pure function of its inputs.
EffectFrame composeEffectFrame(const EffectInputs& in);

// The receipt of a transfer: its stream time from the transfer (or the receipt) start, and the
// receipt's look when there is one.
ConfirmationSample receiptSample(std::optional<double> transferTime, const std::optional<TavrinConfirmation>& confirmation,
                                 double t, bool reduceMotion);

// The receipt state of a surface's outgoing side.
struct OutgoingReceipt {
    std::optional<TavrinConfirmation> confirmation;
    // The light stays open after this receipt: its tint fades and its rim widens instead.
    bool keepsOpen = false;
    std::optional<InterruptedReceipt> interrupted;
    std::optional<double> transferStartedAt;
    bool waitingForReceipt = false;

    ConfirmationSample sample(double t, std::optional<double> transferringSince, bool reduceMotion) const;
    // A new drag takes over the edge from a closing receipt: it is frozen and blended from.
    void interruptClosing(double t, bool reduceMotion);
};

// Fades the side run unless a drag, a send that needs the edge or a receipt holds it open.
void closeSideTavrinIfIdle(std::optional<Playback>& run, bool sideDragging, bool outgoingNeedsTavrin,
                           const OutgoingReceipt& receipt, double now);

// The frame of the ember light while a burned file's embers rise, and the idle frame otherwise.
EffectFrame emberFrame(QSizeF surfaceSize, float headerFraction, double footerClearance,
                       const std::optional<LightBurst>& embers, bool tabReady, double now);

// The flash of one send: 27 streaks flying from the burst's origin into the edge at x = 0.
struct TransferFlash {
    struct Streak {
        QRectF glow;       // the soft ellipse around the streak
        QRectF core;       // the white core
        float glowOpacity; // of the colour
        float coreOpacity; // of white
    };
    static constexpr int kStreakCount = 27;

    // sRGB, full opacity: cyan for a plain receipt, greener as the tint grows.
    float red = 0;
    float green = 1;
    float blue = 1;
    std::array<Streak, kStreakCount> streaks{};
};
TransferFlash transferFlash(double t, const ConfirmationSample& receipt, const LightBurst& burst, QSizeF size);

} // namespace tavrin::surface
