/*
 * Works out one frame of the transfer from its inputs: where the cards stand, which particles fly
 * and in what order the cards are drawn. scene asks sourcePose for the sending card, derives the
 * arriving card from the progress and the completion time, and hands the poses to the glyph
 * builders. Poses follow from the time passed in, so fragments and symbols can ask where the card
 * was when they left it. What persists between frames is kept by ArtworkFragments, whose playback
 * scene takes as input.
 */
#include "demo/PixelTransferArtwork.h"

#include "demo/DemoGeometry.h"
#include "demo/DemoRandom.h"
#include "surface/Easing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tavrin::demo {

using surface::clamp01;
using surface::ParticleGlyph;
using surface::smootherstep;

namespace {

constexpr double kPi = std::numbers::pi;

// How long the sending card springs back before it floats, and how long a copy of the part already in
// the left opening shows at the right edge.
double recoilPhase(bool reduceMotion) { return reduceMotion ? 0.46 : 0.54; }
double mirrorPhase(bool reduceMotion) { return reduceMotion ? 0.16 : 0.24; }
// Transfer::landsAt repeats these two times and the 0.2 s pause that scene puts before them;
// change them together, or the landing time it reports drifts from the drawn one.
double landingDuration(bool reduceMotion) { return reduceMotion ? 0.24 : 0.86; }
// The symbols of a finished transfer are all gone this long after the arrival completed.
constexpr double kSymbolsLinger = 1.25;
constexpr double kSymbolsPerSecond = 12;
// The longest life is 0.86 + 0.39 = 1.25 s, or 15 slots at twelve a second; with the slot now
// filling that makes 16, so no living symbol is left out.
constexpr int kSymbolsAlive = 16;
// Must equal the length of the list in transferSymbolCharacters, since the glyph index wraps at
// it.
constexpr int kSymbolCount = 52;

QRectF centredRect(QPointF centre, QSizeF size) {
    return {centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()};
}

// The float of a card at rest: a slow wobble that fades in over 0.34 s and out once the arrival is
// complete. Zero under reduced motion.
double wobbleAmplitude(double t, std::optional<double> completedAt, bool reduceMotion) {
    if (reduceMotion) {
        return 0;
    }
    double a = smootherstep(clamp01(t / 0.34));
    if (completedAt) {
        a *= smootherstep(clamp01((*completedAt + 0.65 - t) / 0.65));
    }
    return a;
}

} // namespace

CardPose CardPose::landing(QSizeF stage, double progress, bool curved) const {
    if (progress <= 0) {
        return *this;
    }
    const QPointF centre = rect.center();
    // Halfway through, the curve has covered 71 % of the horizontal way and 29 % of the vertical;
    // both reach 1 at the end, which puts the card on the centre.
    const double fx = curved ? std::sin(progress * kPi / 2) : progress;
    const double fy = curved ? 1 - std::cos(progress * kPi / 2) : progress;
    return {rect.translated((stage.width() / 2 - centre.x()) * fx, (stage.height() / 2 - centre.y()) * fy),
            (1 - progress) * tilt};
}

DemoChips DemoChips::fromArtwork(const QImage& artwork) {
    const auto colors = sampleDebrisColors(artwork);
    return {debrisChips(colors, kOutgoingSeed), debrisChips(colors, kIncomingSeed)};
}

double PixelTransferArtwork::recoil(double t) const {
    if (reduceMotion) {
        return smootherstep(clamp01(t / 0.16));
    }
    const double b = t / 0.24;
    if (b < 0.76) {
        const double c = b / 0.76;
        // The cubic reaches 1 at c = 1 with zero slope, so the card peaks at 1.045 after about
        // 0.18 s and the second part takes over there without a jump.
        return 1.045 * c * (c * (1.48 - 1.24 * c) + 0.76);
    }
    return 1 + 0.045 * (1 - smootherstep(clamp01((b - 0.76) / 0.24)));
}

