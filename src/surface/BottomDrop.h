#pragma once

#include "platform/runtime/KeyedTask.h"
#include "surface/EffectComposition.h"
#include "surface/FeedbackSink.h"
#include "surface/Playback.h"

#include <QPointF>
#include <functional>
#include <optional>

namespace tavrin::surface {

// How visible the bottom light is while a burn release plays: a file's stays full for 58 % of the
// release and then fades; a photo's or clipboard item's fades over the last 77 %.
float releaseVisibility(const BottomRelease& release, double t);

// The bottom target's light and its burn release, one concern of the surface. The run follows the bottom
// pull; a release over the target plays through and answers its completion exactly once: true when it
// ended with the scene active and the tab ready, false when refused or cut short. Main thread only.
class BottomDrop {
public:
    // What the surface knows when the bottom asks.
    struct Conditions {
        bool tabReady = true;
        bool sceneActive = true;
        bool reduceMotion = false;
        bool fileHeld = false;
    };

    static constexpr double kFileRelease = 1.0;
    static constexpr double kPhotoRelease = 0.38;
    static constexpr double kReducedRelease = 0.24;
    static constexpr double kEmbersLifetime = 7.7;

    BottomDrop(Scheduler& scheduler, std::function<Conditions()> conditions, std::function<void()> stopHaptics,
               FeedbackCounter& dropImpact);

    // The bottom pull, none when the drag left the target.
    void track(std::optional<double> pull);
    // Let go over the target; `origin` in surface coordinates.
    void release(QPointF origin, bool isFile, std::function<void(bool played)> completion);
    // A side drag began: it ends a bottom drag, but not a burn release already playing.
    void endForSideDrag();
    // The tab changed or the surface went away: the bottom clears at once, a playing release answers false.
    void interrupt();
    // The scene stopped being active: a file's burn release is cut short; a photo's plays on.
    void interruptFileRelease();
    // Another light takes the edge: a fading run gives way at once, a playing release never.
    void dropFadingRun();
    void clearEmbers();

    const BottomRun& run() const { return run_; }
    const std::optional<LightBurst>& embers() const { return embers_; }
    // The bottom light's visibility: the release's while one plays, else the run's.
    float visibility(double t) const;

private:
    // When the bottom task acts: the release's end (a frame later for photos and clipboard items), or the
    // run's fade end; none while nothing ends.
    std::optional<double> deadline() const;
    void refreshTasks();
    Task<> finishBottom(std::optional<double> deadline, CancellationToken token);
    Task<> clearEmbers(std::optional<double> startedAt, CancellationToken token);

    Scheduler& scheduler_;
    std::function<Conditions()> conditions_;
    std::function<void()> stopHaptics_;
    FeedbackCounter& dropImpact_;
    BottomRun run_;
    std::optional<LightBurst> embers_;
    KeyedTask<std::optional<double>> bottomTask_;
    KeyedTask<std::optional<double>> embersTask_;
};

} // namespace tavrin::surface
