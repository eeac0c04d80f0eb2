// The pixel-transfer demo per frame, at the phone window's size:
//  1. The maths of one frame in the middle of a transfer: the stage frame, the fragments moved on and
//     the artwork's scene (cards, fragments and symbols), as a fraction of a 1/120 s frame on one core
//     (goal <= 0.05), and as a ratio to a memcpy of the scene's particle bytes measured in the same
//     rounds.
//  2. A whole rendered frame of that transfer (grid, both openings with their streaks, two cards, the
//     particles) against a full-window textured quad in the same window, under a display with Mesa
//     (llvmpipe), in interleaved rounds (A, B, A, B): milliseconds per frame and the median of the
//     per-round ratios demo / quad (goal <= 3, as the edge light's).
//
//     xvfb-run -a -s "-screen 0 1280x2600x24" demo_frames [ROUNDS]    (5 by default)

#include "Median.h"
#include "WindowBench.h"
#include "demo/DemoState.h"
#include "demo/ui/TavrinDemoView.h"

#include <QGuiApplication>
#include <QImage>
#include <QtQml/QQmlExtensionPlugin>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(tavrin_demoPlugin)

namespace {

using namespace tavrin::demo;
using tavrin::bench::median;
using Clock = std::chrono::steady_clock;

using tavrin::bench::kPhonePoints;
using tavrin::bench::kPhoneScale;
constexpr double kFrameInterval = 1.0 / 120;
constexpr int kMathsFrames = 240;
constexpr int kRenderFrames = 200;
constexpr double kReleasedAt = 10;

// The cube let go fully in at 10 s, for the default 4.8 s.
DemoState transferring() {
    DemoState state;
    const QSizeF stage(kPhonePoints);
    state.updateGrab(QPointF(stage.width() / 2, stage.height() / 2), stage, kReleasedAt - 0.5);
    state.updateGrab(QPointF(0, 0.64 * stage.height()), stage, kReleasedAt - 0.1);
    state.releaseGrab(kReleasedAt);
    return state;
}

// Frame i of the dissolve, from 1 s after release on, at 120 frames a second.
DemoScene frameAt(const DemoState& state, ArtworkFragments& fragments, const DemoChips& chips, int i) {
    const QSizeF stage(kPhonePoints);
    const PixelTransferArtwork artwork = stageFrame(state, stage, kReleasedAt + 1 + i * kFrameInterval, false, kPhoneScale);
    fragments.follow(artwork, stage, chips);
    return artwork.scene(stage, fragments.playback());
}

void measureMaths(const DemoState& state, const DemoChips& chips, int rounds) {
    // The floor: copying as many bytes as the busiest frame's particles and cards make.
    ArtworkFragments probe;
    std::size_t bytes = 0;
    for (int i = 0; i < kMathsFrames; ++i) {
        const DemoScene scene = frameAt(state, probe, chips, i);
        bytes = std::max(bytes, scene.particles.size() * sizeof(tavrin::surface::ParticleGlyph) +
                                    scene.cards.size() * sizeof(DemoCard) + 2 * sizeof(tavrin::surface::EffectFrame));
    }
    std::vector<unsigned char> source(bytes, 1);
    std::vector<unsigned char> target(bytes);
    float sink = 0;
    std::vector<double> fractions;
    std::vector<double> ratios;
    std::size_t particles = 0;
    for (int round = 0; round < rounds * 3; ++round) {
        ArtworkFragments fragments;
        const auto frameStart = Clock::now();
        for (int i = 0; i < kMathsFrames; ++i) {
            const DemoScene scene = frameAt(state, fragments, chips, i);
            particles = std::max(particles, scene.particles.size());
            sink += scene.particles.empty() ? 0.0F : scene.particles.back().optics.y;
        }
        const double frameSeconds = std::chrono::duration<double>(Clock::now() - frameStart).count() / kMathsFrames;

        const auto copyStart = Clock::now();
        for (int i = 0; i < kMathsFrames; ++i) {
            source[static_cast<std::size_t>(i) % bytes] = static_cast<unsigned char>(i);
            std::memcpy(target.data(), source.data(), bytes);
            sink += target[static_cast<std::size_t>(i * 7) % bytes];
        }
        const double copySeconds = std::chrono::duration<double>(Clock::now() - copyStart).count() / kMathsFrames;
        fractions.push_back(frameSeconds / kFrameInterval);
        ratios.push_back(frameSeconds / copySeconds);
    }
    std::printf("frame maths: up to %zu particles, %zu bytes; %.4f of a 1/120 s frame (median of %d rounds; "
                "goal <= 0.05)\n",
                particles, bytes, median(fractions), rounds * 3);
    std::printf("frame maths / memcpy of the same size: %.1f (checksum %g)\n", median(ratios), double(sink));
}

} // namespace

int main(int argc, char** argv) {
    tavrin::bench::preparePhoneWindowBench();
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    const QString artwork = QStringLiteral(TAVRIN_CUBE_ARTWORK);
    const DemoChips chips = DemoChips::fromArtwork(QImage(artwork));
    const DemoState state = transferring();
    std::printf("demo_frames: %zu outgoing and %zu incoming chips\n", chips.outgoing.size(), chips.incoming.size());
    measureMaths(state, chips, rounds);

    if (!tavrin::bench::hasWindowDisplay("demo_frames")) {
        return 2;
    }
    DemoSceneFeed feed;
    const auto bench = tavrin::bench::EffectBesideQuad::make(QStringLiteral("tavrin.demo"), QStringLiteral("TavrinDemoView"));
    if (!bench) {
        return 1;
    }
    auto* demo = qobject_cast<TavrinDemoView*>(&bench->effect());
    demo->setArtwork(artwork);
    demo->setFeed(&feed);
    bench->show();

    std::unique_ptr<ArtworkFragments> fragments;
    const auto frame = bench->compare("demo", rounds, kRenderFrames, [&](int i) {
        if (i == 0) {
            fragments = std::make_unique<ArtworkFragments>();
        }
        feed.show(frameAt(state, *fragments, chips, i));
    });
    std::printf("rendered frame: demo %.2f ms/frame, textured quad %.2f ms/frame, median ratio %.2f (goal <= 3)\n",
                frame.effectMs, frame.quadMs, frame.ratio);
    return 0;
}
