// A humanoid seen through the headless OpenGL ES 3 context: a skinned stick figure whose skeleton the
// animator poses from a muscle clip, with its head turned by a look-at, against reference frames in
// Tests/Data/humanoid/. Mesa's rasteriser draws the same frame on every run; to make the references again
// (after a deliberate change), run with ZANTH_UPDATE_REFERENCE=1 and look at each picture first.

#include <cstdlib>
#include <string>

#include "Classes/Tests/RenderingApiTestSupport.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Testing/AnimatorTestAssets.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/HumanClipEvaluation.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/Kinovel/Tests/KinovelTestSupport.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Textures/Testing/PictureFiles.h"
#include "ScriptApi/RenderingApi.h"

using namespace kinovel;

namespace
{
class HumanoidPixels : public RenderingApiTesting::RenderingApiTest
{
protected:
    HumanoidPixels()
    {
        static const bool tables = [] {
            StartPlayerEngineOnce();
            GameObject::InitializeMessageHandlers();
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
        time = UseTestClock();
    }

    // A strip along each limb and the spine, and a square head, each on the bone it starts at.
    Mesh& StickFigure(const AvatarConstant& avatar)
    {
        const Skeleton& skeleton = *avatar.m_AvatarSkeleton;
        SkeletonPose* rest = CreateSkeletonPose(skeleton, allocator);
        SkeletonPoseComputeGlobal(skeleton, *avatar.m_AvatarSkeletonPose, *rest);
        const int32_t* bone = avatar.m_Human->m_HumanBoneIndex;
        using namespace human;
        const struct
        {
            int32_t from, to;
            float width;
        } segments[] = {{kHips, kSpine, 0.08f},          {kSpine, kChest, 0.1f},         {kChest, kNeck, 0.12f},
                        {kNeck, kHead, 0.05f},           {kHead, kLeftEye, 0.1f},        {kLeftUpperLeg, kLeftLowerLeg, 0.05f},
                        {kLeftLowerLeg, kLeftFoot, 0.04f}, {kRightUpperLeg, kRightLowerLeg, 0.05f},
                        {kRightLowerLeg, kRightFoot, 0.04f}, {kLeftUpperArm, kLeftLowerArm, 0.04f},
                        {kLeftLowerArm, kLeftHand, 0.035f}, {kRightUpperArm, kRightLowerArm, 0.04f},
                        {kRightLowerArm, kRightHand, 0.035f}, {kLeftShoulder, kLeftUpperArm, 0.04f},
                        {kRightShoulder, kRightUpperArm, 0.04f}, {kHips, kLeftUpperLeg, 0.05f}, {kHips, kRightUpperLeg, 0.05f}};
        Mesh& mesh = *Make<Mesh>();
        mesh.Clear(false);
        std::vector<Vector3f> corners;
        std::vector<uint16_t> triangles;
        std::vector<Matrix4x4f> bind;
        std::vector<uint32_t> hashes;
        std::vector<int> boneOfVertex;
        for (const auto& s : segments)
        {
            const uint32_t node = uint32_t(bone[s.from]);
            const float4 p = rest->m_X[node].t, q = rest->m_X[uint32_t(bone[s.to])].t;
            float dx = q.x - p.x, dy = q.y - p.y;
            const float length = std::sqrt(dx * dx + dy * dy);
            dx /= length;
            dy /= length;
            const float nx = -dy * s.width, ny = dx * s.width;
            const uint16_t first = uint16_t(corners.size());
            corners.push_back({p.x + nx, p.y + ny, 0});
            corners.push_back({p.x - nx, p.y - ny, 0});
            corners.push_back({q.x - nx, q.y - ny, 0});
            corners.push_back({q.x + nx, q.y + ny, 0});
            for (uint16_t i : {0, 2, 1, 0, 3, 2})
                triangles.push_back(uint16_t(first + i));
            Matrix4x4f m;
            m.SetIdentity();
            m.Get(0, 3) = -p.x;
            m.Get(1, 3) = -p.y;
            m.Get(2, 3) = -p.z;
            bind.push_back(m);
            hashes.push_back(skeleton.m_ID[node]);
            for (int i = 0; i < 4; ++i)
                boneOfVertex.push_back(int(hashes.size()) - 1);
        }
        mesh.GetSkin().resize(corners.size());
        for (size_t v = 0; v < corners.size(); ++v)
        {
            mesh.GetSkin()[v].boneIndex[0] = boneOfVertex[v];
            mesh.GetSkin()[v].weight[0] = 1;
        }
        mesh.GetBindPose() = bind;
        mesh.GetBoneNameHashes() = hashes;
        const std::vector<Vector3f> normals(corners.size(), Vector3f(0, 0, -1));
        const std::vector<ColorRGBA32> colors(corners.size(), ColorRGBA32(255, 255, 255, 255));
        const std::vector<::Vector2f> uv(corners.size(), ::Vector2f(0, 0));
        mesh.SetVertices(corners.data(), int(corners.size()));
        mesh.SetNormals(normals.data(), int(normals.size()));
        mesh.SetColors32(colors.data(), int(colors.size()));
        mesh.SetUv(0, uv.data(), int(uv.size()));
        mesh.SetIndices(triangles.data(), int(triangles.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
        DestroySkeletonPose(rest, allocator);
        return mesh;
    }

    // The figure playing a second of waving its right arm up, bending a knee and leaning.
    Animator& Humanoid()
    {
        Avatar& avatar = *Make<Avatar>();
        avatar.SetAsset(fixtures::BuildTestHumanoid(avatar.GetAllocator()), 0);
        // The head's joint frame looks along its -Y: turn it to face forward (+Z), its rest unchanged.
        AvatarConstant& constant = *avatar.GetAsset();
        const Skeleton& skeleton = *constant.m_AvatarSkeleton;
        const int32_t head = constant.m_Human->m_HumanBoneIndex[human::kHead];
        Axes& axes = skeleton.m_AxesArray[uint32_t(skeleton.m_Node[uint32_t(head)].m_AxesId)];
        axes.m_PreQ = axes.m_PostQ = {-0.70710678f, 0, 0, 0.70710678f};
        GameObject& character = MakeGameObject("root");
        AnimationClip& wave = *Make<AnimationClip>();
        wave.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        AnimatorTesting::FillHumanClip(wave, {{kMuscleChannel + 45, {0, 1}},       // "Right Arm Down-Up"
                                              {kMuscleChannel + 48, {0, 0.8f}},    // "Right Forearm Stretch"
                                              {kMuscleChannel + 21, {0, -0.6f}},   // "Left Lower Leg Stretch"
                                              {kMuscleChannel + 18, {0, 0.4f}},    // "Left Upper Leg Front-Back"
                                              {kMuscleChannel + 1, {0, 0.2f}},     // "Spine Left-Right"
                                              {kRootTChannel + 1, {0.95f, 0.95f}}});
        auto* controller = Make<AnimatorController>();
        AnimatorTesting::FillTwoStateController(*controller, wave, wave);

        auto* renderer = AddComponentTo<SkinnedMeshRenderer>(character);
        renderer->m_Quality = 1;
        renderer->SetMesh(&StickFigure(*avatar.GetAsset()));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(static_cast<Material*>(ScriptingObjectToObject(ColouredMaterial(1, 1, 1)))), 0);
        renderer->m_UpdateWhenOffscreen = true;
        renderer->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);

        auto* animator = AddComponentTo<Animator>(character);
        animator->m_HasTransformHierarchy = false;
        animator->m_Avatar = PPtr<Avatar>(&avatar);
        animator->m_Controller = PPtr<RuntimeAnimatorController>(controller);
        animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return *animator;
    }

    Picture Frame(Animator& animator, double seconds)
    {
        // The head and body turn toward a point above and to the side, limited to half a turn's worth.
        animator.SetLookAt(Vector3f(3, 3, 2), 1, 0.4f, 1, 0, 0.5f);
        time->SetTime(seconds);
        RunFramePhase(FramePhase::kAnimatorsFirstPass);
        RunFramePhase(FramePhase::kLegacyAnimation);
        RunFramePhase(FramePhase::kAnimatorsSecondPass);
        Renderer::UpdatePendingRenderers();
        device->BeginFrame();
        RunFramePhase(FramePhase::kSkinning);
        GetRenderManager().RenderCameras();
        Picture picture;
        picture.width = kTestWidth;
        picture.height = kTestHeight;
        for (int y = kTestHeight - 1; y >= 0; --y)
        {
            for (int x = 0; x < kTestWidth; ++x)
            {
                const Pixel p = ReadTestPixel(x, y);
                picture.pixels.insert(picture.pixels.end(), {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b)});
            }
        }
        device->EndFrame();
        return picture;
    }

