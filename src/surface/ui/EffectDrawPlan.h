#pragma once

#include "surface/EffectFrame.h"

#include <QRect>
#include <array>
#include <cstddef>
#include <vector>

namespace tavrin::surface {

// What one light view draws; fixed when its renderer is made.
enum class EffectPass {
    Combined, // the side edge: light and particles
    Bottom,   // the bottom burn edge: light, particles and the burn prompt
    Embers,   // the sparks of a burned file only
    Recovery, // the recovery plume only
};

// The programs a pass has; a pass lacking one never draws with it.
struct PassPrograms {
    bool edge = false;
    bool particles = false;
    bool prompt = false;
};
PassPrograms programsFor(EffectPass pass);

// One draw of a frame, in the order drawn. The scissor is in pixel rows from the top of the target
// (the graphics layer turns it into its own origin). Uniform bytes are the records as they are.
struct EffectDraw {
    enum class Program { Edge, Particles, Prompt };

    Program program = Program::Edge;
    QRect scissor;
    int vertexCount = 0;
    int instanceCount = 1;
    // Edge: the 144-byte frame. Particles: the glyph batch (32 bytes each). Prompt: the 48-byte frame.
    std::vector<std::byte> bytes;
    // Particles only: the two layout vectors and the headroom.
    std::array<float, 4> particleLayout{};
    std::array<float, 4> particleShading{};
    float headroom = 0;
};

// Glyph batches never exceed this, so that one upload stays at 4096 bytes.
inline constexpr int kMaxGlyphsPerDraw = 128;

// The draws of one frame of a pass into a target of width × height pixels; `prompt` is drawn only by a
// pass with a prompt program.
std::vector<EffectDraw> planEffectDraws(EffectPass pass, const EffectFrame& frame, const BurnPromptFrame* prompt,
                                        int width, int height);

// The draws of glyphs in batches of at most 128, in list order, inside `scissor`.
std::vector<EffectDraw> particleDraws(const std::vector<ParticleGlyph>& glyphs, const EffectFrame& frame, QRect scissor);

// Header rows: the fraction of the height rounded to whole rows, halves away from zero.
int headerRows(float headerLightFraction, int height);

} // namespace tavrin::surface
