/*
 * Turns the cube's gesture state and the try-out's stage into values ready to draw, keeping no
 * state of its own. cubeContent picks what to show; suspendedCube and cueToward describe the
 * interactive cube, departureCard its flight off the left edge, and edgeCard its return there. The
 * cube and its cues sample the same PairingCubeGestures, so they must be asked for the same
 * `time`, or a cue drifts away from its cube.
 */
#include "PairingCubeScene.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrin::cube {

namespace {

constexpr double kHeldTilt = -8;
// Before it drops in, the cube waits above the top edge tilted this far.
constexpr double kArrivalTilt = 26;
constexpr double kMinimumCueLength = 40;

double degrees(double radians) { return radians * 180 / std::numbers::pi; }

} // namespace

// The cap takes over at about 422 points: a 390 point screen gives 198.9.
double cubeWidth(double frameWidth) { return std::min(0.51 * frameWidth, 215.0); }

CubeContent cubeContent(const CubeSceneFacts& facts, const std::optional<Departure>& departure, double time) {
    using Stage = link::PhoneTrial::Stage;
    // Without a trial the stage is Ready, so the OnMac case below can dereference facts.trial:
    // that stage only comes from a trial that is present.
    const auto stage = facts.trial ? facts.trial->stage : Stage::Ready;
    const auto sending = [&] {
        // The answer depends on `time`: a departure started at 10.0 stops flying at 10.22, and the
        // progress content takes over.
        const bool flying = !facts.reduceMotion && departure && time - departure->startedAt < kDepartureDuration;
        return flying ? CubeContent::Departure : CubeContent::MacProgress;
    };
    const auto returned = [&] { return facts.macCubeInFlight ? CubeContent::Nothing : CubeContent::EdgeCard; };
    switch (stage) {
    case Stage::Sending:
        return sending();
    case Stage::OnMac:
        // An edge pose from either source means the cube is already on its way back, though the
        // stage still says OnMac.
        return facts.trialEdgePose || facts.trial->returnEdgePose ? returned() : sending();
    case Stage::Returned:
        return returned();
    case Stage::Ready:
        break;
    }
    return CubeContent::Interactive;
}

CubeCard suspendedCube(const PairingCubeGestures& cube, QSizeF size, double aspect, double time, bool reduceMotion) {
    const Hover hover = cube.shownHover(time);
    const HeldMotion motion = cube.heldMotion(time);
    const double hold = cube.holdBlend(time);
    const double arrived = cube.arrival(time);
    const double width = cubeWidth(size.width());
    const QPointF rest(size.width() / 2, size.height() / 2);
    // The cube waits above the top edge and springs down on arrival.
    const double waitingY = -(hover.offset.y() + rest.y()) - width / aspect;
    // At arrival 0 this cancels the rest and hover heights, leaving the centre one cube height
    // above the top edge; at 1 it adds nothing.
    const double restY = (1 - arrived) * waitingY;
    const double heldAngle = reduceMotion ? hover.angle : kHeldTilt;

    CubeCard card;
    card.width = width;
    card.scale = 1 + (PairingCubeGestures::kHeldScale - 1) * hold;
    // The hold blends the hover's tilt into the held one: hover 2 and hold 0.5 give 2 + (-8 - 2) *
    // 0.5 = -3 degrees. Under reduced motion both ends are the hover's angle, so holding adds no
    // tilt. The wobble comes in radians and must be converted.
    card.angle = hover.angle + (heldAngle - hover.angle) * hold + kArrivalTilt * (1 - arrived) + degrees(motion.angle);
    card.center = QPointF(motion.offsetX, motion.offsetY) + rest + hover.offset + QPointF(0, restY) +
                  cube.translation(time);
    card.shadowOpacity = 0.21 + (0.37 - 0.21) * hold;
    card.shadowRadius = 13 + (20 - 13) * hold;
    return card;
}

