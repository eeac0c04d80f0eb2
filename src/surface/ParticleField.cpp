/*
 * Computes the place, size, angle, alpha and kind of each particle from one effect frame. glyphs()
 * condenses the frame into a FrameReading, asks streak() for each slot and adds clipboardSpark()
 * results during a clipboard burst; fileSparks() is a separate pass with its own conditions. A
 * particle that is not alive at this moment yields nothing, so the result's length varies from
 * frame to frame. Each random trait is a hash of a seed plus a fixed offset, so altering an
 * offset, a multiplier or a slot number changes the picture.
 */
#include "surface/ParticleField.h"

#include "surface/Easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#ifdef __FAST_MATH__
#error "the particles must be the same in every build: never build them with -ffast-math"
#endif

namespace tavrin::surface {

// The result lies in 0...1 with 1 excluded: 24 bits fit a float exactly, so the largest value is
// 16777215 / 16777216. A negative n wraps to its low 32 bits, and 0 gives 0.
float particleHash(std::int64_t n) {
    auto x = static_cast<std::uint32_t>(static_cast<std::uint64_t>(n) & 0xffffffffU);
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return static_cast<float>(x & 0xffffffU) / 16777216.0F;
}

namespace {

using H = std::int64_t;

constexpr float kPi = std::numbers::pi_v<float>;
// Slots run 0-22 ordinary, 23-30 reflection, 31-34 edge, 35-106 transfer and 107-118 extra phone
// streaks. The numbers feed the hashes, so moving a family changes how its streaks look.
constexpr int kBase = ParticleField::streakCount + ParticleField::reflectionCount + ParticleField::edgeStreakCount;
constexpr int kFirstReflection = ParticleField::streakCount;
constexpr int kFirstEdge = kFirstReflection + ParticleField::reflectionCount;
constexpr int kFirstTransfer = kBase;
constexpr int kFirstExtra = kFirstTransfer + ParticleField::transferStreakCount;

float h(H n) { return particleHash(n); }
// The smoothstep of a value already within 0...1.
float sm(float x) { return x * x * (3 - 2 * x); }

enum class Family { ordinary, reflection, edge, transfer, extraPhone };

Family familyOf(int slot) {
    if (slot < kFirstReflection) {
        return Family::ordinary;
    }
    if (slot < kFirstEdge) {
        return Family::reflection;
    }
    if (slot < kFirstTransfer) {
        return Family::edge;
    }
    return slot < kFirstExtra ? Family::transfer : Family::extraPhone;
}

struct Cycle {
    float age = -1; // negative: no cycle yet
    H seed = 0;
};

// Splits the time since start into whole periods and a rest. With time 3.5, start 0.5 and period
// 1.2, d is 3, k is 2 and the age 0.6; slot 1 then gets the seed 43979 + 586 = 44565. The seed
// changes with k, so each cycle draws new traits. The negated test also turns away NaN.
Cycle cycleAt(float time, float start, float period, int slot) {
    const float d = time - start;
    if (!(d > 0)) {
        return {};
    }
    const auto k = static_cast<H>(d / period);
    return {d - static_cast<float>(k) * period, 43979 * H{slot} + 293 * k};
}

// What every streak of one frame shares.
struct FrameReading {
    bool bottom;
    bool phone;
    bool streaming;
    float clock;
    float travel; // L
    float span;   // S
    float centre; // c
    bool reverse;
    float fadeIn;
    float rampFade;     // G
    float transferFade; // V
    int withTransfers;  // t
    // 0 for a bottom frame whose motion.z is 0, otherwise 35, or 47 on a phone, 107 while
    // streaming and 119 with both.
    int count;          // n

