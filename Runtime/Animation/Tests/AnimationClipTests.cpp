/*
 * Checks how animation clips are packed, stored, repaired and timed. The first tests work on the
 * compressed rotation classes directly; the fixture tests make clips through MakeClip, mostly pass
 * them through WriteObjectBytes and ReadObjectBytes, and compare what comes back. The range and
 * wrap tests cover the time arithmetic. Expected bytes, names and field order are spelled out, so
 * a change to the stored format shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Animation/Tests/AnimationTestEnvironment.h"
#include "Runtime/AssetFiles/TransferUtility.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/Serialize/TypeTree.h"

namespace AnimationClipTestsNS
{
typedef AnimationTest AnimationClipTests;

// Gives identity keys at the listed times, so tests using it depend on times and counts and not on
// the rotations. The path is fixed to "arm", which a later round trip looks for.
QuaternionCurve RotationCurve(std::initializer_list<float> times)
{
    QuaternionCurve curve;
    curve.path = "arm";
    for (float t : times)
        curve.curve.AddKey(KeyframeTpl<Quaternionf>(t, Quaternionf(0, 0, 0, 1)));
    return curve;
}

std::vector<uint8_t> Bytes(const std::vector<uint8_t>& data) { return data; }

TEST(CompressedRotationTests, IdentityPacksToGoldenBytesAndBack)
{
    PackedBitVectorQuat packed;
    const Quaternionf identity(0, 0, 0, 1);
    packed.Pack(&identity, 1);
    // Compares the exact bytes and not only the decoded value, because a change made to both Pack
    // and Unpack would still round trip but could no longer read stored clips.
    EXPECT_EQ(packed.m_Data, (std::vector<uint8_t>{0xFB, 0xF7, 0xDF, 0x7F}));
    Quaternionf back;
    packed.Unpack(&back, 1);
    // Zero falls between two steps of the packed range, so x comes back as about -0.002. The
    // largest component, w, is rebuilt from the other three, and their small errors enter squared,
    // hence the much tighter tolerance.
    EXPECT_NEAR(back.x, -0.002f, 0.001f);
    EXPECT_NEAR(back.w, 1.0f, 1e-5f);
}

TEST(CompressedRotationTests, TimesAreDeltaTicksAndNegativeKeysComeBackShifted)
{
    struct Case
    {
        std::vector<float> times;
        std::vector<float> decoded;
    };
    // Times are kept in hundredths of a second, so 0.333 comes back as 0.33. Keys at -0.5 and 0.5
    // come back at 0 and 1: the start moves to zero while the gap of one second is kept.
    const Case cases[] = {{{0, 0.5f, 1.25f}, {0, 0.5f, 1.25f}}, {{0.333f}, {0.33f}}, {{-0.5f, 0.5f}, {0, 1.0f}}};
    for (const Case& c : cases)
    {
        QuaternionCurve source;
        for (float t : c.times)
            source.curve.AddKey(KeyframeTpl<Quaternionf>(t, Quaternionf(0, 0, 0, 1)));
        CompressedAnimationCurve compressed;
        compressed.CompressQuatCurve(source);
        QuaternionCurve back;
        compressed.DecompressQuatCurve(back);
        ASSERT_EQ(back.curve.GetKeyCount(), int(c.decoded.size()));
        for (size_t i = 0; i < c.decoded.size(); ++i)
            EXPECT_NEAR(back.curve.GetKey(int(i)).time, c.decoded[i], 1e-5f);
    }
    QuaternionCurve three = RotationCurve({0, 0.5f, 1.25f});
    CompressedAnimationCurve compressed;
    compressed.CompressQuatCurve(three);
    // The ticks are 0, 50 and 75 (1.25 s less 0.5 s). The largest, 75, needs 7 bits, so three keys
    // take 21 bits and fit in three bytes.
    EXPECT_EQ(compressed.m_Times.m_BitSize, 7);
    EXPECT_EQ(compressed.m_Times.m_Data, (std::vector<uint8_t>{0x00, 0xD9, 0x12}));
    EXPECT_EQ(compressed.m_Slopes.m_NumItems, 12u); // equal in- and out-slopes: four per key
}

TEST(CompressedRotationTests, CountsThatDisagreeDecodeOnlyTheCoveredKeys)
{
    CompressedAnimationCurve compressed;
    compressed.CompressQuatCurve(RotationCurve({0, 0.5f, 1.0f}));
    // A packed rotation takes 4 bytes, so 8 bytes hold two. The item counts set next claim far
    // more than the data has; decoding must go by the bytes present and stop at the shorter of
    // times and values, which gives 2 keys.
    compressed.m_Values.m_Data.resize(8); // two rotations for three times
    compressed.m_Values.m_NumItems = 1000;
    compressed.m_Times.m_NumItems = 0x7FFFFFFF;
    QuaternionCurve back;
    compressed.DecompressQuatCurve(back);
    EXPECT_EQ(back.curve.GetKeyCount(), 2);
    // a nearly axis-aligned largest component never takes the root of a negative number
    PackedBitVectorQuat packed;
    packed.m_NumItems = 1;
    // The low bits select w as the component to rebuild. With the others at -1 the root would be
    // taken of 1 - 3 = -2, which gives NaN unless it is clamped to 0.
    const uint32_t word = 3u | (0u << 3) | (0u << 12) | (0u << 22); // every other component at -1
    packed.m_Data.resize(4);
    std::memcpy(packed.m_Data.data(), &word, 4);
    Quaternionf q;
    packed.Unpack(&q, 1);
    EXPECT_EQ(q.w, 0.0f);
    EXPECT_FALSE(std::isnan(q.w));
}

// Goes through two round trips: the first gives the seed clip a muscle record that can be edited,
// the second carries the enlarged record together with the curves and events.
TEST_F(AnimationClipTests, EveryCurveKindEventsAndMuscleDataRoundTrip)
{
    AnimationClip& clip = MakeClip("walk");
    clip.m_RotationCurves.push_back(RotationCurve({0, 1}));
    Vector3Curve position;
    position.path = "arm/hand";
    position.curve.AddKey(KeyframeTpl<Vector3f>(0.25f, Vector3f(1, 2, 3)));
    clip.m_PositionCurves.push_back(position);
    // Scale reuses the position curve, so the check of z = 3 below also shows that scale keys are
    // stored in their own right.
    clip.m_ScaleCurves.push_back(position);
    FloatCurve alpha;
    alpha.attribute = "[1]._Color.a";
    alpha.classID = 21;
    alpha.curve.AddKey(Keyframe(0, 0.5f));
    clip.m_FloatCurves.push_back(alpha);
    PPtrCurve sprite;
    sprite.attribute = "m_Sprite";
    sprite.classID = 212;
    sprite.curve.push_back(PPtrKeyframe(0.5f, PPtr<Object>()));
    clip.m_PPtrCurves.push_back(sprite);
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "Step";
    event.data = "left";
    event.intParameter = 7;
    clip.m_Events.push_back(event);
    clip.m_ClipBindingConstant.genericBindings.push_back(kinovel::GenericBinding{1, 2, PPtr<Object>(), 4, 0, 0});
    clip.m_MuscleClipSize = 64; // far smaller than the data: the arrays take further blocks
    clip.m_SampleRate = 30;

    // a muscle clip whose dense samples outgrow the block sized from the stored size
    std::vector<uint8_t> bytes = WriteObjectBytes(clip);
    // A clip made in code gets its muscle record from a read, so the test reads into a second clip
    // before it touches the dense samples.
    AnimationClip& seed = MakeClip("seed");
    ReadObjectBytes(seed, bytes);
    kinovel::ClipMuscleConstant* muscle = seed.GetMuscleClip();
    ASSERT_NE(muscle, nullptr);
    ASSERT_NE(muscle->m_Clip.Get(), nullptr);
    auto& dense = muscle->m_Clip->m_DenseClip;
    std::vector<float> samples(5000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(i);
    // The samples are placed in the clip's own allocator, and count and pointer are then set by
    // hand. The two must agree, because the writer relies on the count to know how many floats to
    // take.
    auto* block = static_cast<float*>(seed.GetAllocator().Allocate(samples.size() * 4, 4));
    std::copy(samples.begin(), samples.end(), block);
    dense.m_SampleArray.count = uint32_t(samples.size());
    dense.m_SampleArray.data.Set(block);
    // Curves times frames must equal the sample count: 50 * 100 = 5000.
    dense.m_CurveCount = 50; // 100 frames of 50 curves
    dense.m_FrameCount = 100;
    muscle->m_IndexArray[133] = 42;
    bytes = WriteObjectBytes(seed);

    AnimationClip& back = MakeClip("back");
    ReadObjectBytes(back, bytes);
    // The clip was made as "back", so "walk" shows that the name came from the data, through both
    // round trips.
    EXPECT_STREQ(back.GetName(), "walk");
    ASSERT_EQ(back.m_RotationCurves.size(), 1u);
    EXPECT_EQ(back.m_RotationCurves[0].curve.GetKeyCount(), 2);
    EXPECT_EQ(back.m_PositionCurves[0].path, "arm/hand");
    EXPECT_EQ(back.m_ScaleCurves[0].curve.GetKey(0).value.z, 3.0f);
    EXPECT_EQ(back.m_FloatCurves[0].attribute, "[1]._Color.a");
    EXPECT_EQ(back.m_FloatCurves[0].classID, 21);
    EXPECT_EQ(back.m_PPtrCurves[0].curve.size(), 1u);
    ASSERT_EQ(back.m_Events.size(), 1u);
    EXPECT_EQ(back.m_Events[0].functionName, "Step");
    EXPECT_EQ(back.m_Events[0].data, "left");
    EXPECT_EQ(back.m_Events[0].intParameter, 7);
    EXPECT_EQ(back.m_ClipBindingConstant.genericBindings[0].classID, 4);
    ASSERT_NE(back.GetMuscleClip(), nullptr);
    const auto& backDense = back.GetMuscleClip()->m_Clip->m_DenseClip;
    ASSERT_EQ(backDense.m_SampleArray.count, 5000u);
    // The samples were numbered by index, so the last one holding 4999 shows that the tail of the
    // array arrived in place.
    EXPECT_EQ(backDense.m_SampleArray[4999], 4999.0f);
    EXPECT_EQ(back.GetMuscleClip()->m_IndexArray[133], 42);
    // An entry nobody set stays at -1, so the 42 above went to its own slot alone.
    EXPECT_EQ(back.GetMuscleClip()->m_IndexArray[0], -1);
    EXPECT_TRUE(back.GetMuscleClip()->m_KeepOriginalPositionY);
    // The samples alone take 5000 * 4 = 20000 bytes against a stored size of 64, so reading them
    // has to grow the allocator beyond its first block.
    EXPECT_GT(back.GetAllocator().GetBlockCount(), 1);
}

// Both curves start before zero, yet the write is expected to log a single message for the clip
// and not one per curve.
TEST_F(AnimationClipTests, CompressedClipRebuildsRotationsAndLogsNegativeTimesOnce)
{
    AnimationClip& clip = MakeClip("neg");
    clip.m_Compressed = true;
    clip.m_RotationCurves.push_back(RotationCurve({-0.5f, 0.5f}));
    clip.m_RotationCurves.push_back(RotationCurve({-0.25f, 0.5f}));
    std::vector<uint8_t> bytes;
    {
        // The capture covers only the write, so messages from the later read don't enter the
        // count.
        LogCapture log;
        bytes = WriteObjectBytes(clip);
        EXPECT_EQ(log.CountContaining("contains negative time keys"), 1u);
    }
    AnimationClip& back = MakeClip("back");
    ReadObjectBytes(back, bytes);
    ASSERT_EQ(back.m_RotationCurves.size(), 2u);
    // The keys were at -0.5 and 0.5; the shift to a zero start stays in the stored clip, so they
    // don't return to their old times.
    EXPECT_NEAR(back.m_RotationCurves[0].curve.GetKey(0).time, 0.0f, 1e-5f);
    EXPECT_NEAR(back.m_RotationCurves[0].curve.GetKey(1).time, 1.0f, 1e-5f);
    EXPECT_EQ(back.m_RotationCurves[1].path, "arm");
}

TEST_F(AnimationClipTests, TypeTreeNamesTheStoredFieldsInOrder)
{
    AnimationClip& clip = MakeClip("tree");
    TypeTree tree;
    GenerateTypeTree(clip, tree, 0);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(std::string(child.m_Name.c_str()));
    // The list is in stored order and is compared as a whole, so an added, renamed or moved field
    // fails the test. The plain and the compressed rotation curves have separate entries.
    const std::vector<std::string> expected = {
        "m_Name",       "m_AnimationType", "m_Compressed",     "m_UseHighQualityCurve", "m_RotationCurves",
        "m_CompressedRotationCurves",      "m_PositionCurves", "m_ScaleCurves",         "m_FloatCurves",
        "m_PPtrCurves", "m_SampleRate",    "m_WrapMode",       "m_Bounds",              "m_MuscleClipSize",
        "m_MuscleClip", "m_ClipBindingConstant",               "m_Events"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(tree.m_Version, 4);
    const TypeTree* index = FindTypeTreeByPath(tree, "m_MuscleClip.m_IndexArray");
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(std::string(index->m_Type.c_str()), "staticvector");
}

TEST_F(AnimationClipTests, RangeCoversCurvesPPtrKeysAndEvents)
{
    AnimationClip& empty = MakeClip("empty");
    // A clip with nothing in it reports one second and not an empty range.
    EXPECT_EQ(empty.GetRange(), std::make_pair(0.0f, 1.0f));
    AnimationClip& pptr = MakeClip("pptr");
    pptr.m_SampleRate = 30;
    PPtrCurve curve;
    curve.curve.push_back(PPtrKeyframe(0, PPtr<Object>()));
    curve.curve.push_back(PPtrKeyframe(1, PPtr<Object>()));
    pptr.m_PPtrCurves.push_back(curve);
    pptr.AwakeFromLoad(kAwakeFromLoadQueue);
    // An object reference key holds for one more frame, so the last key at 1 s with 30 samples per
    // second ends the clip at 1 + 1/30 s.
    EXPECT_FLOAT_EQ(pptr.GetRange().second, 1.0f + 1.0f / 30.0f);
    // the cache holds until the next awake
    pptr.m_Events.push_back(AnimationEvent{});
    pptr.m_Events.back().time = 3;
    // The event at 3 s isn't seen yet: the range was worked out by the call above and is kept.
    // Code that edits curves or events must awaken the clip again before it asks for the range.
    EXPECT_FLOAT_EQ(pptr.GetRange().second, 1.0f + 1.0f / 30.0f);
    pptr.AwakeFromLoad(kAwakeFromLoadQueue);
    EXPECT_FLOAT_EQ(pptr.GetRange().second, 3.0f);
}

TEST_F(AnimationClipTests, UnknownAnimationTypeIsRepairedToLegacyWithoutMuscleData)
{
    for (int type : {0, 4})
    {
        AnimationClip& clip = MakeClip("odd");
        clip.m_AnimationType = type;
        clip.m_MuscleClipSize = 100;
        // The binding and the muscle size give the repair something to drop; without them the
        // checks for empty data would prove little.
        clip.m_ClipBindingConstant.genericBindings.push_back(kinovel::GenericBinding{});
        // The bad type is written and read back first, so the repair is tested on a loaded clip.
        ReadObjectBytes(clip, WriteObjectBytes(clip));
        clip.CheckConsistency();
        EXPECT_EQ(clip.m_AnimationType, 1);
        EXPECT_EQ(clip.GetMuscleClip(), nullptr);
        EXPECT_TRUE(clip.m_ClipBindingConstant.genericBindings.empty());
    }
}

// With the range 0 to 2, looping maps the end itself back to 0 while playing once holds 2.
// Ping-pong runs backwards after the end: 3 gives 1, 4 gives 0, and 5 is on the way up again at 1.
// Clamping lifts -1 to 0, and the default mode leaves 7 as it is, outside the range.
TEST(AnimationWrapTests, WrapTimeTable)
{
    struct Case
    {
        float t;
        int mode;
        float expected;
    };
    const std::pair<float, float> range{0, 2};
    const Case cases[] = {{2, kWrapLoop, 0},     {2, kWrapOnce, 2},     {3, kWrapPingPong, 1},
                          {4, kWrapPingPong, 0}, {5, kWrapPingPong, 1}, {-1, kWrapClampForever, 0},
                          {7, kWrapDefault, 7}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(WrapTime(c.t, range, c.mode), c.expected) << c.t << " mode " << c.mode;
    // a zero-length clip holds instead of dividing by zero
    for (int mode : {kWrapLoop, kWrapPingPong})
        EXPECT_EQ(WrapTime(3, {1, 1}, mode), 1.0f);
}
} // namespace AnimationClipTestsNS
