/*
 * Checks that animator controllers and avatars survive being written to bytes and read back, and
 * that damaged ones are refused. Each case fills one object in memory, writes it, and reads the
 * bytes into a second, newly produced object, so nothing but the bytes carries state across.
 * Reading restores the asset, while a controller's clip bindings come later, from AwakeFromLoad.
 * The damage test puts an index out of range in each kind of asset and expects a null asset with a
 * logged error.
 */
#include <gtest/gtest.h>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Tests/AnimationTestEnvironment.h"
#include "Runtime/AssetFiles/TransferUtility.h"
#include "Runtime/Kinovel/AvatarConstant.h"
#include "Runtime/Kinovel/ClipBindings.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"

namespace
{
class AnimatorAssetTests : public AnimationTest
{
protected:
    // Leaves the object unawakened, so each test chooses when AwakeFromLoad runs. The cast is
    // unchecked: T has to be the class that classID names.
    template<class T>
    T* Make(int classID)
    {
        auto* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(object->GetInstanceID());
        return object;
    }
};

} // namespace

TEST_F(AnimatorAssetTests, ControllerWrittenAndReadBackThroughTheAsset)
{
    auto* controller = Make<AnimatorController>(ClassID(AnimatorController));
    controller->SetController(kinovel::fixtures::BuildTestController(controller->GetAllocator()), 4000);
    controller->m_TOS[kinovel::fixtures::kSpeedID] = "Speed";
    controller->m_AnimationClips.resize(7); // one a leaf, none loaded
    const std::vector<uint8_t> bytes = WriteObjectBytes(*controller);

    auto* read = Make<AnimatorController>(ClassID(AnimatorController));
    ReadObjectBytes(*read, bytes.data(), bytes.size());
    ASSERT_NE(read->GetAsset(), nullptr);
    EXPECT_EQ(read->GetAllocator().GetBlockCount(), 1); // presized from the stored size
    // Writing the copy again exposes a value that was read differently from how it was stored,
    // without the test naming the fields.
    EXPECT_EQ(WriteObjectBytes(*read), bytes);
    EXPECT_EQ(read->StringFromID(kinovel::fixtures::kSpeedID), "Speed");
    EXPECT_EQ(read->StringFromID(12345), "");
    EXPECT_EQ(read->GetAsset()->m_StateMachineArray[0]->m_StateConstantArray.count, 3u);

    // Reading alone gives no bindings; the awake below builds them.
    EXPECT_EQ(read->GetAnimationSetBindings(), nullptr);
    read->AwakeFromLoad(kAwakeFromLoadQueue);
    kinovel::ControllerClipBindings* bindings = read->GetAnimationSetBindings();
    ASSERT_NE(bindings, nullptr);
    kinovel::AnimationSet* set = bindings->m_AnimationSet;
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_ClipCount, 7u);
    EXPECT_EQ(set->m_LargestBlendedLeafCount, 10u);
    read->AwakeFromLoad(kAwakeFromLoadQueue);
    EXPECT_EQ(read->GetAnimationSetBindings(), bindings); // built once

    // Old files name the layers "m_HumanLayerArray".
    const auto* renamed = FindNameConversion("ControllerConstant", "m_HumanLayerArray");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->count("m_LayerArray"), 1u);
    EXPECT_NE(FindNameConversion("AvatarConstant", "m_Skeleton"), nullptr);

    auto* empty = Make<AnimatorController>(ClassID(AnimatorController));
    empty->AwakeFromLoad(kAwakeFromLoadQueue);
    EXPECT_EQ(empty->GetAnimationSetBindings(), nullptr);
}

TEST_F(AnimatorAssetTests, DamagedConstantsAreDroppedWithAnError)
{
    auto* controller = Make<AnimatorController>(ClassID(AnimatorController));
    kinovel::ControllerConstant* constant = kinovel::fixtures::BuildTestController(controller->GetAllocator());
    // The test controller's first state machine has three states, so 40 names none of them. The
    // writer stores the index as it is, and it is the read that rejects it.
    constant->m_StateMachineArray[0]->m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_DestinationState = 40;
    controller->SetController(constant, 0);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*controller);
    auto* read = Make<AnimatorController>(ClassID(AnimatorController));
    LogCapture log;
    ReadObjectBytes(*read, bytes.data(), bytes.size());
    EXPECT_EQ(read->GetAsset(), nullptr);
    EXPECT_TRUE(log.Contains("destination state is out of range"));

    auto* avatar = Make<Avatar>(ClassID(Avatar));
    kinovel::AvatarConstant* skeleton = kinovel::fixtures::BuildTestAvatar(avatar->GetAllocator());
    avatar->SetAsset(skeleton, 0);
    const std::vector<uint8_t> good = WriteObjectBytes(*avatar);
    auto* readAvatar = Make<Avatar>(ClassID(Avatar));
    ReadObjectBytes(*readAvatar, good.data(), good.size());
    ASSERT_NE(readAvatar->GetAsset(), nullptr);
    EXPECT_FALSE(readAvatar->IsHuman());
    // The avatar still points at this constant, so the edit shows up in its next write. The
    // skeleton has four nodes, which puts 9 past the end.
    skeleton->m_RootMotionBoneIndex = 9;
    const std::vector<uint8_t> bad = WriteObjectBytes(*avatar);
    auto* badAvatar = Make<Avatar>(ClassID(Avatar));
    ReadObjectBytes(*badAvatar, bad.data(), bad.size());
    EXPECT_EQ(badAvatar->GetAsset(), nullptr);
    EXPECT_TRUE(log.Contains("root motion bone"));
}
