/*
 * Turns one frame of a light pass into an ordered list of draws, without touching the graphics
 * API. planEffectDraws looks up which programs the pass has, works out the pixel rows each draw
 * may cover, and copies the uniform records into bytes. Glyph lists go through particleDraws,
 * which splits them into batches. List order is drawing order: light, then particles, then prompt.
 */
#include "surface/ui/EffectDrawPlan.h"

#include "surface/ParticleField.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavrin::surface {

namespace {

// The records are copied byte for byte, so they must be trivially copyable and already laid out as
// the shader expects.
template <typename Record>
std::vector<std::byte> bytesOf(const Record* records, std::size_t count) {
    std::vector<std::byte> bytes(sizeof(Record) * count);
    std::memcpy(bytes.data(), records, bytes.size());
    return bytes;
}

// One draw of a single record.
template <typename Record>
EffectDraw recordDraw(EffectDraw::Program program, QRect scissor, int vertexCount, const Record& record) {
    EffectDraw draw;
    draw.program = program;
    draw.scissor = scissor;
    draw.vertexCount = vertexCount;
    draw.bytes = bytesOf(&record, 1);
    return draw;
}

void append(std::vector<EffectDraw>& draws, std::vector<EffectDraw> more) {
    std::move(more.begin(), more.end(), std::back_inserter(draws));
}

} // namespace

// An empty list gives no draws. With 300 glyphs the batches hold 128, 128 and 44, each repeating
// the same layout, shading and scissor.
std::vector<EffectDraw> particleDraws(const std::vector<ParticleGlyph>& glyphs, const EffectFrame& frame, QRect scissor) {
    std::vector<EffectDraw> draws;
    // The clock runs only while motion.z is positive; otherwise the shading gets a constant time.
    const float clock = frame.motion.z > 0 ? frame.motion.x : 1.7f;
    for (std::size_t first = 0; first < glyphs.size(); first += kMaxGlyphsPerDraw) {
        const std::size_t count = std::min<std::size_t>(kMaxGlyphsPerDraw, glyphs.size() - first);
        EffectDraw draw;
        draw.program = EffectDraw::Program::Particles;
        draw.scissor = scissor;
        draw.vertexCount = 6;
        draw.instanceCount = static_cast<int>(count);
        draw.bytes = bytesOf(glyphs.data() + first, count);
        draw.particleLayout = {frame.geometry.x, frame.geometry.y, frame.motion.w > 0.5f ? 1.0f : 0.0f, 0};
        draw.particleShading = {frame.confirmation.tint, frame.bottom, clock, 0};
        draw.headroom = frame.lightHeadroom;
        draws.push_back(std::move(draw));
    }
    return draws;
}

// The flags are in the order edge, particles, prompt. The switch has no default, and a value
// outside the enum gets no programs.
PassPrograms programsFor(EffectPass pass) {
    switch (pass) {
    case EffectPass::Combined:
        return {true, true, false};
    case EffectPass::Bottom:
        return {true, true, true};
    case EffectPass::Embers:
        return {false, true, false};
    case EffectPass::Recovery:
        return {true, false, false};
    }
    return {};
}

// For example, 0.25 of 10 rows is 2.5, which gives 3.
int headerRows(float headerLightFraction, int height) {
    // std::lround rounds halves away from zero; a fraction that is not a number gives no header.
    const double rows = static_cast<double>(headerLightFraction) * height;
    return std::isfinite(rows) ? static_cast<int>(std::lround(rows)) : 0;
}

std::vector<EffectDraw> planEffectDraws(EffectPass pass, const EffectFrame& frame, const BurnPromptFrame* prompt,
                                        int width, int height) {
    std::vector<EffectDraw> draws;
    // An empty target has nothing to draw, and the divisions by height below need it positive.
    if (width <= 0 || height <= 0) {
        return draws;
    }
    const PassPrograms programs = programsFor(pass);
    const QRect whole(0, 0, width, height);
    const int rows = headerRows(frame.headerLightFraction, height);
    // The edge shader gets the fraction that matches whole rows, so its header boundary agrees
    // with the scissors: 0.25 of 10 rows becomes 0.3.
    EffectFrame snapped = frame;
    snapped.headerLightFraction = static_cast<float>(rows) / static_cast<float>(height);

    const bool above = frame.lightAboveHeader > 0.5f;
    QRect scissor = whole;
    // Light above the header is confined to the header rows; without a header it keeps the whole
    // target.
    if (above && rows > 0) {
        scissor = QRect(0, 0, width, rows);
    }
    // Particles below a header that fills the whole height would have no rows left.
    const bool particlesShow = above || rows < height;

    if (pass == EffectPass::Embers && frame.geometry.x > 0) {
        // With geometry.x 120 and burnBurst.y 30 the burnt share is 0.75, so a target 200 rows
        // high shows sparks in its top 150. The clamp keeps the scissor inside the target.
        const float burnt = std::clamp(1 - frame.burnBurst.y / frame.geometry.x, 0.0f, 1.0f);
        const int emberRows = static_cast<int>(std::floor(burnt * static_cast<float>(height)));
        if (emberRows > 0) {
            scissor = QRect(0, 0, width, emberRows);
            const auto sparks = ParticleField::fileSparks(frame, frame.geometry.x / static_cast<float>(height));
            if (programs.particles && !sparks.empty() && particlesShow) {
                append(draws, particleDraws(sparks, frame, scissor));
            }
        }
    }
    if (programs.edge) {
        draws.push_back(recordDraw(EffectDraw::Program::Edge, scissor, 3, snapped));
    }
    if (pass == EffectPass::Combined || pass == EffectPass::Bottom) {
        const auto glyphs = ParticleField::glyphs(frame);
        if (programs.particles && !glyphs.empty() && particlesShow) {
            if (!above && rows >= 1) {
                // The edge draw above kept the whole target; only the particles are cut off at the
                // header. 20 header rows of 100 leave rows 20 to 99.
                scissor = QRect(0, rows, width, height - rows);
            }
            append(draws, particleDraws(glyphs, frame, scissor));
        }
    }
    if (prompt && programs.prompt) {
        // The prompt is const, so a copy carries this frame's headroom. It is drawn last, over the
        // light, and ignores the header scissor.
        BurnPromptFrame lit = *prompt;
        lit.geometry.w = frame.lightHeadroom;
        draws.push_back(recordDraw(EffectDraw::Program::Prompt, whole, 6, lit));
    }
    return draws;
}

} // namespace tavrin::surface
