#include "Tools/DataBuilder/Tour/TourBuild.h"

#include <cstdint>
#include <initializer_list>

#include "Game/Tour/TourBehaviours.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Figures/AnimatorFigures.h"
#include "Runtime/Kinovel/HumanClipEvaluation.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Tools/DataBuilder/DataFile.h"
#include "Tools/DataBuilder/NavigationData.h"

namespace TourData
{
namespace
{
// The walker's bones, their parents (-1: the walker itself) and rest positions in the walker's space.
struct Bone
{
    const char* name;
    int parent;
    Vector3f position;
};
const Bone kBones[] = {{"Hips", -1, {0, 1.0f, 0}},           {"ThighL", 0, {-0.15f, 1.0f, 0}}, {"ShinL", 1, {-0.15f, 0.55f, 0}},
                       {"ThighR", 0, {0.15f, 1.0f, 0}},        {"ShinR", 3, {0.15f, 0.55f, 0}},  {"ArmL", 0, {-0.33f, 1.55f, 0}},
                       {"ArmR", 0, {0.33f, 1.55f, 0}}};
constexpr int kBoneCount = int(sizeof(kBones) / sizeof(kBones[0]));

std::string BonePath(int bone)
{
    return kBones[bone].parent < 0 ? kBones[bone].name : BonePath(kBones[bone].parent) + "/" + kBones[bone].name;
}

// A figure of boxes, each box skinned to its bone: torso and head on the hips, thighs, shins with feet, arms.
Mesh* MakeFigure(TourBuild& build)
{
    std::vector<Vector3f> positions, normals;
    std::vector<uint16_t> body, limbs, head;
    std::vector<BoneInfluence> skin;
    AppendBox(positions, normals, body, Vector3f(0, 1.3f, 0), Vector3f(0.5f, 0.6f, 0.28f), &skin, 0);
    AppendBox(positions, normals, head, Vector3f(0, 1.78f, 0.02f), Vector3f(0.26f, 0.3f, 0.28f), &skin, 0);
    for (int side = 0; side < 2; ++side)
    {
        const float x = side == 0 ? -0.15f : 0.15f;
        const int thigh = side == 0 ? 1 : 3, shin = thigh + 1, arm = 5 + side;
        AppendBox(positions, normals, limbs, Vector3f(x, 0.775f, 0), Vector3f(0.18f, 0.45f, 0.18f), &skin, thigh);
        AppendBox(positions, normals, limbs, Vector3f(x, 0.3f, 0), Vector3f(0.16f, 0.5f, 0.16f), &skin, shin);
        AppendBox(positions, normals, limbs, Vector3f(x, 0.04f, 0.06f), Vector3f(0.18f, 0.08f, 0.3f), &skin, shin);
        AppendBox(positions, normals, body, Vector3f(2.0f * x + (side == 0 ? -0.03f : 0.03f), 1.24f, 0), Vector3f(0.12f, 0.62f, 0.12f),
                  &skin, arm);
    }
    Mesh* mesh = build.Asset(Make<Mesh>());
    mesh->SetName("Walker");
    mesh->SetVertices(positions.data(), uint32_t(positions.size()));
    mesh->SetNormals(normals.data(), uint32_t(normals.size()));
    mesh->SetSubMeshCount(3);
    mesh->SetIndices(body.data(), uint32_t(body.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    mesh->SetIndices(limbs.data(), uint32_t(limbs.size()), 1, kMeshTopologyTriangles, kMeshIndices16Bit);
    mesh->SetIndices(head.data(), uint32_t(head.size()), 2, kMeshTopologyTriangles, kMeshIndices16Bit);
    mesh->GetSkin() = skin;
    std::vector<Matrix4x4f>& bindPose = mesh->GetBindPose();
    for (const Bone& bone : kBones)
    {
        Matrix4x4f inverse;
        inverse.SetTranslate(-bone.position);
        bindPose.push_back(inverse);
    }
    mesh->RecalculateBounds();
    return mesh;
}

// The walk: a second's loop of swinging legs and arms about x, knees bending through the swing, the
// hips bobbing twice.
AnimationClip* MakeWalk(TourBuild& build)
{
    AnimationClip* clip = build.Asset(Make<AnimationClip>());
    clip->SetName("Walk");
    clip->m_WrapMode = kWrapLoop;
    auto swing = [&](int bone, std::initializer_list<std::pair<float, float>> keys) {
        QuaternionCurve curve;
        curve.path = BonePath(bone);
        for (const auto& [time, degrees] : keys)
            curve.curve.AddKey(KeyframeTpl<Quaternionf>(time, Turn(Vector3f(degrees, 0, 0)), Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)));
        clip->m_RotationCurves.push_back(curve);
    };
    swing(1, {{0.0f, -25}, {0.5f, 25}, {1.0f, -25}});
    swing(3, {{0.0f, 25}, {0.5f, -25}, {1.0f, 25}});
    swing(2, {{0.0f, 5}, {0.5f, 5}, {0.75f, 40}, {1.0f, 5}});
    swing(4, {{0.0f, 5}, {0.25f, 40}, {0.5f, 5}, {1.0f, 5}});
    swing(5, {{0.0f, 20}, {0.5f, -20}, {1.0f, 20}});
    swing(6, {{0.0f, -20}, {0.5f, 20}, {1.0f, -20}});
    clip->m_PositionCurves.push_back(BobCurve(BonePath(0), 0.25f, 1.0f, 1.04f));
    return clip;
}

constexpr float kAgentRadius = 0.3f, kAgentSpeed = 3.0f;

// A navigation agent on the object, sent to the target when it starts; its transform stands base offset
// above the mesh.
bool AddSeeker(TourBuild& build, DataFile& level, GameObject& object, float baseOffset, const Vector3f& target)
{
    NavMeshAgent& agent = build.scene.AddComponent<NavMeshAgent>(level, object);
    agent.m_Radius = kAgentRadius;
    agent.m_Height = 1.6f;
    agent.m_Speed = kAgentSpeed;
    agent.m_AngularSpeed = 360.0f;
    agent.m_Acceleration = 8.0f;
    agent.SetBaseOffset(baseOffset);
    return AddBehaviour(level, object, *build.seeker, [&](ScriptingObjectPtr instance) {
        static_cast<Tour::Seeker*>(instance)->target = ZanthEngine::Vector3(target.x, target.y, target.z);
    }) != nullptr;
}

// A muscle clip of the humanoid: a looping second through the channels' values (muscle indices, or the
// body's channels from kRootTChannel), the body at its rest height.
AnimationClip* MakeHumanClip(TourBuild& build, const char* name, std::vector<std::pair<int, std::vector<float>>> channels)
{
    AnimationClip* clip = Make<AnimationClip>();
    clip->SetName(name);
    clip->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    channels.push_back({kinovel::kRootTChannel + 1, std::vector<float>(channels.front().second.size(), 0.95f)});
    AnimatorFigures::FillHumanClip(*clip, channels);
    return build.Asset(clip);
}
} // namespace

// A humanoid on an animator, walking forward until its greeter sets the trigger "Wave" and the controller
// cross-fades to waving in place; its head turns toward the object named by lookAt. The walk's body goes
// 0.6 forward a second: the animator's root motion, which the character controller takes.
bool AddGreeter(TourBuild& build, DataFile& level, const Vector3f& position, float yaw, const char* lookAt,
                float waveAfter)
{
    using kinovel::kMuscleChannel;
    // Muscles: 19/27 upper legs in-out, 21/29 lower legs stretch, 34/43 shoulders and 36/45 arms down-up,
    // 38 left arm twist, 48 right forearm stretch (the humanoid's joint frames are all the identity, so the
    // muscles of the two sides turn them alike).
    AnimationClip* walk = MakeHumanClip(build, "HumanWalk",
                                        {{kMuscleChannel + 19, {0.5f, 0, -0.5f, 0, 0.5f}},
                                         {kMuscleChannel + 27, {-0.5f, 0, 0.5f, 0, -0.5f}},
                                         {kMuscleChannel + 21, {-0.1f, -0.1f, -0.1f, -0.7f, -0.1f}},
                                         {kMuscleChannel + 29, {-0.1f, -0.7f, -0.1f, -0.1f, -0.1f}},
                                         {kMuscleChannel + 36, {1, 1, 1, 1, 1}},
                                         {kMuscleChannel + 45, {-1, -1, -1, -1, -1}},
                                         {kMuscleChannel + 38, {-0.4f, 0, 0.4f, 0, -0.4f}},
                                         {kMuscleChannel + 43, {-1, -1, -1, -1, -1}},
                                         {kMuscleChannel + 34, {1, 1, 1, 1, 1}},
                                         {kinovel::kRootTChannel + 2, {0, 0.15f, 0.3f, 0.45f, 0.6f}}});
    // The start seen from the end, so each loop goes on from where the last one ended.
    walk->GetMuscleClip()->m_DeltaPose.m_RootX.t = {0, 0, -0.6f, 0};
    AnimationClip* wave = MakeHumanClip(build, "HumanWave",
                                        {{kMuscleChannel + 34, {1, 1, 1, 1, 1}},
                                         {kMuscleChannel + 36, {1, 1, 1, 1, 1}},
                                         {kMuscleChannel + 45, {1, 1, 1, 1, 1}},
                                         {kMuscleChannel + 48, {0.8f, 0.1f, 0.8f, 0.1f, 0.8f}}});
    AnimatorController* controller = Make<AnimatorController>();
    controller->SetName("Greeter");
    AnimatorFigures::FillTwoStateController(*controller, *walk, *wave, "Wave", 0.5f);
    build.Asset(controller);
    Avatar* avatar = Make<Avatar>();
    avatar->SetName("Humanoid");
    AnimatorFigures::FillHumanoid(*avatar);
    build.Asset(avatar);
    Mesh* figure = build.Asset(&AnimatorFigures::MakeStickFigure(*avatar->GetAsset(), 0.08f));
    figure->SetName("StickFigure");

    GameObject& object = AddObject(build, level, "Greeter", position, Vector3f(0, yaw, 0));
    SkinnedMeshRenderer& skinned = build.scene.AddComponent<SkinnedMeshRenderer>(level, object);
    skinned.m_Quality = 1;
    skinned.m_UpdateWhenOffscreen = true;
    skinned.SetMesh(figure);
    skinned.SetMaterialCount(1);
    skinned.SetMaterial(build.Lit("Greeter", ColorRGBAf(0.95f, 0.9f, 0.8f, 1)), 0);
    // The skeleton has no transforms of its own: the skin maps its bones through the animator.
    Animator& animator = build.scene.AddComponent<Animator>(level, object);
    animator.m_Avatar = PPtr<Avatar>(avatar);
    animator.m_Controller = PPtr<RuntimeAnimatorController>(controller);
    animator.m_HasTransformHierarchy = false;
    CharacterController& body = build.scene.AddComponent<CharacterController>(level, object);
    body.m_Height = 1.8f;
    body.m_Radius = 0.3f;
    body.m_Center = Vector3f(0, 0.9f, 0);
    return AddBehaviour(level, object, *build.greeter, [&](ScriptingObjectPtr instance) {
        auto* greeter = static_cast<Tour::Greeter*>(instance);
        greeter->seconds = waveAfter;
        greeter->lookAt = Script::NewString(lookAt);
    }) != nullptr;
}
// Level 2: a skinned figure walking its clip through the legacy animation component, three agents of the
// navigation mesh walking from one side of a block to the other, round the hole the block carves in the
// mesh, and a humanoid on an animator walking, then waving on its trigger, its head turned to the camera.
bool BuildCharacterLevel(TourBuild& build, DataFile& level)
{
    Mesh* figure = MakeFigure(build);
    AnimationClip* walk = MakeWalk(build);
    Material* materials[3] = {build.Lit("Shirt", ColorRGBAf(0.2f, 0.4f, 0.85f, 1)),
                              build.Lit("Trousers", ColorRGBAf(0.25f, 0.22f, 0.2f, 1)),
                              build.Lit("Face", ColorRGBAf(0.95f, 0.75f, 0.6f, 1))};
    AddBox(build, level, "Ground", Vector3f(0, -0.05f, 0), Vector3f(12, 0.1f, 12), build.Lit("Ground", ColorRGBAf(0.45f, 0.55f, 0.4f, 1)));
    // The floor's cells, all walkable: the block carves its own hole.
    const std::vector<const char*> floor(12, "............");
    NavGridDesc grid = NavGridFromRows(floor, 1.0f, Vector3f(-6, 0, -6));
    grid.walkableRadius = kAgentRadius;
    if (AddSceneNavigation(build.scene, level, level, grid, "CharacterNavMesh") == nullptr)
        return false;
    GameObject& block = AddBox(build, level, "Block", Vector3f(0, 0.6f, 0), Vector3f(3.0f, 1.2f, 1.2f),
                               build.Lit("Block", ColorRGBAf(0.9f, 0.5f, 0.2f, 1)));
    NavMeshObstacle& obstacle = build.scene.AddComponent<NavMeshObstacle>(level, block);
    obstacle.m_Carve = true;
    obstacle.SetRadius(0.5f);
    obstacle.SetHeight(1.0f);

    GameObject& walker = AddObject(build, level, "Walker", Vector3f(0, 0, -3.5f));
    std::vector<Transform*> bones;
    for (const Bone& bone : kBones)
    {
        Transform& parent = bone.parent < 0 ? walker.GetTransform() : *bones[size_t(bone.parent)];
        const Vector3f parentRest = bone.parent < 0 ? Vector3f(0, 0, 0) : kBones[bone.parent].position;
        bones.push_back(&build.scene.AddChild(level, bone.name, parent, bone.position - parentRest).GetTransform());
    }
    SkinnedMeshRenderer& skinned = build.scene.AddComponent<SkinnedMeshRenderer>(level, walker);
    for (Transform* bone : bones)
        skinned.m_Bones.push_back(PPtr<Transform>(bone));
    skinned.m_RootBone = PPtr<Transform>(bones[0]);
    skinned.m_Quality = 1;
    skinned.m_UpdateWhenOffscreen = true;
    skinned.SetMesh(figure);
    skinned.SetMaterialCount(3);
    for (int i = 0; i < 3; ++i)
        skinned.SetMaterial(materials[i], i);
    AddLegacyAnimation(build, level, walker, walk);
    // The figure stands on its feet: no offset.
    if (!AddSeeker(build, level, walker, 0.0f, Vector3f(0.3f, 0, 3.5f)))
        return false;

    const struct
    {
        const char* name;
        Vector3f from, to;
        ColorRGBAf colour;
    } kAgents[] = {{"Seeker A", {-2.0f, 0, -3.0f}, {2.0f, 0, 3.0f}, {0.85f, 0.25f, 0.25f, 1}},
                   {"Seeker B", {2.0f, 0, -3.0f}, {-2.0f, 0, 3.0f}, {0.95f, 0.85f, 0.25f, 1}},
                   {"Seeker C", {-0.8f, 0, -4.5f}, {-0.6f, 0, 4.5f}, {0.6f, 0.35f, 0.85f, 1}}};
    constexpr float kBodyHeight = 1.2f;
    for (const auto& agent : kAgents)
    {
        GameObject& object = AddObject(build, level, agent.name, agent.from + Vector3f(0, kBodyHeight / 2.0f, 0));
        Material* body = build.Lit(agent.name, agent.colour);
        AddChildBox(build, level, "Body", object.GetTransform(), Vector3f(0, 0, 0), Vector3f(0.5f, kBodyHeight, 0.5f), body);
        // A nose shows where it faces.
        AddChildBox(build, level, "Nose", object.GetTransform(), Vector3f(0, 0.3f, 0.3f), Vector3f(0.15f, 0.15f, 0.2f), body);
        if (!AddSeeker(build, level, object, kBodyHeight / 2.0f, agent.to))
            return false;
    }
    if (!AddGreeter(build, level, Vector3f(3.2f, 0, 1.4f), 45.0f, "Main Camera"))
        return false;
    AddCamera(build, level, Vector3f(8.5f, 7.5f, 0), Vector3f(42, -90, 0), ColorRGBAf(0.75f, 0.8f, 0.9f, 1));
    return nullptr != AddLevelBasics(build, level, Vector3f(40, -60, 0), ColorRGBAf(1, 1, 1, 1), ColorRGBAf(0.35f, 0.35f, 0.4f, 1));
}
} // namespace TourData
