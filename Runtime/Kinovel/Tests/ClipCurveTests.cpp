/*
 * Checks how a clip's streamed, dense and constant curves are evaluated, and that damaged clip
 * data is refused. Outputs are numbered with the streamed curves first, then the dense ones, then
 * the constants. One clip memory is carried through all the steps because it caches the read
 * position in the stream, so the order of the times matters. The damage cases start from the same
 * small clip and break one value each.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Kinovel/ClipEvaluation.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"

using namespace kinovel;

namespace
{
uint32_t Word(float value)
{
    uint32_t word;
    // Copies the bits unchanged, since the stream keeps floats and integers in one array of words.
    std::memcpy(&word, &value, 4);
    return word;
}

// Streamed curve 0 (frames at 0 and 1), two dense curves (frames 0 and 1 at 1 per second), one constant.
Clip* BuildMixedClip(fixtures::Builder& b)
{
    auto* clip = b.New<Clip>();
    // A frame is a time, a key count and, for each key, a curve index and four coefficients from
    // cubic down to constant. The first frame gives 10 + t and the second 11 + (t - 1)^2, which is
    // 11.25 at 1.5.
    b.Array(clip->m_StreamedClip.data, {Word(0), 1, 0, Word(0), Word(0), Word(1), Word(10), //
                                        Word(1), 1, 0, Word(0), Word(1), Word(0), Word(11)});
    clip->m_StreamedClip.curveCount = 1;
    clip->m_DenseClip.m_FrameCount = 2;
    clip->m_DenseClip.m_CurveCount = 2;
    clip->m_DenseClip.m_SampleRate = 1;
    // Stored frame by frame: 0 and 100 for the first frame, 1 and 200 for the second.
    b.Array(clip->m_DenseClip.m_SampleArray, {0.0f, 100.0f, 1.0f, 200.0f});
    b.Array(clip->m_ConstantClip.data, {7.0f});
    return clip;
}
} // namespace

TEST(KinovelClipCurves, StreamedDenseAndConstantPartsForwardAndBackward)
{
    kinovel::memory::ChainedAllocator allocator(4096);
    fixtures::Builder b{allocator};
    Clip* clip = BuildMixedClip(b);
    std::string error;
    ASSERT_TRUE(ValidateClip(*clip, error)) << error;
    ASSERT_EQ(GetClipCurveCount(*clip), 4u);
    ClipMemory* memory = CreateClipMemory(*clip, 4, allocator);
    ClipOutput* output = CreateClipOutput(4, allocator);

    struct Step
    {
        float time, streamed, dense0, dense1;
    };
    // The last step goes back in time, so the stream has to be read again from an earlier frame.
    // At 1.5 the dense curves hold their last frame while the streamed curve follows its
    // polynomial onward.
    const Step steps[] = {{0.5f, 10.5f, 0.5f, 150}, {1.0f, 11, 1, 200}, {1.5f, 11.25f, 1, 200}, {0.25f, 10.25f, 0.25f, 125}};
    for (const Step& step : steps)
    {
        EvaluateClip(*clip, step.time, *memory, *output);
        EXPECT_FLOAT_EQ(output->m_Values[0], step.streamed) << step.time;
        EXPECT_FLOAT_EQ(output->m_Values[1], step.dense0) << step.time;
        EXPECT_FLOAT_EQ(output->m_Values[2], step.dense1) << step.time;
        EXPECT_FLOAT_EQ(output->m_Values[3], 7) << step.time;
        EXPECT_FLOAT_EQ(EvaluateClipCurve(*clip, step.time, *memory, 0), step.streamed);
        EXPECT_FLOAT_EQ(EvaluateClipCurve(*clip, step.time, *memory, 3), 7);
    }
    // The same time twice leaves the read offset where it was.
    const uint32_t offset = memory->m_StreamedClipCache.m_ReadOffset;
    EvaluateClip(*clip, 0.25f, *memory, *output);
    EXPECT_EQ(memory->m_StreamedClipCache.m_ReadOffset, offset);

    // Dense: halfway at 1/60 with 30 frames a second, extrapolated just before the first frame.
    ClipMuscleConstant* dense = fixtures::BuildDenseClip(allocator, 1, 3);
    EXPECT_NEAR(DenseClipEvaluateCurve(dense->m_Clip->m_DenseClip, 0, 1.0f / 60), 0.05f, 1e-5f);
    EXPECT_NEAR(DenseClipEvaluateCurve(dense->m_Clip->m_DenseClip, 0, 99), 0.2f, 1e-5f);
    EXPECT_NEAR(DenseClipEvaluateCurve(dense->m_Clip->m_DenseClip, 0, -1.0f / 60), -0.05f, 1e-5f);
    // Far before the start the line is no longer extended and the first sample is held.
    EXPECT_NEAR(DenseClipEvaluateCurve(dense->m_Clip->m_DenseClip, 0, -5), 0, 1e-5f);
    // A time that is not a number (a damaged speed or rate) holds the first frame.
    EXPECT_EQ(DenseClipEvaluateCurve(dense->m_Clip->m_DenseClip, 0, std::numeric_limits<float>::quiet_NaN()), 0);
    DestroyClipOutput(output, allocator);
    DestroyClipMemory(memory, allocator);
}

TEST(KinovelClipCurves, DamagedStreamsAndIndicesAreRefused)
{
    kinovel::memory::ChainedAllocator allocator(4096);
    fixtures::Builder b{allocator};
    struct Case
    {
        const char* name;
        void (*damage)(Clip&, ClipMuscleConstant&);
    };
    // A key takes 20 bytes, so 0x40000000 keys come to 5 * 2^32 bytes, which is 0 in 32-bit
    // arithmetic; the check must not rely on such a product. Three dense frames of two curves need
    // 6 samples where 4 are stored.
    const Case cases[] = {
        {"frame cut short", [](Clip& c, ClipMuscleConstant&) { c.m_StreamedClip.data.count = 5; }},
        {"key count past the data", [](Clip& c, ClipMuscleConstant&) { c.m_StreamedClip.data[1] = 0x40000000; }},
        {"key of a missing curve", [](Clip& c, ClipMuscleConstant&) { c.m_StreamedClip.data[2] = 3; }},
        {"dense samples short", [](Clip& c, ClipMuscleConstant&) { c.m_DenseClip.m_FrameCount = 3; }},
        {"muscle channel past the curves", [](Clip&, ClipMuscleConstant& m) { m.m_IndexArray[5] = 4; }},
    };
    for (const Case& c : cases)
    {
        auto* muscle = b.New<ClipMuscleConstant>();
        Clip* clip = BuildMixedClip(b);
        muscle->m_Clip.Set(clip);
        std::string error;
        // Passing before the damage shows that the later refusal comes from the damage alone.
        EXPECT_TRUE(ValidateClipMuscleConstant(*muscle, error)) << error;
        c.damage(*clip, *muscle);
        EXPECT_FALSE(ValidateClipMuscleConstant(*muscle, error)) << c.name;
    }
}
