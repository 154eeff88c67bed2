/*
 * Checks creation, lookup, masks and blending of value arrays against results worked out by hand.
 * Layout supplies one small set of parameters with a mask that lets everything through, and its
 * Values method makes arrays that differ only in a few numbers. The blend test reuses one output
 * array, so its layer calls build on each other in order.
 */
#include <gtest/gtest.h>

#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"
#include "Runtime/Kinovel/ValueArray.h"

using namespace kinovel;

namespace
{
// Each entry carries its id first and its type and slot last. Slots count separately within each
// kind, except that the bool and the trigger share one array and so take 0 and 1. There is no
// scale entry.
struct Layout
{
    kinovel::memory::ChainedAllocator allocator{4096};
    ValueArrayConstant* constant;
    ValueArrayMask* mask;
    Layout()
    {
        fixtures::Builder b{allocator};
        constant = b.Parameters({{1, 0, kFloatType, 0}, {2, 0, kIntType, 0}, {3, 0, kQuaternionType, 0},
                                 {4, 0, kBoolType, 0}, {5, 0, kTriggerType, 1}, {6, 0, kPositionType, 0}});
        mask = CreateValueArrayMask(*constant, allocator);
        SetValueArrayMask(*mask, true);
    }
    // Fills slot 0 of each kind in use except the bools, which stay as created.
    ValueArray* Values(float f, int32_t i, float4 q)
    {
        ValueArray* v = CreateValueArray(*constant, allocator);
        v->m_FloatValues[0] = f;
        v->m_IntValues[0] = i;
        v->m_QuaternionValues[0] = q;
        v->m_PositionValues[0] = {f, f, f, 0};
        return v;
    }
};
} // namespace

TEST(KinovelValueArrays, CreationLookupAndMasks)
{
    Layout layout;
    ValueArray* values = CreateValueArray(*layout.constant, layout.allocator);
    EXPECT_EQ(values->m_BoolValues.count, 2u); // bools and triggers
    EXPECT_FLOAT_EQ(values->m_QuaternionValues[0].w, 1);
    // Created masks hold no flags for bools.
    EXPECT_EQ(layout.mask->m_BoolValues.count, 0u);
    // The result is the entry's position among the constants, here 2, and not its slot, which is
    // 0.
    EXPECT_EQ(FindValueIndex(layout.constant, 3), 2);
    EXPECT_EQ(FindValueIndex(layout.constant, 99), -1);
    EXPECT_EQ(FindValueIndex(nullptr, 1), -1);
    InvertValueArrayMask(*layout.mask);
    EXPECT_FALSE(layout.mask->m_FloatValues[0]);
    InvertValueArrayMask(*layout.mask);
    EXPECT_TRUE(layout.mask->m_FloatValues[0]);
}

TEST(KinovelValueArrays, BlendsLayersAndDeltas)
{
    Layout layout;
    // A quarter turn about z. Array b holds its negative, which is the same rotation.
    const float4 q{0, 0, 0.7071068f, 0.7071068f};
    ValueArray* a = layout.Values(1, 1, q);
    ValueArray* b = layout.Values(3, 2, q * -1.0f);
    ValueArray* defaults = layout.Values(10, 9, {0, 0, 0, 1});
    ValueArray* out = layout.Values(0, 0, {0, 0, 0, 1});
    const ValueArray* inputs[2] = {a, b};

    const float quarter[2] = {0.25f, 0.25f};
    ValueArrayBlend(defaults, *out, inputs, quarter, 2, *layout.mask);
    // The weights add up to 0.5, so the defaults fill the other half: 0.25 + 0.75 + 5 = 6.
    EXPECT_FLOAT_EQ(out->m_FloatValues[0], 0.25f * 1 + 0.25f * 3 + 0.5f * 10);
    const float halves[2] = {0.5f, 0.5f};
    ValueArrayBlend(nullptr, *out, inputs, halves, 2, *layout.mask);
    EXPECT_NEAR(out->m_QuaternionValues[0].z, q.z, 1e-5f); // -q folded into q's hemisphere
    // At equal weights the first input's int wins.
    EXPECT_EQ(out->m_IntValues[0], 1);
    const float lean[2] = {0.3f, 0.7f};
    ValueArrayBlend(nullptr, *out, inputs, lean, 2, *layout.mask);
    EXPECT_EQ(out->m_IntValues[0], 2);

    // Layers: unwritten values start from the defaults; ints switch above half weight.
    ValueArrayMask* unwritten = CreateValueArrayMask(*layout.constant, layout.allocator);
    SetValueArrayMask(*unwritten, true);
    ValueArrayLayerBlend(*defaults, *a, *layout.mask, 0, false, *out, *unwritten);
    // Weight 0 still writes: the value starts from the default 10, not from what the output held,
    // and the flag is cleared.
    EXPECT_FLOAT_EQ(out->m_FloatValues[0], 10);
    EXPECT_FALSE(unwritten->m_FloatValues[0]);
    ValueArrayLayerBlend(*defaults, *b, *layout.mask, 0.5f, false, *out, *unwritten);
    // Half of 3 and half of the 10 written before.
    EXPECT_FLOAT_EQ(out->m_FloatValues[0], 6.5f);
    EXPECT_EQ(out->m_IntValues[0], 9);
    ValueArrayLayerBlend(*defaults, *b, *layout.mask, 0.51f, false, *out, *unwritten);
    EXPECT_EQ(out->m_IntValues[0], 2);
    ValueArrayLayerBlend(*defaults, *a, *layout.mask, 1, false, *out, *unwritten);
    EXPECT_FLOAT_EQ(out->m_FloatValues[0], 1);

    // A value minus itself is zero and identity; adding the delta onto the reference gives the value.
    ValueArray* reference = layout.Values(2, 0, {0, 0.7071068f, 0, 0.7071068f});
    ValueArray* delta = layout.Values(0, 0, {0, 0, 0, 1});
    ValueArrayCopy(*a, *delta);
    ValueArraySub(*a, *delta, *layout.mask);
    EXPECT_FLOAT_EQ(delta->m_FloatValues[0], 0);
    EXPECT_NEAR(delta->m_QuaternionValues[0].w, 1, 1e-5f);
    ValueArray* sum = layout.Values(0, 0, {0, 0, 0, 1});
    ValueArrayCopy(*reference, *sum);
    ValueArrayAddDelta(*a, *reference, *sum, 1, *layout.mask);
    // Starts at the reference's 2 and adds 1 - 2, which gives 1.
    EXPECT_FLOAT_EQ(sum->m_FloatValues[0], 1);
    EXPECT_NEAR(sum->m_QuaternionValues[0].z, q.z, 1e-5f);
    EXPECT_NEAR(sum->m_QuaternionValues[0].w, q.w, 1e-5f);

    xform weighted;
    XformWeight(weighted, xform{{1, 2, 3, 0}, q, {2, 2, 2, 1}}, {0, 0, 0, 0});
    EXPECT_FLOAT_EQ(weighted.q.w, 1);
    EXPECT_FLOAT_EQ(weighted.t.x, 0);
    // The scale comes out as 1 whatever went in.
    EXPECT_FLOAT_EQ(weighted.s.x, 1);
}
