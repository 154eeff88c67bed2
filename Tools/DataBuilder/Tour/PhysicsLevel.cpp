#include "Tools/DataBuilder/Tour/TourBuild.h"

#include <cstdint>

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/Joints.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tools/DataBuilder/DataFile.h"

namespace TourData
{
namespace
{
// A body of the cube mesh (scaled to its size) or a sphere's collider around it; a constant torque or
// push sends it over the edge of its step.
void AddBody(TourBuild& build, DataFile& level, const Vector3f& position, float size, const Vector3f& degrees, Material* material,
             const Vector3f& torque)
{
    GameObject& object = AddBox(build, level, "Body", position, Vector3f(size, size, size), material, degrees);
    build.scene.AddComponent<BoxCollider>(level, object).m_Size = Vector3f(1, 1, 1);
    Rigidbody& body = build.scene.AddComponent<Rigidbody>(level, object);
    body.SetMass(1.0f);
    body.SetAngularDrag(0.5f);
    build.scene.AddComponent<ConstantForce>(level, object).m_Torque = torque;
}

// A seeded fountain of sparks, yellow turning red as they age.
void AddFountain(TourBuild& build, DataFile& level, const Vector3f& position, Material* material)
{
    GameObject& object = AddObject(build, level, "Fountain", position, Vector3f(-90, 0, 0));
    ParticleSystem& system = build.scene.AddComponent<ParticleSystem>(level, object);
    system.GetSettings().randomSeed = 9797;
    system.m_InitialModule.startLifetime.scalar = 1.6f;
    system.m_InitialModule.startSpeed.scalar = 4.0f;
    system.m_InitialModule.startSize.scalar = 0.12f;
    system.m_InitialModule.gravityModifier = 0.6f;
    system.m_ShapeModule.type = kShapeCone;
    system.m_ShapeModule.angle = 15.0f;
    system.m_ShapeModule.radius = 0.1f;
    system.m_EmissionModule.rate.scalar = 40.0f;
    ColorModule& color = *system.m_ColorModule;
    color.enabled = true;
    color.gradient.minMaxState = kMMGGradient;
    color.gradient.maxGradient.key[0] = ColorRGBA32(255, 240, 90, 255);
    color.gradient.maxGradient.key[1] = ColorRGBA32(230, 50, 30, 255);
    ParticleSystemRenderer& renderer = *object.QueryComponent<ParticleSystemRenderer>();
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material, 0);
    level.Add(renderer);
}

// A spray of drops thrown up from the floor that collide with the world and die where they hit, each
// bursting into a splash of the death sub-emitter (a child that never emits on its own).
void AddSpray(TourBuild& build, DataFile& level, const Vector3f& position, Material* material)
{
    GameObject& object = AddObject(build, level, "Spray", position, Vector3f(-70, 90, 0));
    ParticleSystem& spray = build.scene.AddComponent<ParticleSystem>(level, object);
    spray.GetSettings().randomSeed = 9798;
    spray.m_InitialModule.startLifetime.scalar = 4.0f;
    spray.m_InitialModule.startSpeed.scalar = 5.0f;
    spray.m_InitialModule.startSize.scalar = 0.1f;
    spray.m_InitialModule.startColor.maxColor = ColorRGBA32(100, 180, 255, 255);
    spray.m_InitialModule.gravityModifier = 1.0f;
    spray.m_ShapeModule.type = kShapeCone;
    spray.m_ShapeModule.angle = 12.0f;
    spray.m_ShapeModule.radius = 0.05f;
    spray.m_EmissionModule.rate.scalar = 12.0f;
    CollisionModule& collision = *spray.m_CollisionModule;
    collision.enabled = true;
    collision.type = 1;
    collision.energyLossOnCollision = 1.0f;
    collision.particleRadius = 0.05f;

    GameObject& splashObject = build.scene.AddChild(level, "Splash", object.GetTransform(), Vector3f(0, 0, 0));
    ParticleSystem& splash = build.scene.AddComponent<ParticleSystem>(level, splashObject);
    splash.GetSettings().randomSeed = 9799;
    splash.GetSettings().playOnAwake = false;
    splash.GetSettings().moveWithTransform = false;
    splash.m_InitialModule.startLifetime.scalar = 0.5f;
    splash.m_InitialModule.startSpeed.scalar = 1.5f;
    splash.m_InitialModule.startSize.scalar = 0.06f;
    splash.m_InitialModule.startColor.maxColor = ColorRGBA32(215, 240, 255, 255);
    splash.m_InitialModule.gravityModifier = 0.5f;
    splash.m_ShapeModule.type = kShapeHemisphere;
    splash.m_ShapeModule.radius = 0.05f;
    splash.m_EmissionModule.rate.scalar = 0.0f;
    splash.m_EmissionModule.m_BurstCount = 1;
    splash.m_EmissionModule.time[0] = 0.0f;
    splash.m_EmissionModule.cnt[0] = 6;
    spray.m_SubModule->enabled = true;
    spray.m_SubModule->subEmitterDeath = PPtr<ParticleSystem>(&splash);
    for (GameObject* owner : {&object, &splashObject})
    {
        ParticleSystemRenderer& renderer = *owner->QueryComponent<ParticleSystemRenderer>();
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(material, 0);
        level.Add(renderer);
    }
}

// A door hung on a hinge at its left edge, free between shut and its limit, and a heavy block pushed
// along the floor into it by a constant force: the block swings it open as it goes through.
void AddDoor(TourBuild& build, DataFile& level, const Vector3f& hinge, Material* frame, Material* panel, Material* ram)
{
    AddStatic(build, level, "DoorPost", hinge + Vector3f(-0.2f, 1.1f, 0), Vector3f(0.2f, 2.2f, 0.2f), frame);
    GameObject& door = AddBox(build, level, "Door", hinge + Vector3f(0.6f, 1.0f, 0), Vector3f(1.2f, 2.0f, 0.1f), panel);
    build.scene.AddComponent<BoxCollider>(level, door).m_Size = Vector3f(1, 1, 1);
    Rigidbody& body = build.scene.AddComponent<Rigidbody>(level, door);
    body.SetMass(2.0f);
    body.SetUseGravity(false);
    // Stiff on its hinge, so it stays about where the block leaves it.
    body.SetAngularDrag(4.0f);
    HingeJoint& joint = build.scene.AddComponent<HingeJoint>(level, door);
    joint.m_Anchor = Vector3f(-0.5f, 0, 0);
    joint.m_Axis = Vector3f(0, 1, 0);
    joint.m_UseLimits = true;
    joint.m_Limits.min = -75.0f;
    joint.m_Limits.max = 0.0f;

    GameObject& block = AddBox(build, level, "Ram", hinge + Vector3f(0.75f, 0.3f, -1.6f), Vector3f(0.6f, 0.6f, 0.6f), ram);
    build.scene.AddComponent<BoxCollider>(level, block).m_Size = Vector3f(1, 1, 1);
    Rigidbody& weight = build.scene.AddComponent<Rigidbody>(level, block);
    weight.SetMass(3.0f);
    weight.SetAngularDrag(5.0f);
    build.scene.AddComponent<ConstantForce>(level, block).m_Force = Vector3f(0, 0, 30.0f);
}

// A square of cloth, a grid of cells facing -z, its top edge in a bar it hangs from, blown by a steady wind.
void AddCloth(TourBuild& build, DataFile& level, const Vector3f& centre, float side, Material* bar, Material* cloth)
{
    AddStatic(build, level, "ClothBar", centre + Vector3f(0, side / 2.0f, 0), Vector3f(side + 0.4f, 0.12f, 0.12f), bar);
    constexpr int kCells = 10;
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uvs;
    std::vector<uint16_t> triangles;
    for (int y = 0; y <= kCells; ++y)
        for (int x = 0; x <= kCells; ++x)
        {
            const float u = float(x) / kCells, v = float(y) / kCells;
            positions.emplace_back((u - 0.5f) * side, (v - 0.5f) * side, 0.0f);
            normals.emplace_back(0.0f, 0.0f, -1.0f);
            uvs.emplace_back(u, v);
        }
    for (int y = 0; y < kCells; ++y)
        for (int x = 0; x < kCells; ++x)
        {
            const uint16_t a = uint16_t(y * (kCells + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + kCells + 1), d = uint16_t(c + 1);
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    Mesh* mesh = build.Asset(Make<Mesh>());
    mesh->SetName("ClothSquare");
    mesh->SetVertices(positions.data(), uint32_t(positions.size()));
    mesh->SetNormals(normals.data(), uint32_t(normals.size()));
    mesh->SetUv(0, uvs.data(), uint32_t(uvs.size()));
    mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    mesh->RecalculateBounds();

    GameObject& sheet = AddObject(build, level, "Cloth", centre);
    InteractiveCloth& component = build.scene.AddComponent<InteractiveCloth>(level, sheet);
    component.m_Mesh = PPtr<Mesh>(mesh);
    component.m_BendingStiffness = 0.5f;
    component.m_ExternalAcceleration = Vector3f(4.0f, 0, 2.0f);
    ClothAttachment attachment;
    attachment.m_Collider = PPtr<Collider>(AddStatic(build, level, "ClothHold", centre + Vector3f(0, side / 2.0f, 0),
                                                     Vector3f(side + 0.2f, 0.1f, 0.1f), bar)
                                               .QueryComponent<Collider>());
    component.m_AttachedColliders.push_back(attachment);
    ClothRenderer& renderer = build.scene.AddComponent<ClothRenderer>(level, sheet);
    renderer.m_PauseWhenNotVisible = false;
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(cloth, 0);
}
} // namespace

// Level 3: boxes tumbling down four steps onto a floor beside a fountain of sparks, a door pushed
// open on its hinge by a sliding block, a cloth hanging in the wind from a bar and a spray of drops splashing where they
// hit the world; the camera's ray probe puts a marker where its view's centre meets a collider.
bool BuildPhysicsLevel(TourBuild& build, DataFile& level)
{
    Material* stone = build.Lit("Steps", ColorRGBAf(0.6f, 0.6f, 0.65f, 1));
    for (int i = 0; i < 4; ++i)
    {
        const float top = 3.0f - 0.75f * float(i);
        AddStatic(build, level, "Step", Vector3f(float(i), top / 2.0f, 0), Vector3f(1, top, 3), stone);
    }
    AddStatic(build, level, "Floor", Vector3f(6, -0.25f, 0), Vector3f(16, 0.5f, 8), build.Lit("Floor", ColorRGBAf(0.35f, 0.4f, 0.35f, 1)));
    const ColorRGBAf colours[] = {{0.9f, 0.3f, 0.25f, 1}, {0.25f, 0.6f, 0.9f, 1}, {0.95f, 0.8f, 0.2f, 1},
                                  {0.4f, 0.8f, 0.35f, 1}, {0.75f, 0.4f, 0.85f, 1}, {0.95f, 0.55f, 0.2f, 1}};
    const char* names[] = {"Red", "Blue", "Yellow", "Green", "Violet", "Orange"};
    for (int i = 0; i < 6; ++i)
        AddBody(build, level, Vector3f(-0.2f + 0.1f * float(i % 2), 3.4f + 0.7f * float(i), -0.9f + 0.36f * float(i)), 0.45f,
                Vector3f(10.0f * float(i), 25.0f * float(i), 5.0f), build.Lit(names[i], colours[i]), Vector3f(0, 0, -3.5f));
    AddBox(build, level, "RayMarker", Vector3f(0, -1000, 0), Vector3f(0.15f, 0.15f, 0.15f), build.Lit("Marker", ColorRGBAf(1, 1, 0.2f, 1)));
    Material* sparks = build.Asset(Make<Material>());
    sparks->SetName("Sparks");
    sparks->SetShader(build.vertexColorShader);
    AddFountain(build, level, Vector3f(7.5f, 0, -1.5f), sparks);
    AddSpray(build, level, Vector3f(4.2f, 0.05f, -2.2f), sparks);
    Material* wood = build.Lit("Wood", ColorRGBAf(0.55f, 0.35f, 0.2f, 1));
    AddDoor(build, level, Vector3f(6.9f, 0, 1.2f), wood, build.Lit("Door", ColorRGBAf(0.3f, 0.55f, 0.5f, 1)),
            build.Lit("Ram", ColorRGBAf(0.5f, 0.45f, 0.55f, 1)));
    AddCloth(build, level, Vector3f(5.5f, 2.4f, 2.5f), 2.0f, wood, build.Lit("Cloth", ColorRGBAf(0.85f, 0.25f, 0.35f, 1)));
    // A stair of three 0.2 rises in front, below the controller's step offset: the humanoid walks up it
    // by its root motion through its character controller, and never waves in this level's time.
    for (int i = 0; i < 3; ++i)
    {
        const float top = 0.2f * float(i + 1);
        AddStatic(build, level, "Stair", Vector3f(5.0f + 0.5f * float(i), top / 2.0f, -3.2f), Vector3f(0.5f, top, 1.0f), stone);
    }
    if (!AddGreeter(build, level, Vector3f(3.8f, 0, -3.2f), 90.0f, "Main Camera", 1000.0f))
        return false;

    GameObject& camera = AddCamera(build, level, Vector3f(4.5f, 3.2f, -8.5f), Vector3f(14, -8, 0), ColorRGBAf(0.12f, 0.14f, 0.2f, 1));
    if (AddBehaviour(level, camera, *build.rayProbe) == nullptr)
        return false;
    return nullptr != AddLevelBasics(build, level, Vector3f(45, -60, 0), ColorRGBAf(1, 0.97f, 0.9f, 1), ColorRGBAf(0.3f, 0.3f, 0.35f, 1));
}
} // namespace TourData
