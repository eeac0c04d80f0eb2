#pragma once

#include "surface/EffectFrame.h"
#include "surface/TavrinGradient.h"
#include "surface/TavrinPull.h"

#include <QPointF>
#include <QUuid>
#include <functional>
#include <optional>

namespace tavrin::surface {

// One run of the light on one edge: it opens when something is pulled toward the edge, follows the pull
// with a spring and closes with a fade. Every function of it is a pure function of media time.
struct Playback {
    struct Fade {
        double start;
        double duration;
        bool operator==(const Fade&) const = default;
    };
    struct Reopening {
        double time;
        float visibility;
        bool operator==(const Reopening&) const = default;
    };
    static constexpr double kFadeDuration = 0.56;
    static constexpr double kReopenDuration = 0.28;

    double startedAt = 0;
    TavrinDirection direction = TavrinDirection::entrance;
    std::optional<Fade> fade;
    float fadeVisibility = 1;
    std::optional<Reopening> reopening;
    TavrinPull pull;
    TavrinGradient gradient;

    // Every run opens from pull 0 and springs toward its first target.
    Playback(double start, double target, TavrinDirection runDirection);

    bool operator==(const Playback&) const = default;

    bool isFading() const { return fade.has_value(); }
    // A fading run that gets a new target climbs back to full visibility from where it was.
    void retarget(double target, double t);
    // A run that already fades keeps its first fade.
    void beginFade(double t, double duration);
    float visibility(double t) const;
};

// The clipboard card's run and the receipt shown for it.
struct ClipboardPlayback {
    std::optional<QUuid> id;
    Playback playback;
    std::optional<double> releasedAt;
    std::optional<TavrinConfirmation> confirmation;

    // When the run is over: its receipt has closed, or its fade has ended; none while neither will.
    std::optional<double> endsAt() const;
};

// A receipt frozen when a new drag interrupted its closing.
struct InterruptedReceipt {
    ConfirmationSample sample;
    double startedAt = 0;
};

// The burn release playing on the bottom edge, answered once when it ends.
struct BottomRelease {
    double startedAt = 0;
    QPointF origin;
    double duration = 0;
    bool isFile = false;
    std::function<void(bool accepted)> completion;
};

// The side run opens on the first pull and revives a fading run in place, so the light never drops out
// while a drag comes back.
void updateSidePlayback(std::optional<Playback>& run, double pull, double t);
void fadeSidePlayback(std::optional<Playback>& run, double now);
// The incoming run: no pull fades it (when allowed); a pull replaces a fading run with a new one.
void updateIncomingPlayback(std::optional<Playback>& run, std::optional<double> pull, bool canFade, double now);
// The try-out run: a change of direction, or a fading run, starts a new one.
void updateTrialPlayback(std::optional<Playback>& run, double pull, TavrinDirection direction, double now);

// The bottom edge's run and its pending release.
struct BottomRun {
    std::optional<Playback> playback;
    std::optional<BottomRelease> release;

    // Ends the run; the pending release, if any, hears `finished` exactly once.
    void clear(bool finished);
};

} // namespace tavrin::surface
