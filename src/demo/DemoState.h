#pragma once

#include "demo/PixelTransferArtwork.h"

#include <QPointF>
#include <QSizeF>
#include <optional>

namespace tavrin::demo {

// The cube while a finger (or the scripted gesture) holds it, in stage coordinates.
struct Grab {
    QPointF center;
    double pull = 0;                 // 0...1, how far the left opening is pulled open
    double startedAt = 0;
    std::optional<double> openedAt;  // when the pull first exceeded 0.06 in this grab
    double visibleFraction = 0;      // share of the cube's width beyond the left edge
    bool isReady = false;            // a release now would send

    bool operator==(const Grab&) const = default;
};

// The cube flying back to the centre after an early release.
struct ReturnFlight {
    Grab grab;
    double startedAt = 0;

    bool operator==(const ReturnFlight&) const = default;
};

// The simulated transfer after a release far enough in.
struct Transfer {
    Grab source;
    double releasedAt = 0;
    double duration = 0; // the simulated duration at release

    bool operator==(const Transfer&) const = default;

    // The progress shown `e` seconds after release: a slow start to 0.1 in the first half second, then
    // the share of the duration that has passed; 1 once the duration has.
    double visibleProgress(double e) const;
    // The arrival completes after the duration, but never sooner than 0.64 s after release.
    double paddedDuration() const;
    // When the arriving copy lands (its impact), and when the transfer is over, in media time.
    double landsAt(bool reduceMotion) const;
    double endsAt() const;
};

// The state of the demo screen and what the gestures do to it. Pure: the caller passes the time and
// plays the feedback the results call for.
struct DemoState {
    static constexpr double kDefaultDuration = 4.8;
    static constexpr double kShortestDuration = 0.5;
    static constexpr double kLongestDuration = 24;
    static constexpr double kReturnDuration = 0.36;

    std::optional<Grab> grab;
    std::optional<ReturnFlight> returnFlight;
    std::optional<Transfer> transfer;
    bool playing = false; // a transfer's animation runs
    double simulatedDuration = kDefaultDuration;

    // Moves the cube under a touch at `p` on a stage of `stage`; true when this begins a grab.
    bool updateGrab(QPointF p, QSizeF stage, double now);

    enum class Release { None, Sent, Returned };
    // Ends the grab: a ready cube starts a transfer, any other flies back.
    Release releaseGrab(double now);

    // The stand-in grab of a return flight at `t`: back to the centre with the pull closing in 0.36 s.
    std::optional<Grab> returningGrab(QSizeF stage, double t) const;

    // The transfer's animation has ended.
    void finishTransfer();
    // The scene went away from the foreground: the cube is let go without a flight.
    void dropGrab();
    // The slider may not move while anything plays.
    bool durationLocked() const { return playing || grab || returnFlight; }
};

// The frame of the stage at `t`: both openings' effect frames and the artwork's inputs. A pure
// function of the state; the openings' runs are rebuilt from the stored times on every call.
PixelTransferArtwork stageFrame(const DemoState& state, QSizeF stage, double t, bool reduceMotion, double displayScale);

} // namespace tavrin::demo