CardPose PixelTransferArtwork::sourcePose(QSizeF stage, QSizeF card, double t) const {
    const QPointF rest(std::max(0.19 * stage.width(), 0.57 * card.width()), 0.64 * stage.height());
    const QRectF restRect = centredRect(rest, card);
    const double floatStart = recoilPhase(reduceMotion);
    if (t < floatStart) {
        const double f = recoil(t);
        return {restRect.translated((1 - f) * (releaseSource - rest)), 0};
    }
    const double a = wobbleAmplitude(t, completedAt, reduceMotion);
    const double theta = 3.3 * t;
    const QPointF offset(std::sin(theta) * 11 * a, std::sin(0.78 * theta + 0.6) * 7.2 * a);
    // The float grows from nothing when the recoil phase ends; without this the card would jump,
    // as the wobble is already at full amplitude by then.
    const double settle = smootherstep(clamp01((t - floatStart) / 0.55));
    return {restRect.translated(settle * offset), std::sin(0.84 * theta + 0.8) * 0.115 * a * settle};
}

std::vector<ParticleGlyph> PixelTransferArtwork::fragmentGlyphs(const FragmentPlayback& fragments, const CardPose& card,
                                                                QSizeF screen, bool receiving) const {
    std::vector<ParticleGlyph> glyphs;
    const double t = elapsed;
    for (const FragmentPlayback::Fragment& fragment : fragments.active) {
        if (fragment.receiving != receiving) {
            continue;
        }
        const double d = (t - fragment.startedAt) / fragment.travel;
        if (!(d > 0 && d < 1)) {
            continue;
        }
        // An outgoing chip keeps the pose the card had when it left, so its path does not sway
        // with the card; an incoming chip aims at where the card is now.
        const CardPose pose = receiving ? card : sourcePose(screen, card.rect.size(), fragment.startedAt);
        const QRectF& r = pose.rect;
        const QPointF centre = r.center();
        const DebrisChip& chip = fragment.chip;
        const double lx = r.left() + chip.position.x() * r.width() - centre.x();
        const double ly = r.top() + chip.position.y() * r.height() - centre.y();
        const double px = centre.x() + lx * std::cos(pose.tilt) - ly * std::sin(pose.tilt);
        const double py = centre.y() + lx * std::sin(pose.tilt) + ly * std::cos(pose.tilt);

        // ease is the share of the way to the edge: outgoing chips go from 0 to 1, incoming ones
        // from 1 to 0, so both lanes share the position formulas below.
        const double ease = receiving ? (1 - d) * (1 - d) : d * (0.64 * d + 0.36);
        const double target = receiving ? screen.width() + 4 : -4;
        const double x = px + (target - px) * ease;
        const double spread = chip.random - 0.5;
        // At the edge the lane is a fan around the card's centre: a chip with random 0.75 ends 10
        // points below it, after a bow of up to 4 points on the way.
        const double y = py + spread * std::sin(kPi * d) * 16 + ease * (spread * 40 + r.center().y() - py);
        const double size = (0.78 + 1.12 * chip.random) * (1 + 0.12 * std::sqrt(ease));
        const double fade = receiving ? std::min(14 * (1 - d), 1.0)
                                      : std::min(15 * d, 1.0) * smootherstep(clamp01((1 - d) / 0.32));
        const double alpha = chip.color.opacity * fade;
        glyphs.push_back({{float(x), float(y), float(size), float(size)},
                          {0, float(alpha), float(chip.color.rgb), 1}});
    }
    return glyphs;
}

