/*
 * Checks that controller and avatar constants survive being written to bytes and read back, and
 * that validation refuses damaged ones. A round trip builds a constant, validates it, writes it,
 * reads it, validates the copy and writes that again, and the two byte streams must be equal.
 * Writing and reading do not reject bad values, so most damage is sent through the stream and left
 * for validation to find. One test edits the bytes themselves to give a fixed-size array one
 * element too many.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"

using namespace kinovel;

namespace
{
// Returns the byte offset of the first match, stepping a whole word at a time from the start
// offset, so a value that straddles two words is not found. The result is npos when nothing
// matches or fewer than four bytes remain.
size_t FindWord(const std::vector<uint8_t>& bytes, uint32_t value, size_t from = 0)
{
    for (size_t at = from; at + 4 <= bytes.size(); at += 4)
    {
        uint32_t word;
        std::memcpy(&word, &bytes[at], 4);
        if (word == value)
            return at;
    }
    return std::string::npos;
}
} // namespace

TEST(KinovelConstants, ControllerWrittenAndReadBackIsTheSame)
{
    kinovel::memory::ChainedAllocator allocator(4096);
    ControllerConstant* built = fixtures::BuildTestController(allocator);
    std::string error;
    ASSERT_TRUE(ValidateControllerConstant(*built, error)) << error;
    const std::vector<uint8_t> bytes = fixtures::WriteControllerBytes(*built, allocator);
    ControllerConstant* read = fixtures::ReadControllerBytes(bytes.data(), bytes.size(), allocator);
    ASSERT_TRUE(ValidateControllerConstant(*read, error)) << error;
    // Comparing whole streams also covers the fields that are not checked one by one below.
    EXPECT_EQ(fixtures::WriteControllerBytes(*read, allocator), bytes);

    // Asserted instead of expected, because the lines after it index into the array.
    ASSERT_EQ(read->m_LayerArray.count, 2u);
    EXPECT_EQ(read->m_LayerArray[1]->m_LayerBlendingMode, 1);
    // The mask identifies a bone by the hash of its full path, not by its text.
    EXPECT_EQ(read->m_LayerArray[1]->m_SkeletonMask->m_Data[0].m_PathHash, Crc32("root/hips"));
    const StateMachineConstant& machine = *read->m_StateMachineArray[0];
    ASSERT_EQ(machine.m_StateConstantArray.count, 3u);
    EXPECT_EQ(machine.m_AnyStateTransitionConstantArray[0]->m_DestinationState, 2u);
    const StateConstant& move = *machine.m_StateConstantArray[1];
    EXPECT_EQ(move.m_LeafInfoArray[0].m_IndexOffset, 2u);
    const BlendTreeNodeConstant& root = *move.GetBlendTree(0)->m_NodeArray[0];
    EXPECT_EQ(root.m_BlendType, uint32_t(kSimpleDirectional2D));
    EXPECT_FLOAT_EQ(root.m_Blend2dData->m_ChildPositionArray[3].y, -1);
    EXPECT_EQ(move.GetBlendTree(0)->m_NodeArray[1]->m_ClipID, 200u); // kept as stored
    // A node that blends children plays no clip of its own and holds the marker for no index.
    EXPECT_EQ(root.m_ClipID, kNoIndex);
    EXPECT_EQ(read->m_Values->m_ValueArray[2].m_Type, uint32_t(kTriggerType));
    EXPECT_EQ(GetLargestBlendedLeafCount(*read), 10u);
    EXPECT_EQ(GetLeafCount(*read), 7u);

    // An empty controller writes one zero count per array.
    ControllerConstant empty;
    const std::vector<uint8_t> nothing = fixtures::WriteControllerBytes(empty, allocator);
    ControllerConstant* emptyRead = fixtures::ReadControllerBytes(nothing.data(), nothing.size(), allocator);
    EXPECT_EQ(emptyRead->m_LayerArray.count, 0u);
    // A count of 0 must leave the pointer null, so code that reads the array has to go by the
    // count.
    EXPECT_TRUE(emptyRead->m_LayerArray.data.IsNull());
}

TEST(KinovelConstants, DefaultBoolsArePaddedToFourBytes)
{
    kinovel::memory::ChainedAllocator allocator(4096);
    fixtures::Builder b{allocator};
    size_t previous = 0;
    for (uint32_t bools = 1; bools <= 4; ++bools)
    {
        // A new controller on each pass, so the number of bools is the only thing that changes the
        // size.
        ControllerConstant controller;
        controller.m_DefaultValues.Set(b.New<ValueArray>());
        memory::AllocateArray(controller.m_DefaultValues->m_BoolValues, bools, allocator);
        const size_t size = fixtures::WriteControllerBytes(controller, allocator).size();
        if (bools > 1)
        {
            // One to four bools all fill the same 4 bytes. The first pass has no earlier size to
            // compare with.
            EXPECT_EQ(size, previous) << bools << " bools share one padded word";
        }
        previous = size;
    }
    ControllerConstant controller;
    controller.m_DefaultValues.Set(b.New<ValueArray>());
    memory::AllocateArray(controller.m_DefaultValues->m_BoolValues, 5, allocator);
    // The fifth bool opens a second word: 5 bytes are padded to 8, which is 4 more than before.
    EXPECT_EQ(fixtures::WriteControllerBytes(controller, allocator).size(), previous + 4);
}

TEST(KinovelConstants, DamagedControllersAreRefused)
{
    struct Case
    {
        const char* name;
        void (*damage)(ControllerConstant&);
    };
    // Each entry breaks a single value. The destination 3, for example, is one past the last of
    // the machine's three states, 0 to 2.
    const Case cases[] = {
        {"leaf info count differs", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[1]->m_LeafInfoArray.count = 0; }},
        {"destination", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_AnyStateTransitionConstantArray[0]->m_DestinationState = 3; }},
        {"default state", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_DefaultState = 9; }},
        {"layer machine", [](ControllerConstant& c) { c.m_LayerArray[0]->m_StateMachineIndex = 2; }},
        {"motion set", [](ControllerConstant& c) { c.m_LayerArray[1]->m_StateMachineMotionSetIndex = 1; }},
        {"tree index", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantIndexArray[0] = 1; }},
        {"child before parent", [](ControllerConstant& c) {
             // Node 0 becomes its own child. Children have to come after their parent in the
             // array, a rule that also keeps a walk down the tree from going round in a circle.
             c.m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ChildIndices[0] = 0;
         }},
        {"parameter slot", [](ControllerConstant& c) { c.m_Values->m_ValueArray[0].m_Index = 5; }},
        {"leaf offset", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[2]->m_LeafInfoArray[0].m_IndexOffset = 0xFFFFFFF0u; }},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own allocator and controller, so one case's damage cannot cause the
        // refusal expected of the next.
        kinovel::memory::ChainedAllocator allocator(4096);
        ControllerConstant* controller = fixtures::BuildTestController(allocator);
        c.damage(*controller);
        // Written and read back: the stream keeps the fault and the reader refuses it.
        const std::vector<uint8_t> bytes = fixtures::WriteControllerBytes(*controller, allocator);
        ControllerConstant* read = fixtures::ReadControllerBytes(bytes.data(), bytes.size(), allocator);
        std::string error;
        EXPECT_FALSE(ValidateControllerConstant(*read, error)) << c.name;
        // A refusal must also come with a message, since that is all a caller has to report the
        // cause.
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(KinovelConstants, AvatarRoundTripAndStaticVectorSurplusIsSkipped)
{
    kinovel::memory::ChainedAllocator allocator(4096);
    AvatarConstant* built = fixtures::BuildTestAvatar(allocator);
    std::string error;
    ASSERT_TRUE(ValidateAvatarConstant(*built, error)) << error;
    std::vector<uint8_t> bytes = fixtures::WriteAvatarBytes(*built, allocator);
    AvatarConstant* read = fixtures::ReadAvatarBytes(bytes.data(), bytes.size(), allocator);
    ASSERT_TRUE(ValidateAvatarConstant(*read, error)) << error;
    EXPECT_EQ(fixtures::WriteAvatarBytes(*read, allocator), bytes);
    EXPECT_FALSE(read->IsHuman()); // a generic avatar has a human without a skeleton
    ASSERT_FALSE(read->m_Human.IsNull());
    EXPECT_FLOAT_EQ(read->m_Human->m_ArmTwist, 0.5f);
    EXPECT_NEAR(read->m_Human->m_HumanBoneMass[8], 24 / 82.5f, 1e-6f);
    EXPECT_FLOAT_EQ(read->m_DefaultPose->m_X[2].t.y, 1);

    // The left hand's 15 bone indices stored as 16: the 16th is read and dropped, so the right hand
    // after it still reads as stored.
    const size_t hand = FindWord(bytes, 15);
    ASSERT_NE(hand, std::string::npos);
    std::vector<uint8_t> longer(bytes.begin(), bytes.begin() + long(hand));
    const uint32_t sixteen = 16, marker = 0x7FFFFFF0u;
    longer.insert(longer.end(), reinterpret_cast<const uint8_t*>(&sixteen), reinterpret_cast<const uint8_t*>(&sixteen) + 4);
    // The 15 indices after the count take 15 * 4 = 60 bytes. The marker goes in behind them as the
    // 16th, and the rest of the stream resumes at 4 + 60 = 64 bytes past the old count.
    longer.insert(longer.end(), bytes.begin() + long(hand) + 4, bytes.begin() + long(hand) + 4 + 60);
    longer.insert(longer.end(), reinterpret_cast<const uint8_t*>(&marker), reinterpret_cast<const uint8_t*>(&marker) + 4);
    longer.insert(longer.end(), bytes.begin() + long(hand) + 64, bytes.end());
    AvatarConstant* surplus = fixtures::ReadAvatarBytes(longer.data(), longer.size(), allocator);
    // Equal bytes show that the marker was dropped and also that everything after it was read from
    // the right position.
    EXPECT_EQ(fixtures::WriteAvatarBytes(*surplus, allocator), bytes);

    // Damaged: a parent after its child, an id count apart from the node count, a bad root motion bone.
    auto refused = [&](void (*damage)(AvatarConstant&)) {
        // Each call damages a newly built avatar and sends it through the stream, so the cases
        // stay independent. The result is true when the copy that was read back fails validation.
        AvatarConstant* avatar = fixtures::BuildTestAvatar(allocator);
        damage(*avatar);
        std::vector<uint8_t> damaged = fixtures::WriteAvatarBytes(*avatar, allocator);
        AvatarConstant* back = fixtures::ReadAvatarBytes(damaged.data(), damaged.size(), allocator);
        std::string why;
        return !ValidateAvatarConstant(*back, why);
    };
    // Parents have to come before their children, so node 1 may not name node 2 as its parent.
    EXPECT_TRUE(refused([](AvatarConstant& a) { a.m_AvatarSkeleton->m_Node[1].m_ParentId = 2; }));
    EXPECT_TRUE(refused([](AvatarConstant& a) { a.m_AvatarSkeleton->m_ID.count = 3; }));
    EXPECT_TRUE(refused([](AvatarConstant& a) { a.m_RootMotionBoneIndex = 4; }));
    // There is no human skeleton in this avatar, so even index 0 names no bone.
    EXPECT_TRUE(refused([](AvatarConstant& a) { a.m_Human->m_HumanBoneIndex[3] = 0; }));
}

TEST(KinovelConstants, AHumanAvatarRoundTripsAndNeedsItsRequiredBones)
{
    kinovel::memory::ChainedAllocator allocator(1 << 16);
    AvatarConstant* built = fixtures::BuildHumanoid(allocator, {human::kChest, human::kJaw});
    std::string error;
    ASSERT_TRUE(ValidateAvatarConstant(*built, error)) << error;
    std::vector<uint8_t> bytes = fixtures::WriteAvatarBytes(*built, allocator);
    AvatarConstant* read = fixtures::ReadAvatarBytes(bytes.data(), bytes.size(), allocator);
    ASSERT_TRUE(ValidateAvatarConstant(*read, error)) << error;
    // Unlike the generic avatar, this one carries a human skeleton, so the checks on required
    // bones apply to it.
    EXPECT_TRUE(read->IsHuman());
    EXPECT_EQ(fixtures::WriteAvatarBytes(*read, allocator), bytes);

    // The pose steps follow these without checks, so a human without them is refused.
    const struct
    {
        const char* name;
        void (*damage)(AvatarConstant&);
    } cases[] = {{"no head", [](AvatarConstant& a) { a.m_Human->m_HumanBoneIndex[human::kHead] = -1; }},
                 {"hips on the root", [](AvatarConstant& a) { a.m_Human->m_HumanBoneIndex[human::kHips] = 0; }},
                 {"unplaced root", [](AvatarConstant& a) { a.m_HumanSkeletonIndexArray[0] = -1; }},
                 {"short index array", [](AvatarConstant& a) { a.m_HumanSkeletonIndexArray.count = 3; }},
                 {"no default pose", [](AvatarConstant& a) { a.m_Human->m_SkeletonPose.Set(nullptr); }}};
    // These cases are validated directly in memory, without being written and read back. An index
    // of -1 means that a bone or node has no counterpart, which is allowed for optional bones but
    // not for the head or for the root of the human skeleton.
    for (const auto& c : cases)
    {
        // Built anew for each case, because the damage is done in place and would otherwise add
        // up.
        AvatarConstant* avatar = fixtures::BuildHumanoid(allocator);
        c.damage(*avatar);
        std::string why;
        EXPECT_FALSE(ValidateAvatarConstant(*avatar, why)) << c.name;
    }
}
