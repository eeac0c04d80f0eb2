// The cost of one frame of the edge light's maths: the side frame composed and its particles at their
// largest counts (a phone streaming: 119 streak slots), the bottom frame with a clipboard burst (its 76
// sparks) and a burned file's 112 sparks. Printed as a fraction of a 1/120 s frame on one core, and as a
// ratio to a memcpy of the same output size, the floor, measured in the same run. Rounds interleave the
// frame and the floor; the medians of the per-round figures are reported.

#include "Median.h"
#include "surface/EffectComposition.h"
#include "surface/ParticleField.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using namespace tavrin::surface;
using Clock = std::chrono::steady_clock;

constexpr double kFrameInterval = 1.0 / 120;
constexpr int kRounds = 15;
constexpr int kFramesPerRound = 400;

using tavrin::bench::median;

struct Scene {
    Playback side{10.0, 0.9, TavrinDirection::entrance};
    Playback bottom{10.0, 0.9, TavrinDirection::entrance};
    BottomRelease clipboardRelease{10.5, {180, 700}, 0.8, false, {}};
    LightBurst embers{10.2, {200, 0}};
};

// One frame; returns the bytes it produced and folds them into `sink` so nothing is optimised away.
std::size_t computeFrame(const Scene& scene, double now, std::vector<ParticleGlyph>& out, float& sink) {
    EffectInputs side;
    side.run = &scene.side;
    side.size = {393, 852};
    side.pull = 0.9F;
    side.approach = 1;
    side.visibility = 1;
    side.transferTime = 10.1;
    side.at = now;
    side.pulseTime = now;
    const EffectFrame sideFrame = composeEffectFrame(side);

    EffectInputs bottom = side;
    bottom.run = &scene.bottom;
    bottom.bottom = true;
    bottom.transferTime.reset();
    bottom.bottomRelease = &scene.clipboardRelease;
    const EffectFrame bottomFrame = composeEffectFrame(bottom);
    const EffectFrame emberLight = emberFrame({393, 852}, 0.12F, 84, scene.embers, true, now);

    out.clear();
    const auto append = [&out](const std::vector<ParticleGlyph>& glyphs) { out.insert(out.end(), glyphs.begin(), glyphs.end()); };
    append(ParticleField::glyphs(sideFrame));
    append(ParticleField::glyphs(bottomFrame));
    append(ParticleField::fileSparks(emberLight, 1.0F / 3));
    sink += sideFrame.geometry.w + bottomFrame.burnBurst.z + (out.empty() ? 0.0F : out.back().optics.y);
    return out.size() * sizeof(ParticleGlyph) + 3 * sizeof(EffectFrame);
}

} // namespace

int main() {
    Scene scene;
    std::vector<ParticleGlyph> glyphs;
    float sink = 0;
    // The frame just after the clipboard burst began, while every family is alive.
    const double now = 10.8;
    const std::size_t bytes = computeFrame(scene, now, glyphs, sink);
    std::vector<unsigned char> source(bytes, 1);
    std::vector<unsigned char> target(bytes);

    std::vector<double> fractions;
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        const auto frameStart = Clock::now();
        for (int i = 0; i < kFramesPerRound; ++i) {
            computeFrame(scene, now + i * 1e-6, glyphs, sink);
        }
        const double frameSeconds = std::chrono::duration<double>(Clock::now() - frameStart).count() / kFramesPerRound;

        const auto copyStart = Clock::now();
        for (int i = 0; i < kFramesPerRound; ++i) {
            source[static_cast<std::size_t>(i) % bytes] = static_cast<unsigned char>(i);
            std::memcpy(target.data(), source.data(), bytes);
            sink += target[static_cast<std::size_t>(i * 7) % bytes];
        }
        const double copySeconds = std::chrono::duration<double>(Clock::now() - copyStart).count() / kFramesPerRound;

        fractions.push_back(frameSeconds / kFrameInterval);
        ratios.push_back(frameSeconds / copySeconds);
    }
    std::printf("light_frames: %zu glyphs, %zu bytes of output per frame\n", glyphs.size(), bytes);
    std::printf("frame maths: %.4f of a 1/120 s frame (median of %d rounds; goal under 0.05)\n", median(fractions),
                kRounds);
    std::printf("frame maths / memcpy of the same size: %.1f\n", median(ratios));
    std::printf("(checksum %g)\n", static_cast<double>(sink));
    return median(fractions) < 0.05 ? 0 : 1;
}