std::optional<CueHint> cueToward(PairingCubeSide side, const PairingCubeGestures& cube, const QRectF& rect,
                                 double aspect, double time) {
    const bool phone = side == PairingCubeSide::Phone;
    // Makes travel positive toward this cue's own side: a cube moved 30 points left gives 30 for
    // the Mac cue and -30 for the phone's.
    const double sign = phone ? 1 : -1;
    const double width = cubeWidth(rect.width());
    const double height = width / aspect;
    const Hover hover = cube.shownHover(time);
    const HeldMotion motion = cube.heldMotion(time);
    const QPointF translation = cube.translation(time);
    const double downward = cube.downwardTravel(time);

    // How far the cube has come toward this cue's side since the grab.
    const double travel =
        cube.holdOrigin() ? sign * (rect.center().x() + hover.offset.x() + translation.x() - cube.holdOrigin()->x()) : 0;
    const bool toward = travel > 0 && downward == 0;

    // Leaves out the drag and the wobble, so the room and length measured from it do not shrink as
    // the cube is dragged. Both are added to the shape's origin further down.
    const QPointF center = QPointF(rect.width() / 2, rect.height() / 2) + hover.offset;
    const QPointF anchorOffset = phone ? QPointF(0.23 * width, 0.29 * height) : QPointF(-0.23 * width, -0.32 * height);
    const QPointF anchor = center + QTransform().rotate(hover.angle).map(anchorOffset);
    const QPointF origin = phone ? anchor + QPointF(17, 12) : anchor - QPointF(17, 12);
    const double inset = phone ? 0.12 * width : 0;
    const double room = phone ? rect.width() - origin.x() : origin.x();
    // With no hover on a 390 point screen the cube is 198.9 wide and the phone cue starts at x
    // 257.7; the room of 132.3 less 14 gives 118.3, below the 163.1 limit.
    const double length = std::min(room - 14, 0.82 * width);
    // Written as a negated comparison so that a NaN length also yields no cue.
    if (!(length >= kMinimumCueLength)) {
        return std::nullopt;
    }

    CueHint hint;
    TrialHintShape& shape = hint.shape;
    // The order matters: a downward pull wins over sideways travel, and travel toward this side
    // wins over the side drag's progress. When none applies, the shape keeps its default motion.
    if (downward > 0) {
        shape.motion = HintMotion{HintMotion::Kind::IntoCube, cube.downwardRetractionProgress(rect, time)};
    } else if (toward) {
        shape.motion = HintMotion{HintMotion::Kind::TowardTavrin, travel};
    } else if (cube.sideDrag()) {
        shape.motion = HintMotion{HintMotion::Kind::IntoCube, cube.oppositeCueProgress(*cube.sideDrag(), rect, time)};
    }
    // The phone cue's inset starts it further back under the cube; it is applied only here, so it
    // does not lengthen the cue.
    shape.origin = QPointF(origin.x() - inset + motion.offsetX + translation.x(), origin.y() + motion.offsetY + translation.y());
    shape.length = length;
    shape.rightward = phone;
    shape.lines = {QStringLiteral("Hold and drag me"),
                   phone ? QStringLiteral("to open iPhone Tavrin") : QStringLiteral("to open Mac Tavrin")};
    shape.usesPink = true;
    shape.dropsThenTurns = phone;
    shape.slidesUnderCube = true;

    // The part that slides under the cube stays hidden behind it.
    double maskWidth = rect.width();
    double top = 0;
    // A cue the cube is moving toward keeps the whole screen as its mask; otherwise the mask
    // follows the drawn cube, wobble and drag included.
    if (!toward) {
        const double cubeX = motion.offsetX + translation.x() + hover.offset.x() + rect.width() / 2;
        const double cubeY = motion.offsetY + translation.y() + hover.offset.y() + rect.height() / 2;
        if (phone) {
            // Reaches from a tenth of the cube's width left of its centre to the right edge. The
            // top cut lies 0.33 of the height above the centre and grows with the held scale.
            maskWidth = rect.width() - cubeX + 0.1 * width;
            top = cubeY - 0.33 * height * (1 + (PairingCubeGestures::kHeldScale - 1) * cube.holdBlend(time));
        } else {
            maskWidth = cubeX + 0.1 * width;
        }
    }
    // A cube dragged past an edge would otherwise give a negative size or one larger than the
    // screen.
    maskWidth = std::min(std::max(maskWidth, 0.0), rect.width());
    const double maskHeight = std::min(std::max(rect.height() - top, 0.0), rect.height());
    hint.mask = QRectF(phone ? rect.width() - maskWidth : 0, rect.height() - maskHeight, maskWidth, maskHeight);
    return hint;
}

CubeCard departureCard(const Departure& departure, double width, double time) {
    // Clamped, so a late call keeps the cube at the end of its flight.
    const double p = std::clamp((time - departure.startedAt) / kDepartureDuration, 0.0, 1.0);
    const QPointF start = departure.position;
    CubeCard card;
    card.width = width;
    // Starts at the held scale, with the held tilt and shadow below, so a fully held cube does not
    // jump on release; it shrinks from 1.12 to 1.03.
    card.scale = (1 - 0.08 * p) * PairingCubeGestures::kHeldScale;
    card.angle = kHeldTilt;
    // Accelerates off the left edge until its centre is one cube width beyond it.
    card.center = QPointF(start.x() + (-width - start.x()) * p * p, start.y());
    card.shadowOpacity = 0.37;
    card.shadowRadius = 20;
    return card;
}

CubeCard edgeCard(const link::PhoneTrial& trial, const std::optional<link::TrialEdgePose>& live, QPointF origin,
                  QSizeF size, double width, bool reduceMotion) {
    // The pose stored in the trial takes precedence over the live one.
    const std::optional<link::TrialEdgePose> pose = trial.returnEdgePose ? trial.returnEdgePose : live;
    CubeCard card;
    card.width = width;
    card.angle = reduceMotion ? 0 : kHeldTilt;
    if (pose) {
        // Fraction 0 centres the cube half a width left of the edge, just out of sight, and 255
        // half a width inside. Without a pose, the branch below places it as fraction 0 does.
        card.center = QPointF(origin.x() + width * (pose->fraction / 255.0 - 0.5),
                              origin.y() + size.height() * pose->height / 255.0);
    } else {
        card.center = QPointF(origin.x() - 0.5 * width, origin.y() + size.height() * trial.returnHeight / 255.0);
    }
    return card;
}

QString macWaitingText(const link::PhoneTrial& trial) {
    return trial.stage == link::PhoneTrial::Stage::OnMac ? QStringLiteral("Send the cube back from your Mac")
                                                         : QStringLiteral("Looking for nearby Macs…");
}

} // namespace tavrin::cube
