// Animators seen through the headless OpenGL ES 3 context: a skinned mesh whose bone has no transform of
// its own follows the skeleton the animator poses, and every pixel of the frame is compared with where
// the bone should be.

#include "Classes/Tests/RenderingApiTestSupport.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Testing/AnimatorTestAssets.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Scripting/ScriptingObjects.h"

using namespace kinovel;
using RenderingApiTesting::ExpectedRect;

namespace
{
class AnimatorPixels : public RenderingApiTesting::RenderingApiTest
{
protected:
    AnimatorPixels()
    {
        static const bool tables = [] {
            // The animator follows its transform.
            BuildMessageTablesOnce();
            return true;
        }();
        (void)tables;
    }
    void SetUp() override
    {
        RenderingApiTest::SetUp();
        device = StartHeadlessFrames();
        if (device == nullptr)
            GTEST_SKIP() << "no headless OpenGL ES 3 context";
        previousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        time = Make<TimeManager>();
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        time->ResetTime();
    }
    void TearDown() override
    {
        RenderingApiTest::TearDown();
        if (time != nullptr)
            SetManagerPtrInContext(ManagerContext::kTimeManager, previousTime);
    }

    // A skeleton of the root and one bone, "bone", at rest on the root.
    Avatar& OneBoneAvatar()
    {
        Avatar& avatar = *Make<Avatar>();
        fixtures::Builder b{avatar.GetAllocator()};
        auto* constant = b.New<AvatarConstant>();
        auto* skeleton = b.New<Skeleton>();
        b.Array(skeleton->m_Node, {SkeletonNode{-1, -1}, SkeletonNode{0, -1}});
        b.Array(skeleton->m_ID, {Crc32(""), Crc32("bone")});
        constant->m_AvatarSkeleton.Set(skeleton);
        constant->m_AvatarSkeletonPose.Set(CreateSkeletonPose(*skeleton, avatar.GetAllocator()));
        constant->m_DefaultPose.Set(CreateSkeletonPose(*skeleton, avatar.GetAllocator()));
        b.Array(constant->m_SkeletonNameIDArray, {Crc32("character"), Crc32("bone")});
        avatar.SetAsset(constant, 0);
        return avatar;
    }

    // A white quad half a unit wide and one tall standing on the origin, wholly on the bone "bone".
    Mesh& QuadOnTheBone()
    {
        Mesh& mesh = *Make<Mesh>();
        mesh.Clear(false);
        mesh.GetSkin().resize(4);
        for (BoneInfluence& influence : mesh.GetSkin())
        {
            influence.boneIndex[0] = 0;
            influence.weight[0] = 1;
        }
        Matrix4x4f bind;
        bind.SetIdentity();
        mesh.GetBindPose() = {bind};
        mesh.GetBoneNameHashes() = {Crc32("bone")};
        const Vector3f corners[4] = {{-0.25f, 0, 0}, {0.25f, 0, 0}, {0.25f, 1, 0}, {-0.25f, 1, 0}};
        const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
        const ColorRGBA32 colors[4] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                       ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255)};
        const ::Vector2f uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        mesh.SetVertices(corners, 4);
        mesh.SetNormals(normals, 4);
        mesh.SetColors32(colors, 4);
        mesh.SetUv(0, uv, 4);
        const uint16_t triangles[] = {0, 2, 1, 0, 3, 2};
        mesh.SetIndices(triangles, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
        return mesh;
    }

    // A character whose animator plays A (the bone from x = 0 to 1 over a second) and crosses to B (the
    // bone at x = -1) on "Go"; the skeleton has no transforms, the renderer no bone transforms.
    Animator& SkinnedCharacter()
    {
        GameObject& character = MakeGameObject("character");
        AnimationClip& a = *Make<AnimationClip>();
        a.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        AnimatorTesting::FillMoveClip(a, "bone", 0, 1);
        AnimationClip& b = *Make<AnimationClip>();
        b.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        AnimatorTesting::FillMoveClip(b, "bone", -1, -1);
        auto* controller = Make<AnimatorController>();
        AnimatorTesting::FillTwoStateController(*controller, a, b);

        auto* renderer = AddComponentTo<SkinnedMeshRenderer>(character);
        renderer->m_Quality = 1;
        renderer->SetMesh(&QuadOnTheBone());
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(static_cast<Material*>(ScriptingObjectToObject(ColouredMaterial(1, 1, 1)))), 0);
        renderer->m_UpdateWhenOffscreen = true;
        renderer->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);

        auto* animator = AddComponentTo<Animator>(character);
        animator->m_HasTransformHierarchy = false;
        animator->m_Avatar = PPtr<Avatar>(&OneBoneAvatar());
        animator->m_Controller = PPtr<RuntimeAnimatorController>(controller);
        animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return *animator;
    }

    // One frame of the player's order: the animator phases, skinning, the cameras, the visibility changes.
    int FrameOff(double seconds, float boneX)
    {
        time->SetTime(seconds);
        RunFramePhase(FramePhase::kAnimatorsFirstPass);
        RunFramePhase(FramePhase::kLegacyAnimation);
        RunFramePhase(FramePhase::kAnimatorsSecondPass);
        Renderer::UpdatePendingRenderers();
        device->BeginFrame();
        RunFramePhase(FramePhase::kSkinning);
        GetRenderManager().RenderCameras();
        const int wrong = RenderingApiTesting::CountPixelsOff({ExpectedRect{boneX - 0.25f, 0, boneX + 0.25f, 1, 255, 255, 255}});
        device->EndFrame();
        RunFramePhase(FramePhase::kVisibilityChanges);
        return wrong;
    }

    GfxDeviceGLES30* device = nullptr;
    Object* previousTime = nullptr;
    TimeManager* time = nullptr;
};
} // namespace

TEST_F(AnimatorPixels, ASkinnedMeshFollowsTheSkeletonTheAnimatorPosesWithoutBoneTransforms)
{
    MakeMainCamera();
    Animator& animator = SkinnedCharacter();
    EXPECT_EQ(FrameOff(0.25, 0.25f), 0) << "A a quarter through";
    EXPECT_EQ(FrameOff(0.5, 0.5f), 0) << "A half way";
    ASSERT_EQ(animator.SetTrigger(Crc32("Go")), Animator::kSetOK);
    FrameOff(0.6, 0.6f);
    FrameOff(0.7, 0);
    EXPECT_EQ(FrameOff(0.8, -1), 0) << "B after the cross-fade";
    // Moving the character moves the skeleton's root with it.
    animator.GetGameObject().GetTransform().SetPosition(Vector3f(0.5f, 0, 0));
    EXPECT_EQ(FrameOff(0.9, -0.5f), 0) << "B on the moved character";
}
