#include "Tools/DataBuilder/Tour/TourBuild.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Tools/DataBuilder/DataFile.h"

namespace TourData
{
namespace
{
// Two loops of a legacy clip on one object: a second's swing about z (out to 40 degrees and back) and
// a bob of its height, written as a rotation and a position curve of the animated root itself.
AnimationClip* MakeSwing(TourBuild& build)
{
    AnimationClip* clip = build.Asset(Make<AnimationClip>());
    clip->SetName("Swing");
    clip->m_WrapMode = kWrapLoop;
    QuaternionCurve swing;
    const Quaternionf still(0, 0, 0, 0);
    for (const auto& [time, degrees] : {std::pair{0.0f, -40.0f}, {1.0f, 40.0f}, {2.0f, -40.0f}})
        swing.curve.AddKey(KeyframeTpl<Quaternionf>(time, Turn(Vector3f(0, 0, degrees)), still, still));
    clip->m_RotationCurves.push_back(swing);
    clip->m_PositionCurves.push_back(BobCurve("", 0.5f, 3.0f, 2.9f));
    return clip;
}

// A brazier's flames of the legacy particles: an ellipsoid emitter, an animator ageing them from yellow
// through red to faded smoke as they rise and grow, drawn by the legacy particle renderer.
void AddBrazier(TourBuild& build, DataFile& level, const Vector3f& position, Material* stand, Material* flames)
{
    AddBox(build, level, "Brazier", position + Vector3f(0, 0.3f, 0), Vector3f(0.5f, 0.6f, 0.5f), stand);
    GameObject& object = AddObject(build, level, "Flames", position + Vector3f(0, 0.7f, 0));
    EllipsoidParticleEmitter& emitter = build.scene.AddComponent<EllipsoidParticleEmitter>(level, object);
    emitter.m_Ellipsoid = Vector3f(0.3f, 0.05f, 0.3f);
    emitter.minSize = 0.12f, emitter.maxSize = 0.2f;
    emitter.minEnergy = 1.0f, emitter.maxEnergy = 1.6f;
    emitter.minEmission = 30.0f, emitter.maxEmission = 40.0f;
    emitter.worldVelocity = Vector3f(0, 0.8f, 0);
    emitter.rndVelocity = Vector3f(0.15f, 0.1f, 0.15f);
    emitter.rndRotation = true;
    ParticleAnimator& animator = build.scene.AddComponent<ParticleAnimator>(level, object);
    const ColorRGBA32 ages[5] = {{255, 230, 90, 255}, {255, 150, 40, 255}, {220, 60, 30, 230},
                                 {110, 90, 80, 160}, {70, 70, 70, 60}};
    std::copy(std::begin(ages), std::end(ages), animator.colorAnimation);
    animator.force = Vector3f(0, 0.6f, 0);
    animator.rndForce = Vector3f(0.4f, 0, 0.4f);
    animator.sizeGrow = 0.5f;
    animator.damping = 0.9f;
    ParticleRenderer& renderer = build.scene.AddComponent<ParticleRenderer>(level, object);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(flames, 0);
}

// A screen on a stand showing the first camera (the tour's player makes the movie beside the level its
// camera, as the player's -movieCamera does): the camera texture on a quad.
bool AddCameraScreen(TourBuild& build, DataFile& level, const Vector3f& position, float yaw)
{
    const float foot = position.y - 0.45f;
    AddBox(build, level, "Stand", Vector3f(position.x, foot * 0.5f, position.z), Vector3f(0.08f, foot, 0.08f),
           build.Lit("Stand", ColorRGBAf(0.3f, 0.3f, 0.32f, 1)));
    // A quad facing -z (the camera), the picture's bottom row at its bottom.
    const Vector3f corners[4] = {{-0.8f, -0.45f, 0}, {0.8f, -0.45f, 0}, {0.8f, 0.45f, 0}, {-0.8f, 0.45f, 0}};
    const Vector3f facing[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    const Vector2f uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
    Mesh* quad = build.Asset(Make<Mesh>());
    quad->SetName("TourScreenQuad");
    quad->SetVertices(corners, 4);
    quad->SetNormals(facing, 4);
    quad->SetUv(0, uvs, 4);
    quad->SetIndices(indices, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    quad->RecalculateBounds();
    GameObject& screen = AddObject(build, level, "Screen", position, Vector3f(0, yaw, 0));
    build.scene.AddComponent<MeshFilter>(level, screen).SetSharedMesh(quad);
    MeshRenderer& renderer = build.scene.AddComponent<MeshRenderer>(level, screen);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(Tinted(build, "Screen", build.texturedShader, ColorRGBAf(1, 1, 1, 1)), 0);
    return AddBehaviour(level, screen, *build.cameraScreen) != nullptr;
}
} // namespace

// Level 4: a pendulum of lit boxes swinging by a legacy clip on its animation component beside a
// brazier of legacy particles and a screen playing a movie through a camera texture.
bool BuildLegacyLevel(TourBuild& build, DataFile& level)
{
    AnimationClip* swing = MakeSwing(build);
    AddBox(build, level, "Ground", Vector3f(0, -0.05f, 0), Vector3f(10, 0.1f, 10), build.Lit("Ground", ColorRGBAf(0.5f, 0.45f, 0.4f, 1)));
    AddBox(build, level, "Beam", Vector3f(0, 3.1f, 0), Vector3f(3, 0.2f, 0.2f), build.Lit("Beam", ColorRGBAf(0.55f, 0.35f, 0.2f, 1)));
    GameObject& pendulum = AddObject(build, level, "Pendulum", Vector3f(0, 3.0f, 0));
    AddChildBox(build, level, "Rod", pendulum.GetTransform(), Vector3f(0, -1.1f, 0), Vector3f(0.06f, 2.0f, 0.06f),
                build.Lit("Rod", ColorRGBAf(0.8f, 0.8f, 0.85f, 1)));
    AddChildBox(build, level, "Bob", pendulum.GetTransform(), Vector3f(0, -2.25f, 0), Vector3f(0.5f, 0.5f, 0.5f),
                build.Lit("Bob", ColorRGBAf(0.9f, 0.75f, 0.2f, 1)), Vector3f(0, 45, 0));
    AddLegacyAnimation(build, level, pendulum, swing);
    Material* flames = build.Asset(Make<Material>());
    flames->SetName("Flames");
    flames->SetShader(build.vertexColorShader);
    AddBrazier(build, level, Vector3f(-2.2f, 0, 0.5f), build.Lit("Iron", ColorRGBAf(0.3f, 0.3f, 0.32f, 1)), flames);
    if (!AddCameraScreen(build, level, Vector3f(2.3f, 1.5f, 1.0f), -20.0f))
        return false;
    AddCamera(build, level, Vector3f(0, 2.0f, -6.5f), Vector3f(5, 0, 0), ColorRGBAf(0.2f, 0.18f, 0.25f, 1));
    return nullptr != AddLevelBasics(build, level, Vector3f(35, 30, 0), ColorRGBAf(1, 0.95f, 0.9f, 1), ColorRGBAf(0.3f, 0.3f, 0.35f, 1));
}
} // namespace TourData