std::vector<ParticleGlyph> PixelTransferArtwork::transferSymbols(const QRectF& card, QSizeF screen, double laneY,
                                                                 bool receiving) const {
    std::vector<ParticleGlyph> glyphs;
    const double t = elapsed;
    // Emission stops at completion, while the age below still runs on t, so the last symbols
    // finish their flights.
    const double tEnd = completedAt ? std::min(t, *completedAt) : t;
    const int n = static_cast<int>(kSymbolsPerSecond * tEnd);
    const double w = screen.width();
    for (int i = std::max(n - (kSymbolsAlive - 1), 0); i <= n; ++i) {
        // Seeding by index gives a symbol the same draws in each frame, so it moves smoothly
        // without being stored. The two lanes' bases differ by 5952, no multiple of 277, so they
        // share no seed.
        DemoRandom random(static_cast<std::uint64_t>((receiving ? 3701 : 9653) + 277 * i));
        double r[14];
        for (int k = 1; k <= 13; ++k) {
            r[k] = random.next();
        }
        const double emission = (i + r[1]) / kSymbolsPerSecond;
        if (tEnd < emission) {
            continue;
        }
        const double g = (t - emission) / (0.86 + 0.39 * r[2]);
        if (!(g > 0 && g < 1)) {
            continue;
        }
        double x = 0;
        double alpha = 0;
        if (receiving) {
            x = w - g * w * (0.7 + 0.15 * r[8]);
            alpha = std::min(15 * g, 1.0) * std::min((1 - g) / 0.4, 1.0);
        } else {
            // Leaves from where the card was when it was emitted, speeding up over the first share m of
            // its life and ending D points further left.
            const QRectF from = sourcePose(screen, card.size(), emission).rect;
            double x0 = from.left() + r[9] * from.width();
            double distance = 24;
            double m = 0;
            if (x0 < 0) {
                x0 = 0;
            } else {
                distance = std::max(x0 + 18, 24.0);
                m = std::min(x0 / distance, 0.5);
            }
            // Speed rises evenly until g = m and then holds; both branches give m / 2 there. From
            // x0 = 82, distance is 100 and m is 0.5, so at g = 1 u would be 0.75 and x -18. With m
            // = 0 the dividing branch is not reached, as g is above 0.
            const double u = m > g ? g * g / (2 * m) : g - m / 2;
            x = x0 - u * distance / (1 - m / 2);
            alpha = std::min(10 * g * g, 1.0);
        }
        const double y = laneY + (r[3] + r[4] - 1) * 0.75 * card.height() + g * (r[5] - 0.5) * 17 +
                         (1.5 + 3 * r[7]) * std::sin(kPi * g) * std::sin(6 * g + 2 * kPi * r[6]);
        const double size = 8 + 4 * r[10];
        // Each step jumps 13 places, so a symbol cycles through four glyphs: with r[11] = 0.5 and
        // r[12] = 0.75, g = 0.5 gives 2 * 13 + 39 = 65, which wraps to 13.
        const int glyph = (static_cast<int>(g * (3.6 + 1.8 * r[11])) * 13 + static_cast<int>(r[12] * 52)) % kSymbolCount;
        const double brightness = (0.69 + 0.31 * r[13]) * alpha;
        glyphs.push_back({{float(x), float(y), float(size), float(size)}, {0, float(brightness), float(glyph), 0}});
    }
    return glyphs;
}