    void ExpectReference(const Picture& frame, const char* name)
    {
        const std::string reference = std::string(ZANTH_TEST_DATA_DIR) + "/humanoid/" + name;
        if (std::getenv("ZANTH_UPDATE_REFERENCE") != nullptr)
        {
            ASSERT_TRUE(WritePNG(reference, frame)) << reference;
        }
        const Picture expected = ReadPNG(reference);
        ASSERT_EQ(expected.width, kTestWidth) << "no reference picture at " << reference;
        EXPECT_EQ(CountDifferent(frame, expected, 2), 0) << name;
    }

    memory::KinovelAllocator allocator{kMemAnimation};
    GfxDeviceGLES30* device = nullptr;
    TimeManager* time = nullptr;
};
} // namespace

TEST_F(HumanoidPixels, AMuscleClipWithALookAtMatchesTheReferenceFrames)
{
    GameObject& eye = MakeMainCamera();
    eye.GetTransform().SetPosition(Vector3f(0, 0.95f, -10));
    eye.QueryComponent<Camera>()->SetOrthographicSize(1.1f);
    Animator& animator = Humanoid();
    const Picture start = Frame(animator, 0.05);
    ExpectReference(start, "start.png");
    ExpectReference(Frame(animator, 0.5), "middle.png");
    const Picture end = Frame(animator, 0.95);
    ExpectReference(end, "end.png");
    // Something moved, and the figure is on the frame.
    EXPECT_GT(CountDifferent(start, end, 2), 20);
    int lit = 0;
    for (size_t i = 0; i < end.pixels.size(); i += 3)
        lit += end.pixels[i] > 128;
    EXPECT_GT(lit, 100);
}
