#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <optional>
#include <vector>

class QImage;
class QPainter;

// The connection badge's animated glyph: the artwork with two crescents that orbit it on a closed
// track while a peer is searched for, brake and land at their docks when one is ready, and a
// strike-through when closed. Drawn in a 28 x 28 point space, y down, centre (14, 14).
namespace tavrin::app::glyph {

// Seconds per full turn of the orbit.
inline constexpr double kTurnSeconds = 0.9866666666666667;
// How far past the dock a landing runs before it settles back, in turns.
inline constexpr double kOvershoot = 0.064;
inline constexpr double kArrivalSeconds = 0.3;

enum class Mode { Closed, Idle, Searching, Ready };

// What one drawn frame shows.
struct Frame {
    enum class Kind { Orbit, Arriving, Connections, Closed, Idle, Ready };
    Kind kind = Kind::Idle;
    double phase = 0;    // Orbit: turns; Arriving: the dock
    double progress = 0; // Arriving: 0...1 over the arrival
    bool left = false;   // Connections
    bool right = false;

    static Frame orbit(double phase) { return {Kind::Orbit, phase}; }
    static Frame arriving(double dock, double progress) { return {Kind::Arriving, dock, progress}; }
    static Frame connections(bool left, bool right) { return {Kind::Connections, 0, 0, left, right}; }
    static Frame of(Kind kind) { return {kind}; }
    bool operator==(const Frame&) const = default;
};

// The glyph's animation state, advanced by the badge on media time.
struct Motion {
    struct Landing {
        double start = 0;
        double phase = 0; // where braking began
        double dock = 0;
        double cruise = 0; // seconds at full speed
        double brake = 0;  // seconds of constant deceleration
        bool operator==(const Landing&) const = default;
    };

    Mode mode = Mode::Closed;
    double orbitStart = 0;
    double orbitPhase = 0;
    std::optional<Landing> landing;

    // Switches to `next` at media time `t`; the same mode again changes nothing.
    void update(Mode next, double t, bool reduceMotion);
    Frame frame(double t, bool reduceMotion) const;
};

// The closed track the crescents orbit on.
struct OrbitTrack {
    struct Sample {
        QPointF point;
        QPointF normal;
        double distance = 0;
    };
    std::vector<Sample> samples;
    double length = 0;
    double leftDock = 0; // distance of the left dock along the track

    static const OrbitTrack& shared();
    // The interpolated sample at `distance`, taken round the track.
    Sample sample(double distance) const;
};

// Paints the glyph's artwork into a rectangle of the painter, as vectors, so it is as sharp as the
// crescents at any scale.
using Artwork = std::function<void(QPainter&, const QRectF&)>;

// Draws `frame` into `size` with `verticalPadding` kept free above and below, scaled to fit and
// centred. Everything is drawn into a layer of its own, so the strike-through's clear cut goes
// through the artwork only and what lies under the glyph shows through. Without `artwork` only the
// crescents or the strike are drawn.
void draw(const Frame& frame, QPainter& painter, QSizeF size, double verticalPadding, const Artwork& artwork);

} // namespace tavrin::app::glyph
