/*
 * Checks the list of draws planned for each effect pass, without a graphics device: which programs
 * run and in what order, the scissor that limits each draw, and the raw bytes handed to the
 * shaders. planEffectDraws turns a frame, an optional prompt and a target size into that list,
 * while particleDraws does the batching for glyphs. Uniform data is read back by copying the bytes
 * into the frame types, so these tests also depend on the memory layout of those structs.
 */
#include "surface/ParticleField.h"
#include "surface/SampleFrames.h"
#include "surface/ui/EffectDrawPlan.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tavrin::surface {
namespace {

using Program = EffectDraw::Program;

using test::streamingFrame;

EffectFrame burningFrame() {
    EffectFrame frame;
    frame.geometry = {852, 393, 196.5F, 0};
    frame.bottom = 1;
    frame.burnBurst = {200, 213, 0.4F, 2};
    return frame;
}

std::vector<Program> programsOf(const std::vector<EffectDraw>& draws) {
    std::vector<Program> programs;
    for (const auto& draw : draws) {
        programs.push_back(draw.program);
    }
    return programs;
}

// Copies the bytes out instead of casting the pointer, since a byte buffer promises neither the
// alignment nor the object type of EffectFrame.
EffectFrame edgeFrameOf(const EffectDraw& draw) {
    EffectFrame frame;
    EXPECT_EQ(draw.bytes.size(), sizeof frame);
    std::memcpy(&frame, draw.bytes.data(), sizeof frame);
    return frame;
}

// The Embers pass appears twice because its result depends on the frame: a streaming frame gives
// no draws, a burning one gives particles. The prompt is passed in every case, yet only the Bottom
// pass may use it.
TEST(EffectDrawPlan, EachPassDrawsWithItsOwnProgramsInOrder) {
    BurnPromptFrame prompt;
    const struct {
        EffectPass pass;
        EffectFrame frame;
        std::vector<Program> expected;
    } cases[] = {
        {EffectPass::Combined, streamingFrame(), {Program::Edge, Program::Particles}},
        {EffectPass::Bottom, streamingFrame(), {Program::Edge, Program::Particles, Program::Prompt}},
        {EffectPass::Recovery, streamingFrame(), {Program::Edge}},
        {EffectPass::Embers, streamingFrame(), {}},
        {EffectPass::Embers, burningFrame(), {Program::Particles}},
    };
    for (const auto& c : cases) {
        const auto draws = planEffectDraws(c.pass, c.frame, &prompt, 393, 852);
        EXPECT_EQ(programsOf(draws), c.expected) << static_cast<int>(c.pass);
        for (const auto& draw : draws) {
            EXPECT_EQ(draw.vertexCount, draw.program == Program::Edge ? 3 : 6);
        }
    }
}

TEST(EffectDrawPlan, EmbersDrawOnlyTheRowsTheBurstHasBurnt) {
    EffectFrame frame = burningFrame();
    const auto draws = planEffectDraws(EffectPass::Embers, frame, nullptr, 393, 852);
    ASSERT_FALSE(draws.empty());
    // 1 - 213 / 852 = 0.75 of 852 rows.
    EXPECT_EQ(draws[0].scissor, QRect(0, 0, 393, 639));
    EXPECT_EQ(draws[0].instanceCount, static_cast<int>(ParticleField::fileSparks(frame, 852.0F / 852).size()));

    // 1 - 852 / 852 leaves 0 rows, and an empty area must produce no draw at all rather than a
    // draw with an empty scissor.
    frame.burnBurst.y = 852; // nothing burnt yet
    EXPECT_TRUE(planEffectDraws(EffectPass::Embers, frame, nullptr, 393, 852).empty());
    frame = burningFrame();
    frame.geometry.x = 0;
    EXPECT_TRUE(planEffectDraws(EffectPass::Embers, frame, nullptr, 393, 852).empty());
}

TEST(EffectDrawPlan, HeaderRowsRoundHalvesAwayFromZeroAndTheEdgeSeesWholeRows) {
    // The products are 50.5, 2.5 and 2.4. The middle one tells the rounding rule apart: rounding
    // halves to even would give 2, not 3. A NaN fraction counts as no header.
    EXPECT_EQ(headerRows(0.5F, 101), 51);
    EXPECT_EQ(headerRows(0.25F, 10), 3);
    EXPECT_EQ(headerRows(0.24F, 10), 2);
    EXPECT_EQ(headerRows(std::numeric_limits<float>::quiet_NaN(), 10), 0);

    EffectFrame frame = streamingFrame();
    frame.headerLightFraction = 0.5F;
    const auto draws = planEffectDraws(EffectPass::Recovery, frame, nullptr, 40, 101);
    ASSERT_EQ(draws.size(), 1U);
    // Half of 101 rows is 50.5, which snaps to 51, so the shader receives 51 / 101 (about 0.505)
    // instead of 0.5 and its header border falls on a whole row.
    EXPECT_EQ(edgeFrameOf(draws[0]).headerLightFraction, 51.0F / 101.0F);
    // Apart from the snapped fraction the frame goes to the shader as it is.
    EffectFrame expected = frame;
    expected.headerLightFraction = 51.0F / 101.0F;
    EXPECT_EQ(edgeFrameOf(draws[0]), expected);
}

TEST(EffectDrawPlan, TheHeaderClipsParticlesBelowItOrEverythingInsideIt) {
    const int width = 393;
    const int height = 852;
    const QRect whole(0, 0, width, height);
    // With a fraction of 0.1 the header takes 85 of 852 rows, as 85.2 rounds down. When above is 0
    // the edge light keeps the whole target and particles get the 767 rows under the header; when
    // it is 1 both are confined to the header's 85 rows. An empty particles entry means that the
    // draw is left out.
    const struct {
        float fraction;
        float above;
        QRect edge;
        std::optional<QRect> particles;
    } cases[] = {
        {0, 0, whole, whole},
        {0.1F, 0, whole, QRect(0, 85, width, height - 85)},
        {1, 0, whole, std::nullopt},               // a header over everything leaves no room for particles
        {0.1F, 1, QRect(0, 0, width, 85), QRect(0, 0, width, 85)},
        {1, 1, whole, whole},
    };
    for (const auto& c : cases) {
        EffectFrame frame = streamingFrame();
        frame.headerLightFraction = c.fraction;
        frame.lightAboveHeader = c.above;
        const auto draws = planEffectDraws(EffectPass::Combined, frame, nullptr, width, height);
        ASSERT_FALSE(draws.empty());
        EXPECT_EQ(draws[0].scissor, c.edge) << c.fraction << " " << c.above;
        EXPECT_EQ(draws.size(), c.particles ? 2U : 1U) << c.fraction << " " << c.above;
        // The size check above does not stop the test on failure, so this guard keeps draws[1]
        // from being read when it does not exist.
        if (c.particles && draws.size() == 2) {
            EXPECT_EQ(draws[1].scissor, *c.particles) << c.fraction << " " << c.above;
        }
    }
}

TEST(EffectDrawPlan, GlyphsGoInBatchesOf128WithTheirLayout) {
    std::vector<ParticleGlyph> glyphs(195);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        // Numbers each glyph so that the start of the second batch can be recognised.
        glyphs[i].geometry.x = static_cast<float>(i);
    }
    EffectFrame frame = streamingFrame();
    frame.lightHeadroom = 2.5F;
    const auto draws = particleDraws(glyphs, frame, QRect(0, 0, 10, 10));
    ASSERT_EQ(draws.size(), 2U);
    EXPECT_EQ(draws[0].instanceCount, 128);
    // 128 glyphs in 4096 bytes make 32 bytes each, the size a ParticleGlyph must keep.
    EXPECT_EQ(draws[0].bytes.size(), 4096U);
    EXPECT_EQ(draws[1].instanceCount, 67);
    // 195 glyphs split into 128 and 67, so the second batch has to begin with glyph 128, without a
    // gap or a repeat.
    ParticleGlyph first;
    std::memcpy(&first, draws[1].bytes.data(), sizeof first);
    EXPECT_EQ(first, glyphs[128]);
    EXPECT_EQ(draws[1].particleLayout, (std::array<float, 4>{393, 852, 1, 0}));
    EXPECT_EQ(draws[1].particleShading, (std::array<float, 4>{0.2F, 0, 2.75F, 0}));
    EXPECT_EQ(draws[1].headroom, 2.5F);

