#pragma once

#include "demo/Debris.h"
#include "demo/FragmentPlayback.h"
#include "surface/EffectFrame.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

namespace tavrin::demo {

// A card where it stands on the stage, tilted by `tilt` radians about its centre.
struct CardPose {
    QRectF rect;
    double tilt = 0;

    // Moved toward the stage's centre by `progress` (0: unchanged); a curved path leaves horizontally
    // and drops in vertically. The tilt fades as it lands.
    CardPose landing(QSizeF stage, double progress, bool curved) const;
};

// What paces the openings' streaks during a transfer.
struct StreakProgress {
    double releasedAt = 0;
    double fraction = 0;
    float releaseIntensity = 1;

    bool operator==(const StreakProgress&) const = default;
};

// One card the renderer draws.
struct DemoCard {
    QRectF rect;
    double tilt = 0;
    double progress = 0;        // the transfer's progress; dissolves and assembles the card
    bool assembling = false;    // the arriving copy
    double visibleFraction = 1; // share of the card to show, from its left edge

    bool operator==(const DemoCard&) const = default;
};

// Everything one drawn frame needs.
struct DemoScene {
    QSizeF size;
    double displayScale = 1;
    surface::EffectFrame left = surface::idleEffectFrame();
    surface::EffectFrame right = surface::idleEffectFrame();
    bool refractsGrid = true;
    std::optional<StreakProgress> streakProgress;
    float artworkRange[2] = {0, 0}; // the cube's horizontal extent inside its artwork
    std::vector<DemoCard> cards;
    std::vector<surface::ParticleGlyph> particles;
};

// The chip sets of the two cards, made once from the artwork's colours.
struct DemoChips {
    std::vector<DebrisChip> outgoing;
    std::vector<DebrisChip> incoming;

    static DemoChips fromArtwork(const QImage& artwork);
};

// One frame of the demo's artwork: where the cards stand (held, recoiling and floating at the sending
// side, flying in from the right and landing in the middle) and the particles of the frame. Every
// member is an input of the frame; the functions are pure.
struct PixelTransferArtwork {
    double displayScale = 1;
    std::optional<double> releasedAt;     // nil while not transferring
    double elapsed = 0;                   // seconds since release
    std::optional<StreakProgress> streakProgress;
    double transferProgress = 0;          // 0...1
    std::optional<double> completedAt;    // seconds after release at which the arrival completed
    bool reduceMotion = false;
    surface::EffectFrame left = surface::idleEffectFrame();
    surface::EffectFrame right = surface::idleEffectFrame();
    double previewGain = 1.14;
    std::optional<QPointF> heldCenter;    // the held or returning cube
    QPointF releaseSource;                // the cube's centre at release
    QPointF releaseDestination;           // where the arriving copy enters
    double visibleFraction = 0.5;         // share of the cube beyond the left edge at release

    // The sending card `t` seconds after release, for a stage and card size.
    CardPose sourcePose(QSizeF stage, QSizeF card, double t) const;
    // The sending card's spring back to its rest place: overshoots to 1.045 and settles at 1 by 0.24 s
    // (an ease without overshoot in 0.16 s under reduced motion).
    double recoil(double t) const;

    // The frame's scene: the cards in drawing order and the particles, fragments before symbols.
    DemoScene scene(QSizeF stage, const FragmentPlayback& fragments) const;

    // The fragments of one lane, on `card` when receiving and on the sending card where each fragment
    // left it otherwise.
    std::vector<surface::ParticleGlyph> fragmentGlyphs(const FragmentPlayback& fragments, const CardPose& card,
                                                       QSizeF screen, bool receiving) const;
    // The glyph stream of one lane: twelve a second, each on its own seeded draws, at most 16 at once.
    std::vector<surface::ParticleGlyph> transferSymbols(const QRectF& card, QSizeF screen, double laneY,
                                                        bool receiving) const;
};

// The progress the fragments follow; they are driven on every change of it.
struct ProgressSample {
    std::optional<double> releasedAt;
    double fraction = 0;

    bool operator==(const ProgressSample&) const = default;
};

// Keeps the fragments of the artwork across frames: a new release starts them afresh, a view that
// first sees a transfer mid-way starts from where it is (releasing nothing at once), and every change
// of progress moves them on.
class ArtworkFragments {
public:
    void follow(const PixelTransferArtwork& artwork, QSizeF stage, const DemoChips& chips);
    const FragmentPlayback& playback() const { return playback_; }

private:
    std::optional<ProgressSample> sample_;
    FragmentPlayback playback_;
};

// The glyphs of the symbol stream, in atlas order: index 0 is "0".
const std::vector<QString>& transferSymbolCharacters();

} // namespace tavrin::demo
