#pragma once

#include "PairingCubeGestures.h"
#include "TrialHint.h"
#include "link/cube/TrialRecords.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

namespace tavrin::cube {

// The cube's width on a screen `frameWidth` wide: half of it, at most 215 points.
double cubeWidth(double frameWidth);

// Where and how a cube card is drawn: its centre in the screen's own coordinates, its resting width,
// the scale and tilt (degrees) it is drawn at, and its shadow.
struct CubeCard {
    QPointF center;
    double width = 0;
    double scale = 1;
    double angle = 0;
    double shadowOpacity = 0.21;
    double shadowRadius = 13;
};

// A cue hint with the part of the screen it may show in (its mask, screen coordinates), and whether it
// is being dismissed (it runs off, and fades when it curves down).
struct CueHint {
    TrialHintShape shape;
    QRectF mask;
    bool exiting = false;
};

// What the cube screen shows, by the try-out's stage.
enum class CubeContent {
    Interactive, // the floating cube with its cues
    Departure,   // the cube flying off the left edge after a drop on the desktop side
    MacProgress, // the desktop chooser or a waiting text
    EdgeCard,    // the cube at the left edge, as the desktop drags it back
    Nothing,     // the root draws the returning cube
};

struct CubeSceneFacts {
    std::optional<link::PhoneTrial> trial;
    std::optional<link::TrialEdgePose> trialEdgePose;
    bool macCubeInFlight = false;
    bool reduceMotion = false;
};

CubeContent cubeContent(const CubeSceneFacts& facts, const std::optional<Departure>& departure, double time);

// The interactive cube at `time` on a screen of `size`.
CubeCard suspendedCube(const PairingCubeGestures& cube, QSizeF size, double aspect, double time, bool reduceMotion);

// The cue toward `side`, none when there is no room for it. `rect` is the screen's window frame.
std::optional<CueHint> cueToward(PairingCubeSide side, const PairingCubeGestures& cube, const QRectF& rect,
                                 double aspect, double time);

// The departure flight of a cube handed to the desktop, at `time`.
CubeCard departureCard(const Departure& departure, double width, double time);
inline constexpr double kDepartureDuration = 0.22;

// The cube at the left edge, from the returning cube's pose (or the live one) or else its height, in
// the screen's coordinates (`origin` and `size` of the frame).
CubeCard edgeCard(const link::PhoneTrial& trial, const std::optional<link::TrialEdgePose>& live, QPointF origin,
                  QSizeF size, double width, bool reduceMotion);

// The texts of the desktop's side while it has the cube.
QString macWaitingText(const link::PhoneTrial& trial);

} // namespace tavrin::cube
