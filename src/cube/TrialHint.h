#pragma once

#include "CueRoute.h"
#include "platform/animation/AnimatedValue.h"
#include "platform/runtime/Scheduler.h"

#include <QPointF>
#include <QStringList>
#include <optional>

namespace tavrin::cube {

// How the user's drag bends a shown hint.
struct HintMotion {
    enum class Kind {
        // The cube is dragged toward this hint's side, by `amount` points.
        TowardTavrin,
        // The hint retracts into the cube; `amount` is the progress 0...1.
        IntoCube,
        // The hint runs on along its arc; `amount` is the progress.
        AlongPullArc,
    };
    Kind kind = Kind::TowardTavrin;
    double amount = 0;
    bool operator==(const HintMotion&) const = default;
};

// What a hint shows: a curve with an arrow head from `origin` toward a screen edge, with text lines along
// it. Coordinates are those of the hint's frame.
struct TrialHintShape {
    QPointF origin;
    double length = 0; // the horizontal extent of the curved part
    bool rightward = false;
    QStringList lines; // first line outermost
    bool curvesDown = false;
    bool usesPink = false;
    bool dropsThenTurns = false;
    // The line starts half a length behind the origin, under the cube.
    bool slidesUnderCube = false;
    std::optional<HintMotion> motion;

    CueShape shape() const;
    bool operator==(const TrialHintShape&) const = default;
};

// The travel that takes a hint of `shape` in a frame `width` wide off its edge: above 1.
double exitTravel(const TrialHintShape& shape, double width, double lineHeight);
// The travel drawn for the animated `travel`, with the drag's motion applied.
double displayedTravel(const TrialHintShape& shape, double travel, double width, double lineHeight);

// The furthest a pull along the arc carries a hint (and where a downward-curving one leaves).
inline constexpr double kFurthestPullTravel = 1.539996398818526;

// The animated travel of one hint: 0 hidden, 1 shown, above 1 gone past the edge. It springs in when
// shown, runs off the edge when it exits (eased in and out over 0.42 s toward the right edge, eased in
// over 0.2 s toward the left), and a hint shown again after an exit starts from 0 after a short pause
// rather than from beyond the edge. A hint that fades as it exits (one curving down, which runs out
// along its arc rather than past an edge) loses its opacity with the same easing, and regains it when
// shown again. A pure function of media time.
class HintTravel {
public:
    static constexpr double kReturnPause = 0.24;

    HintTravel(Scheduler& scheduler, bool rightward);

    // The hint appears, or stops exiting: it springs in (at once under reduced motion).
    void show(bool reduceMotion);
    // The hint is no longer drawn: shown again, it starts from nothing.
    void hide();
    // The hint leaves past its edge at `exitTravel`, fading out as it goes when it `fades`.
    void exit(double exitTravel, bool fades, bool reduceMotion);
    bool exiting() const { return exiting_; }
    double travel(double time) const { return travel_.value(time); }
    double opacity(double time) const { return opacity_.value(time); }
    bool isAnimating(double time) const {
        return travel_.isAnimating(time) || opacity_.isAnimating(time) || pause_.isScheduled();
    }

private:
    void springIn(bool reduceMotion);
    // How a change between shown and exiting moves: none under reduced motion.
    std::optional<animation::Animation> exitAnimation(bool reduceMotion) const;

    Scheduler& scheduler_;
    bool rightward_;
    bool exiting_ = false;
    animation::AnimatedValue travel_;
    animation::AnimatedValue opacity_;
    ScheduledWork pause_;
};

} // namespace tavrin::cube