DemoScene PixelTransferArtwork::scene(QSizeF stage, const FragmentPlayback& fragments) const {
    const double w = stage.width();
    const double h = stage.height();
    const QSizeF card = cubeCardSize(stage);
    const double side = card.width();
    const double cardH = card.height();

    const double e = reduceMotion ? 0 : side * transferProgress * 0.075;
    const CardPose src = sourcePose(stage, card, elapsed);
    const QRectF mirrored = src.rect.translated(w, releaseDestination.y() - releaseSource.y());

    // The arriving copy floats in from the entry point beyond the right edge as the progress grows.
    const double m = smootherstep(clamp01(transferProgress / 0.3));
    // While the arrival is incomplete, infinity keeps d at 0 and lets tr follow elapsed;
    // afterwards the float freezes at tc and the landing starts from that still pose.
    const double tc = completedAt ? *completedAt + 0.2 : std::numeric_limits<double>::infinity();
    const double tr = std::min(tc, elapsed);
    const double a = wobbleAmplitude(tr, completedAt, reduceMotion);
    const double theta = 3.3 * tr + 1.2;
    QRectF resting(w - 0.55 * side - e - side / 2 + std::sin(theta) * 11 * a,
                   0.36 * h - cardH / 2 + std::sin(0.78 * theta + 0.6) * 7.2 * a, side, cardH);
    // Puts the centre exactly on releaseDestination at m = 0, wobble included, and lets go by a
    // progress of 0.3.
    resting.translate((1 - m) * (releaseDestination - resting.center()));
    const CardPose arriving{resting, m * std::sin(0.84 * theta + 0.8) * 0.115 * a};
    const double d = clamp01((elapsed - tc) / landingDuration(reduceMotion));
    const CardPose landing = arriving.landing(stage, smootherstep(d), !reduceMotion);

    DemoScene scene;
    scene.size = stage;
    scene.displayScale = displayScale;
    scene.left = left;
    scene.right = right;
    scene.refractsGrid = !reduceMotion;
    scene.streakProgress = streakProgress;
    scene.artworkRange[0] = static_cast<float>(kCubeLeft);
    scene.artworkRange[1] = static_cast<float>(kCubeRight);

    if (releasedAt && !reduceMotion) {
        const auto append = [&scene](std::vector<ParticleGlyph> more) {
            scene.particles.insert(scene.particles.end(), more.begin(), more.end());
        };
        append(fragmentGlyphs(fragments, src, stage, false));
        append(fragmentGlyphs(fragments, landing, stage, true));
        const bool streaming = completedAt ? elapsed < *completedAt + kSymbolsLinger : std::isfinite(elapsed);
        if (elapsed > 0 && streaming) {
            append(transferSymbols(src.rect, stage, 0.64 * h, false));
            append(transferSymbols(landing.rect, stage, 0.36 * h, true));
        }
    }

    if (!releasedAt) {
        const QPointF c = heldCenter.value_or(QPointF(w / 2, h / 2));
        scene.cards.push_back({centredRect(c, card), 0, 0, false, 1});
        // With w = 400, side = 100 and the centre at 20, 30 points lie beyond the left edge and
        // the copy, starting at 370, shows 30 at the right.
        if (heldCenter && c.x() < side / 2) {
            // The part already in the left opening shows through the right one.
            scene.cards.push_back({QRectF(w + c.x() - side / 2, 0.36 * h - cardH / 2, side, cardH), 0, 0, false, 1});
        }
        return scene;
    }
    if (transferProgress < 1) {
        scene.cards.push_back({src.rect, src.tilt, transferProgress, false, 1});
    }
    if (elapsed < mirrorPhase(reduceMotion) && mirrored.left() < w) {
        scene.cards.push_back({mirrored, 0, transferProgress, false, visibleFraction});
    }
    if (transferProgress > 0) {
        scene.cards.push_back({landing.rect, landing.tilt, transferProgress, true, 1});
    }
    return scene;
}

void ArtworkFragments::follow(const PixelTransferArtwork& artwork, QSizeF stage, const DemoChips& chips) {
    const ProgressSample next{artwork.releasedAt, artwork.transferProgress};
    const bool initial = !sample_.has_value();
    if (!initial && *sample_ == next) {
        return;
    }
    // On the first call previous equals next, which the branch below takes as the sign of joining
    // midway; later calls with equal samples have already returned.
    const ProgressSample previous = initial ? next : *sample_;
    sample_ = next;
    if (previous.releasedAt != next.releasedAt) {
        playback_ = {};
    } else if (previous.fraction == next.fraction && next.releasedAt) {
        // First seen mid-transfer: nothing is released at once.
        playback_ = {};
        // With the current progress as the last one, the update builds the lanes but measures a
        // rate of 0.
        playback_.lastProgress = artwork.transferProgress;
        playback_.lastTime = artwork.elapsed;
    }
    if (next.releasedAt && !artwork.reduceMotion) {
        const DissolveFront front{cubeCardSize(stage), artwork.displayScale};
        playback_.update(artwork.transferProgress, artwork.elapsed, front, chips.outgoing, chips.incoming);
    }
}

// The loop takes one UTF-16 unit at a time, so each symbol must lie in the Basic Multilingual
// Plane; one outside it would become two entries and shift the indices after it.
const std::vector<QString>& transferSymbolCharacters() {
    static const std::vector<QString> characters = [] {
        const QString all = QStringLiteral("0123456789ABCEFGHJKLMNPQRSTUVXYZ¥₩₴¤∂∅∇∴⌁⋮◇⋈⊕⌬⊗ΨΩΔΞΣ");
        std::vector<QString> list;
        for (const QChar c : all) {
            list.emplace_back(c);
        }
        return list;
    }();
    return characters;
}

} // namespace tavrin::demo