    frame.motion.z = 0; // no stream: the streak clock rests
    EXPECT_EQ(particleDraws(glyphs, frame, {})[0].particleShading[2], 1.7F);
}

TEST(EffectDrawPlan, ThePromptCoversTheWholeTargetWithTheFramesHeadroom) {
    EffectFrame frame = streamingFrame();
    // This header would confine edge light and particles to the top fifth of the target; the
    // prompt near the bottom must escape that clip.
    frame.headerLightFraction = 0.2F;
    frame.lightAboveHeader = 1;
    frame.lightHeadroom = 1.5F;
    BurnPromptFrame prompt;
    prompt.pose = {100, 700, 0, 1};
    prompt.geometry = {200, 44, 5, 9};
    const auto draws = planEffectDraws(EffectPass::Bottom, frame, &prompt, 393, 852);
    ASSERT_EQ(draws.back().program, Program::Prompt);
    EXPECT_EQ(draws.back().scissor, QRect(0, 0, 393, 852));
    BurnPromptFrame sent;
    ASSERT_EQ(draws.back().bytes.size(), sizeof sent);
    std::memcpy(&sent, draws.back().bytes.data(), sizeof sent);
    // The prompt came in with 9 in geometry.w; the plan overwrites it with the frame's headroom
    // and leaves the pose alone.
    EXPECT_EQ(sent.geometry.w, 1.5F);
    EXPECT_EQ(sent.pose, prompt.pose);
}

TEST(EffectDrawPlan, AnEmptyTargetDrawsNothing) {
    EXPECT_TRUE(planEffectDraws(EffectPass::Combined, streamingFrame(), nullptr, 0, 852).empty());
    EXPECT_TRUE(planEffectDraws(EffectPass::Combined, streamingFrame(), nullptr, 393, 0).empty());
}

} // namespace
} // namespace tavrin::surface
