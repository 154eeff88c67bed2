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
#include "Runtime/Kinovel/HumanClipEvaluation.h"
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
        // Built once a process: building the tables again would drop every handler.
        BuildMessageTablesOnce();
    }
    void SetUp() override
    {
        RenderingApiTest::SetUp();
        device = StartHeadlessFrames();
        if (device == nullptr)
            GTEST_SKIP() << "no headless OpenGL ES 3 context";
        time = UseTestClock();
    }

    // The figure playing a second of waving its right arm up, bending a knee and leaning.
    Animator& Humanoid()
    {
        Avatar& avatar = *Make<Avatar>();
        AnimatorTesting::FillHumanoid(avatar);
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
        Mesh& figure = AnimatorTesting::MakeStickFigure(*avatar.GetAsset());
        Keep(&figure);
        renderer->SetMesh(&figure);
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
