/*
 * Checks the weights that blend trees give their children for one- and two-dimensional inputs,
 * then a whole tree from its parameter to its list of leaves. Small helpers size a weight vector
 * by the number of children and return it for comparison with hand-worked values. The freeform
 * cases fill the pair tables directly and share one workspace. The last case sets a parameter,
 * evaluates the tree and reads weights, direction and duration from an output that is reused
 * between evaluations.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Kinovel/BlendTree.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"

using namespace kinovel;

namespace
{
std::vector<float> Weights1D(std::vector<float> thresholds, float x)
{
    std::vector<float> w(thresholds.size());
    GetWeightsSimple1D(thresholds.data(), uint32_t(thresholds.size()), w.data(), x);
    return w;
}

std::vector<float> WeightsDirectional(const std::vector<Vector2f>& p, float x, float y)
{
    std::vector<float> w(p.size());
    GetWeightsSimpleDirectional(p.data(), uint32_t(p.size()), w.data(), x, y);
    return w;
}

void ExpectWeights(const std::vector<float>& got, const std::vector<float>& want)
{
    // Leaves the helper before the loop could read past the shorter vector; the calling test
    // itself goes on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5f) << "child " << i;
}
} // namespace

TEST(KinovelBlendTrees, OneDimensionalAndSimpleDirectionalWeights)
{
    ExpectWeights(Weights1D({0, 1, 2}, 1.5f), {0, 0.5f, 0.5f});
    ExpectWeights(Weights1D({0, 1, 2}, -3), {1, 0, 0});
    ExpectWeights(Weights1D({0, 1, 1, 2}, 1), {0, 0, 1, 0}); // equal thresholds still sum to 1

    const std::vector<Vector2f> withCentre = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {0, 0}};
    ExpectWeights(WeightsDirectional(withCentre, 0.5f, 0.5f), {0.5f, 0.5f, 0, 0, 0});
    // The two directions take 0.2 each and the centre child gets the rest: 1 - 0.4 = 0.6.
    ExpectWeights(WeightsDirectional(withCentre, 0.2f, 0.2f), {0.2f, 0.2f, 0, 0, 0.6f});
    const std::vector<Vector2f> ring = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    // No child sits at the centre, so the remaining 0.6 is split four ways. Each child gets 0.15,
    // and the two that the input points at reach 0.2 + 0.15 = 0.35.
    ExpectWeights(WeightsDirectional(ring, 0.2f, 0.2f), {0.35f, 0.35f, 0.15f, 0.15f});
    ExpectWeights(WeightsDirectional(ring, 0, 0), {0.25f, 0.25f, 0.25f, 0.25f});
    // With two children at the origin the expected weights are all 0, so a caller cannot count on
    // a sum of 1 here.
    ExpectWeights(WeightsDirectional({{0, 0}, {1, 0}, {0, 0}}, 0.5f, 0), {0, 0, 0});
}

TEST(KinovelBlendTrees, FreeformWeightsFallBackToEvenWhenAllVanish)
{
    kinovel::memory::ChainedAllocator allocator(4096);
    fixtures::Builder b{allocator};
    Blend2dDataConstant data;
    b.Array(data.m_ChildPositionArray, {Vector2f{1, 0}, Vector2f{-1, 0}});
    b.Array(data.m_ChildMagnitudeArray, {1.0f, 1.0f});
    // Pairs that exclude every input: each band's weight is negative everywhere.
    b.Array(data.m_ChildPairVectorArray, {Vector2f{0, 0}, Vector2f{0, -1}, Vector2f{0, -1}, Vector2f{0, 0}});
    b.Array(data.m_ChildPairAvgMagInvArray, {0.0f, -100.0f, -100.0f, 0.0f});
    memory::AllocateArray(data.m_ChildNeighborListArray, 2, allocator);
    b.Array(data.m_ChildNeighborListArray[0].m_NeighborArray, {1u});
    b.Array(data.m_ChildNeighborListArray[1].m_NeighborArray, {0u});
    BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(2, allocator);
    float w[2];
    GetWeightsFreeformCartesian(data, *workspace, w, 0.3f, 0.4f);
    // When every weight vanishes there is no sum to normalize by, so two children get 1 / 2 each.
    EXPECT_FLOAT_EQ(w[0], 0.5f);
    EXPECT_FLOAT_EQ(w[1], 0.5f);

    // Cartesian bands between (0, 0) and (1, 0): halfway gives half each.
    Blend2dDataConstant line;
    b.Array(line.m_ChildPositionArray, {Vector2f{0, 0}, Vector2f{1, 0}});
    b.Array(line.m_ChildMagnitudeArray, {0.0f, 1.0f});
    // A two by two table of child pairs. The diagonal stays zero because a child is not weighed
    // against itself.
    b.Array(line.m_ChildPairVectorArray, {Vector2f{0, 0}, Vector2f{-1, 0}, Vector2f{1, 0}, Vector2f{0, 0}});
    b.Array(line.m_ChildPairAvgMagInvArray, {0.0f, 1.0f, 1.0f, 0.0f});
    memory::AllocateArray(line.m_ChildNeighborListArray, 2, allocator);
    b.Array(line.m_ChildNeighborListArray[0].m_NeighborArray, {1u});
    b.Array(line.m_ChildNeighborListArray[1].m_NeighborArray, {0u});
    // A quarter of the way along the unit distance leaves the first child 1 - 0.25 = 0.75 and
    // gives the second 0.25.
    GetWeightsFreeformCartesian(line, *workspace, w, 0.25f, 0);
    EXPECT_NEAR(w[0], 0.75f, 1e-5f);
    EXPECT_NEAR(w[1], 0.25f, 1e-5f);
    // Freeform directional at the origin with a centre child there: all weight to the centre.
    GetWeightsFreeformDirectional(line, *workspace, w, 0, 0);
    EXPECT_NEAR(w[0] + w[1], 1, 1e-5f);
}

TEST(KinovelBlendTrees, TreeListsWeightedLeavesWithDurationsAndReversal)
{
    kinovel::memory::ChainedAllocator allocator(4096);
    fixtures::Builder b{allocator};
    const uint32_t speed = 7;
    ValueArrayConstant* parameters = b.Parameters({{speed, 0, kFloatType, 0}});
    ValueArray* values = CreateValueArray(*parameters, allocator);
    // Thresholds of 0 and 1 make the parameter itself the weight of the second leaf. The -1 on
    // that leaf is what makes it come out reversed.
    BlendTreeConstant* tree = b.Tree({b.Blend1D(speed, {1, 2}, {0, 1}), b.Leaf(10, 0, 1), b.Leaf(11, 1, -1)});
    ControllerConstant controller;
    EXPECT_EQ(GetMaxLeafCount(*tree), 2u);

    AnimationSet set;
    AnimationSet::Clip clips[2];
    // At 30 frames a second, 31 frames span 30 intervals and so last 1 s; 61 frames last 2 s.
    ClipMuscleConstant* a = fixtures::BuildDenseClip(allocator, 1, 31); // 1 s
    ClipMuscleConstant* c = fixtures::BuildDenseClip(allocator, 1, 61); // 2 s
    clips[0].m_Clip = a;
    clips[1].m_Clip = c;
    set.m_ClipCount = 2;
    set.m_ClipConstant = clips;

    BlendTreeInput input{parameters, values};
    // Room for more leaves than the tree has, so that an unused entry can be checked to hold the
    // id -1.
    BlendTreeOutput* output = CreateBlendTreeOutput(4, allocator);
    BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(3, allocator);
    values->m_FloatValues[0] = 0.25f;
    ASSERT_EQ(EvaluateBlendTree(*tree, input, *output, *workspace, set, 0), 2u);
    EXPECT_FLOAT_EQ(output->m_LeafArray[0].m_Weight, 0.75f);
    EXPECT_FALSE(output->m_LeafArray[0].m_Reverse);
    EXPECT_TRUE(output->m_LeafArray[1].m_Reverse);
    EXPECT_EQ(output->m_LeafArray[1].m_ID, 11);
    EXPECT_EQ(output->m_LeafArray[2].m_ID, -1);
    EXPECT_NEAR(output->m_Duration, 0.75f * 1 + 0.25f * 2, 1e-5f);

    // A leaf whose clip is missing from the set lasts 0; a tree without nodes lasts 1.
    values->m_FloatValues[0] = 0;
    // The last argument shifts the leaf's clip index from 0 to 5, past the two clips in the set.
    // With the parameter at 0 the second leaf has no weight and is not counted.
    EXPECT_EQ(EvaluateBlendTree(*tree, input, *output, *workspace, set, 5), 1u);
    EXPECT_FLOAT_EQ(output->m_Duration, 0);
    BlendTreeConstant empty;
    EXPECT_EQ(EvaluateBlendTree(empty, input, *output, *workspace, set, 0), 0u);
    EXPECT_FLOAT_EQ(output->m_Duration, 1);
}