    // Members are initialised in the order they are declared, so bottom, phone, streaming, reverse
    // and withTransfers must stay ahead of the members computed from them.
    explicit FrameReading(const EffectFrame& frame)
        : bottom(frame.bottom > 0.5F), phone(frame.motion.w > 0.5F),
          streaming(frame.confirmation.streamTime >= 0 && frame.motion.z > 0),
          clock(frame.motion.z > 0 ? frame.motion.x : 1.7F), travel(bottom ? frame.geometry.y : frame.geometry.x),
          span(frame.geometry.y), centre(frame.geometry.z), reverse(bottom || frame.exitAmount == 1.0F),
          fadeIn(reverse ? 0.125F : 0.215F), rampFade(sm(clamp01f((frame.motion.y - 0.23F) / 0.65F))),
          transferFade(sm(clamp01f(frame.confirmation.streamTime / 0.055F))),
          withTransfers(streaming ? kBase + ParticleField::transferStreakCount : kBase),
          count(bottom && frame.motion.z == 0 ? 0
                : phone                       ? withTransfers + ParticleField::extraPhoneStreakCount
                                              : withTransfers) {}
};

float startOffset(Family family, int slot, int extraIndex) {
    switch (family) {
    case Family::ordinary:
        return static_cast<float>(slot) / 23.0F * 0.73F + 0.24F;
    case Family::reflection:
        return static_cast<float>(slot - kFirstReflection) / 8.0F * 0.73F + 0.36F;
    case Family::edge:
        return static_cast<float>(slot - kFirstEdge) * 0.67F + 0.92F;
    case Family::transfer:
        // Transfer streaks start between -0.065 and 0.055 on the stream clock, so some are already
        // under way when the stream time is 0.
        return 0.12F * h(181 * H{slot} + 29) - 0.065F;
    case Family::extraPhone:
        break;
    }
    return (static_cast<float>(extraIndex) + 0.5F) / 12.0F * 0.73F + 0.24F;
}

float period(Family family, int slot, bool phone) {
    // Drawn from the slot alone: the period must be the same in each cycle, or the division in
    // cycleAt() would make the streak jump.
    const float a = h(179 * H{slot} + 41);
    switch (family) {
    case Family::transfer:
        return 0.26F + 0.1F * a;
    case Family::edge:
        return 2.8F + 2 * a;
    case Family::reflection:
        return (1.12F + 0.42F * a) * (phone ? 1.14F : 1.0F);
    default:
        return 1.12F + 0.42F * a;
    }
}

std::optional<ParticleGlyph> streak(const EffectFrame& frame, const FrameReading& in, int i,
                                    const std::optional<ParticleField::StreakPlayback>& playback) {
    // When no file streams, the index skips the transfer slots: on a phone i = 35 becomes slot
    // 107, the same slot that i = 107 has while streaming. The extra streaks thus keep their
    // traits when a transfer begins or ends.
    const int slot = i < in.withTransfers ? i : kBase + ParticleField::transferStreakCount + (i - in.withTransfers);
    const Family family = familyOf(slot);
    // Bottom frames have no reflections, and a phone drops slots 23 and 27, leaving six of the
    // eight.
    if (family == Family::reflection && (in.bottom || (in.phone && (slot - kFirstReflection) % 4 == 0))) {
        return std::nullopt;
    }
    const float start = startOffset(family, slot, i - in.withTransfers);
    const float cyclePeriod = period(family, slot, in.phone);
    Cycle cycle = cycleAt(family == Family::transfer ? frame.confirmation.streamTime : in.clock, start, cyclePeriod, slot);
    // Decided on the frame's own clock, before a playback can replace the cycle, so a glint runs
    // to its end on that clock. The age test matters because an absent cycle has seed 0, which
    // would otherwise be hashed like a real one.
    const bool glint = family == Family::ordinary && cycle.age >= 0 && frame.motion.z > 0 && !in.bottom &&
                       h(cycle.seed + 61) < (in.phone ? 0.045F : 0.023F);

    float intensity = frame.geometry.w;
    const bool followsPlayback =
        (family == Family::ordinary && !glint) || family == Family::edge || family == Family::extraPhone;
    if (playback && followsPlayback) {
        cycle = cycleAt(playback->elapsed, start, cyclePeriod, slot);
        intensity = std::min(frame.geometry.w, playback->releaseIntensity);
    }
    // Tested after the swap, since the playback's clock may not have reached this streak's start
    // even if the frame's clock has.
    if (cycle.age < 0) {
        return std::nullopt;
    }
    const float floor = family == Family::edge ? 0.48F : 0.03F;
    // Each slot has a fixed threshold, so the same streaks appear first as the light grows. With a
    // threshold of 0.5 the gate is shut at intensity 0.5, half open at 0.555 and fully open at
    // 0.61.
    const float threshold = floor + h(113 * H{slot} + 903) * (0.85F - floor);
    const float gate = sm(clamp01f((intensity - threshold) / 0.11F));
    if (gate <= 0) {
        return std::nullopt;
    }

    const H y = cycle.seed;
    const float lifeRandom = h(y + 4);
    const float lifetime = family == Family::transfer     ? 0.18F + 0.08F * lifeRandom
                           : glint                        ? 0.95F + 0.27F * lifeRandom
                           : family == Family::reflection ? 0.75F + 0.42F * lifeRandom
                                                          : 0.58F + 0.44F * lifeRandom;
    // The slot stays empty until its next cycle: a transfer streak lives 0.18 to 0.26 out of a
    // period of 0.26 to 0.36.
    if (cycle.age >= lifetime) {
        return std::nullopt;
    }
    const float u = cycle.age / lifetime;
    // u is the share of life spent and drives the fades; p is the place on the path and runs
    // backwards in reverse. The easing keeps both ends, 0 to 0 and 1 to 1, while p = 0.5 gives e =
    // 0.3375.
    const float p = in.reverse ? 1 - u : u;
    const float e = p * (0.65F * p + 0.35F);

    const float startRandom = h(y + 6);
    const float begin = glint                                    ? 0.34F + 0.38F * startRandom
                        : in.bottom                              ? -0.54F + 0.82F * startRandom
                        : in.phone && family != Family::edge     ? (slot % 4 == 0 ? -0.08F + 0.22F * startRandom
                                                                                   : 0.14F + 0.65F * startRandom)
                                                                 : 0.52F + 0.27F * startRandom;
    const float end = 0.956F + 0.06F * h(y + 9);

    const float lateralRandom = h(y + 14);
    float lateral = 0;
    if (family == Family::edge) {
        lateral = (0.4F + 0.075F * lateralRandom) * ((slot - kFirstEdge) % 2 == 1 ? 1.0F : -1.0F);
    } else if (in.phone) {
        // The sum of two hashes gathers phone streaks around the centre, within 0.49 of the span;
        // the other branch spreads them evenly within 0.36.
        lateral = 0.49F * (lateralRandom + h(y + 22) - 1);
    } else {
        lateral = 0.72F * lateralRandom - 0.36F;
    }

    const float wobbleScale = family == Family::edge ? 0.018F : family == Family::reflection ? 0.016F : 0.07F;
    const float wobble = in.span * wobbleScale * (2 * h(y + 47) - 1);
    const float lo = family == Family::edge ? 0.82F : family == Family::reflection ? 0.7F : 0.46F;
    const float hi = family == Family::edge ? 0.92F : family == Family::reflection ? 0.79F : 0.79F;
    const float driftFactor = lo + (hi - lo) * h(y + 12);
    // The factor is below 1, so the drift opposes the lateral offset and the path narrows towards
    // the centre, ending at driftFactor times its starting offset.
    const float drift = (driftFactor - 1) * in.span * lateral;

    const float along = in.travel * (begin + e * (end - begin));
    float x = along;
    const float yPos = in.centre + in.span * lateral + e * drift + wobble * std::sin(kPi * e);
    if (in.bottom) {
        // Bottom streaks were laid out along geometry.y; this anchors the far end of that path at
        // geometry.x and scales the distance from it by burnShape.x.
        x = frame.geometry.x - frame.burnShape.x * (frame.geometry.y - x);
    }

    // These are derivatives by e, not by time. Reversing flips only the heading, so speed is taken
    // before the signs change.
    float vx = frame.burnShape.x * in.travel * (end - begin);
    float vy = wobble * kPi * std::cos(kPi * e) + drift;
    const float speed = std::hypot(vx, vy);
    if (in.reverse) {
        vx = -vx;
        vy = -vy;
    }
    const float angle = std::atan2(vy, vx);

    const float r = h(y + 31);
    const float edgeFade = in.reverse ? 1.0F : 1 - sm(clamp01f((along / in.travel - 0.89F) / 0.095F));
    const float familyFade = family == Family::transfer ? in.transferFade : in.rampFade;
    const float familyAlpha = family == Family::reflection ? 0.1F + 0.16F * r : glint ? 1.0F : 0.58F + 0.42F * r;
    const float alpha = frame.burnShape.y * sm(clamp01f((u - 0.015F) / in.fadeIn)) *
                        (1 - sm(clamp01f((u - 0.73F) / 0.27F))) * edgeFade * gate * intensity * familyFade *
                        familyAlpha;

    // 1.3p + 0.35 is the derivative of the easing, and dividing by the lifetime turns the speed
    // per unit of e into a speed per unit of time.
    const float stretch = (1.3F * p + 0.35F) * speed / lifetime;
    // The caps keep a fast streak bounded: its length stays below 1.23 * 39, about 48. A larger r
    // gives a longer but thinner streak.
    const float streakLength = 1.23F * (4 + 5 * r + std::min((0.009F + 0.011F * r) * stretch, 30.0F));
    const float streakThickness = 1.62F * (3.6F - 2.05F * r + std::min(0.0008F * stretch, 1.6F));
    const float spark = in.phone ? 8.5F + 14.5F * h(y + 32) : 10 + 11 * h(y + 32);
    // Packs two values of 0...255 into one whole number that a float holds exactly: hashes of 0.5
    // and 0.25 give 256 * 128 + 64 = 32832.
    const float pattern = 256 * std::floor(256 * h(y + 73)) + std::floor(256 * h(y + 97));

    ParticleGlyph glyph;
    if (in.bottom) {
        const float s = sm(clamp01f((u - 0.08F) / 0.67F));
        // The last component tells the kinds apart: 0 for a plain streak, 1 for a reflection, 2 to
        // 11 for a glint. Here it is negative and moves from -1 - burnShape.z to -2 as the streak
        // ages.
        glyph = {{x, yPos, streakLength, streakThickness}, {angle, alpha, r, -1 - (s + frame.burnShape.z * (1 - s))}};
    } else if (glint) {
        const float kind = std::floor(10 * h(y + 62)) + 2;
        const float code = in.phone && (kind == 2 || kind == 8) ? pattern : r;
        glyph = {{x, yPos, 20, 20}, {angle, alpha, code, kind}};
    } else if (family == Family::reflection) {
        glyph = in.phone ? ParticleGlyph{{x, yPos, spark, spark}, {2 * kPi * h(y + 137), alpha, pattern, 1}}
                         : ParticleGlyph{{x, yPos, spark, spark}, {0, alpha, r, 1}};
    } else {
        glyph = {{x, yPos, streakLength, streakThickness}, {angle, alpha, r, 0}};
    }
    return glyph;
}

} // namespace

std::vector<ParticleGlyph> ParticleField::glyphs(const EffectFrame& frame, std::optional<StreakPlayback> streakPlayback) {
    const FrameReading reading(frame);
    // A clipboard spark waits less than 0.14 and flies for less than 0.76, so none is left at 0.9.
    const bool clipboardBurst = reading.bottom && frame.burnBurst.w == 1 && frame.burnBurst.z < 0.9F;
    const int sparks = clipboardBurst ? clipboardSparkCount : 0;
    std::vector<ParticleGlyph> glyphs;
    // Room for the largest possible result, 119 streaks and 76 sparks, so the vector does not grow
    // while it is filled.
    glyphs.reserve(static_cast<std::size_t>(kFirstExtra + extraPhoneStreakCount + clipboardSparkCount));
    for (int i = 0; i < reading.count; ++i) {
        if (const auto glyph = streak(frame, reading, i, streakPlayback)) {
            glyphs.push_back(*glyph);
        }
    }
    for (int j = 0; j < sparks; ++j) {
        if (const auto glyph = clipboardSpark(j, frame)) {
            glyphs.push_back(*glyph);
        }
    }
    return glyphs;
}

std::optional<ParticleGlyph> ParticleField::clipboardSpark(int index, const EffectFrame& frame) {
    // The stride is wider than the largest offset added to m, so two sparks never hash the same
    // number.
    const H m = 1789 * H{index};
    const float flight = 0.46F + 0.3F * h(m + 624);
    const float delay = h(m + 619);
    // Squaring the delay crowds the starts towards the beginning: a delay of 0.5 waits 0.035, not
    // 0.07.
    const float g = (frame.burnBurst.z - 0.14F * delay * delay) / flight;
    if (!(g > 0 && g < 1)) {
        return std::nullopt;
    }
    const float travel = 130 + h(m + 626) * (std::min(0.72F * frame.geometry.x, 600.0F) - 130);
    const float spread = 0.68F * frame.geometry.y * (h(m + 630) + h(m + 656) - 1);
    const float rest = 1 - g;
    const float eased = 1 - rest * rest * rest;
    const float x = std::min(frame.burnBurst.y, frame.geometry.x - 5) - eased * travel;
    const float y = frame.burnBurst.x + 24 * h(m + 636) - 12 + eased * spread;
    // The derivative of the cubic ease-out over the flight time. Both axes share that easing, so
    // the path is straight and the angle constant.
    const float speed = 3 * rest * rest * std::hypot(travel, spread) / flight;
    const float angle = std::atan2(spread, -travel);
    const float c = h(m + 650);
    const float length = 1.23F * (6 + 5 * c + std::min((0.01F + 0.009F * c) * speed, 36.0F));
    const float thickness = 1.62F * (3.6F - 2.05F * c + std::min(0.0008F * speed, 1.6F));
    const float alpha =
        (0.62F + 0.38F * h(m + 632)) * sm(std::min(g / 0.055F, 1.0F)) * (1 - sm(clamp01f((g - 0.47F) / 0.53F)));
    const float kind = -1 - sm(clamp01f((g - 0.08F) / 0.67F));
    return ParticleGlyph{{x, y, length, thickness}, {angle, alpha, c, kind}};
}

std::vector<ParticleGlyph> ParticleField::fileSparks(const EffectFrame& frame, float pixelSize) {
    std::vector<ParticleGlyph> sparks;
    const float z = frame.burnBurst.z;
    // The longest wait is under 0.49 and the longest flight 7.1, so all sparks have ended by 7.59,
    // before this limit.
    if (!(frame.bottom > 0.5F && frame.burnBurst.w > 1 && z > 0 && z < 7.7F)) {
        return sparks;
    }
    const float bigX = frame.geometry.x;
    const float bigY = frame.geometry.y;
    const float by = frame.burnBurst.y;
    // The fan's centre follows the burst by only 12 percent: with bigY 400 and a burst at 300 it
    // sits at 212.
    const float cx = 0.5F * bigY + 0.12F * (frame.burnBurst.x - 0.5F * bigY);
    const float halfSpread = 0.43F * bigY;
    const float header = std::max(frame.headerLightFraction, 0.09F) * bigX;
    const float top = std::max(bigX - by - 26, 0.0F);
    // Moves q towards the centre of its pixel by the given weight. With pixelSize 0.5 and weight
    // 1, 10.3 becomes 10.25. The pixel size must not be 0.
    const auto snap = [pixelSize](float q, float weight) {
        return q + weight * (pixelSize * (std::floor(q / pixelSize) + 0.5F) - q);
    };

    for (int n = 0; n < fileSparkCount; ++n) {
        const H m = 1789 * H{n};
        // Spark n draws its stagger from its own 1/112 slice, so later sparks start later, without
        // even gaps.
        const float stagger = (h(m + 619) + static_cast<float>(n)) / 112.0F;
        const float tau = z - 0.49F * stagger * (0.87F + 0.13F * stagger);
        if (tau <= 0) {
            continue;
        }
        const float inset = 3 + h(m + 636) * (std::min(0.06F * bigX, 36.0F) - 3);
        const float x0 = bigX - inset;

        // Sets where the spark comes to rest. About 32 percent stop just below top, 53 percent are
        // spread between low and that point, and the rest end near the far edge or up to 0.08 of
        // bigX beyond it.
        float stop = top - 0.12F * bigX * h(m + 678);
        const float r = h(m + 626);
        if (r >= 0.32F && r < 0.85F) {
            const float low = std::min(0.12F * bigX + header, stop);
            stop = low + h(m + 678) * (stop - low);
        } else if (r >= 0.85F) {
            stop = std::min(-0.08F * bigX + h(m + 678) * (0.115F * bigX + header + 0.08F * bigX), top);
        }
        // At least 1, because the slope below divides by it.
        const float distance = std::max(x0 - stop, 1.0F);
        const float duration = 0.65F + 6.45F * std::min(distance / (1.08F * bigX), 1.0F);
        if (tau >= duration) {
            continue;
        }

        const float y0 = cx + halfSpread * (2 * h(m + 648) - 1);
        // About two thirds of the sparks head for the half opposite their start; for the others a
        // second draw picks the half.
        const bool side = h(m + 686) < 0.65F ? y0 < bigY / 2 : h(m + 630) < 0.5F;
        const float aim = h(m + 690) < 0.76F ? 0.025F + 0.215F * h(m + 692) : 0.2F + 0.6F * h(m + 630);
        const float fraction = side ? 1 - aim : aim;
        const float slope = std::clamp((bigY * fraction - y0) / distance, -0.68F, 0.68F);

        const float mu = tau / duration;
        const float rate = 2.6F + 2 * h(m + 638);
        const float linear = 0.06F + 0.13F * h(m + 632);
        // Scales the decaying part so that travelled reaches exactly 1 when tau equals duration.
        // The speed below is the derivative of the same curve.
        const float share = (1 - linear) / (1 - std::exp(-rate * duration));
        const float travelled = linear * mu + (1 - std::exp(-rate * tau)) * share;
        const float speed = distance * (linear / duration + rate * share * std::exp(-rate * tau));
        const float d = distance * travelled;

        const float phase = 2 * kPi * h(m + 656) + travelled * (7 * travelled + 4);
        const float amount = 0.004F + 0.0045F * h(m + 666);
        const float lateralOffset = d * (amount * std::sin(phase) + (0.78F + 0.22F * travelled) * slope);
        // The sideways change per unit of forward distance, which is why the angle below pairs it
        // with -1. It must be derived anew if the lateralOffset formula changes.
        const float lateralVelocity = amount * (std::sin(phase) + travelled * (14 * travelled + 4) * std::cos(phase)) +
                                      (0.78F + 0.44F * travelled) * slope;

        const float settle = sm(clamp01f((mu - 0.55F) / 0.22F));
        // Fades out over the last 12 percent of life, dims by 28 percent in mid-flight, fades in
        // over 0.024 and hides the spark until it has passed by, measured from bigX.
        const float shape = (1 - sm(clamp01f((mu - 0.88F) / 0.12F))) * (1 - 0.28F * sm(clamp01f((mu - 0.32F) / 0.32F))) *
                            sm(std::min(tau / 0.024F, 1.0F)) * sm(clamp01f((inset + d - by) / 12));

        const float g = h(m + 650);
        const float v = speed * std::hypot(1.0F, slope);
        const float length = 1.23F * (4 + 5 * g + std::min((0.009F + 0.011F * g) * v, 30.0F));
        const float thickness = 1.62F * (3.6F - 2.05F * g + std::min(0.0008F * v, 1.6F));
        float dot = std::min(0.58F * thickness, 1.8F);
        dot = dot + settle * (0.75F * pixelSize - dot);
        // Above a speed of 310 the spark is a full streak, below 100 a round dot; settling also
        // forces the dot.
        const float blend = (1 - settle) * sm(clamp01f((v - 100) / 210));

        // Snapping starts only when settling is nearly complete, so a spark in flight is not
        // pulled from pixel to pixel.
        const float weight = sm(clamp01f((settle - 0.88F) / 0.12F));
        const float main = snap(x0 - d, weight);
        const float lateral = snap(y0 + lateralOffset, weight);
        const float angle = std::atan2(lateralVelocity, -1.0F);
        const float alpha = (0.45F + 0.55F * h(m + 642)) * shape;
        // -3 - mu carries the share of life spent and stays clear of the clipboard sparks' -1 to
        // -2.
        sparks.push_back({{main, lateral, dot + (length - dot) * blend, dot + (thickness - dot) * blend},
                          {angle, alpha, g, -3 - mu}});
    }
    return sparks;
}

} // namespace tavrin::surface
