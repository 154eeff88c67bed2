/*
 * Builds the assets the tour's levels share and places objects, cameras, lights and scripts into a
 * single level. Shared assets pass through TourBuild, which enters each in the shared data file,
 * the preload list and its own asset list; objects and their components go to the level's DataFile
 * instead. The placing helpers read TourBuild's pointers when called, so the shader, mesh and
 * script fields a helper uses must be filled in beforehand. Larger helpers stack on smaller ones:
 * a static box is a box, which is an object plus a cube renderer. Failures to make a script or
 * read a shader come back as null or false for the caller to pass on.
 */
#include "Tools/DataBuilder/Tour/TourBuild.h"

#include <cstdint>
#include <functional>

#include "Foundation/Files/File.h"
#include "Foundation/Logging/LogAssert.h"
#include "Game/Tour/TourBehaviours.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/DataFile.h"
#include "Tools/DataBuilder/ScriptBehaviourWriter.h"
#include "Tools/DataBuilder/TerrainPrefabs.h"

namespace TourData
{
ScriptAsset* TourBuild::Script(ScriptingClassPtr klass)
{
    // The ID is drawn before the script is made because AddScriptAsset writes under it. That is
    // also why this path calls Record with the same ID instead of going through Listed.
    const int32_t localID = shared.NextID();
    ScriptAsset* script = AddScriptAsset(shared.Writer(), localID, klass);
    // Leaving here keeps a failed script out of the record and out of both lists, so neither ever
    // holds a null from this method.
    if (script == nullptr)
        return nullptr;
    scene.Keep(script);
    shared.Record(localID, *script);
    // These two pushes repeat what Preloaded does; keep them in step with it, so that the preload
    // list and the asset list gain the same entries in the same order.
    preload.m_Assets.push_back(PPtr<Object>(script));
    assets.push_back(script);
    return script;
}

Material* TourBuild::Lit(const char* name, const ColorRGBAf& colour)
{
    // Asset registers the material while it is still blank, and the name, shader and colour are
    // filled in afterwards through the same pointer.
    Material* material = Asset(Make<Material>());
    material->SetName(name);
    material->SetShader(litShader);
    FastPropertyName property;
    property.Init("_Color");
    material->GetSavedProperties().m_Colors[property] = colour;
    return material;
}

// Angles across these helpers are in degrees, while EulerToQuaternion is fed radians: 90 becomes
// about 1.5708.
Quaternionf Turn(const Vector3f& degrees) { return EulerToQuaternion(degrees * kDegrees); }

// A small integer hash: the tour's "noise" is the same on every machine.
float Hash01(int x, int y, int seed)
{
    // Unsigned arithmetic wraps by definition, so large or negative coordinates are fine and give
    // the same bits everywhere. Signed types here would make overflow undefined.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Folds the high half into the low 16 bits and divides by the largest 16-bit value, so the
    // range is 0 to 1 with both ends included. Code that scales the result into an index has to
    // allow for exactly 1. Hash01(0, 0, 0) stays zero through every step and gives 0.
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// A box of 24 vertices (a normal per face) around the centre, each vertex on the bone when a skin is given.
void AppendBox(std::vector<Vector3f>& positions, std::vector<Vector3f>& normals, std::vector<uint16_t>& indices,
               const Vector3f& centre, const Vector3f& size, std::vector<BoneInfluence>* skin, int bone)
{
    // Appends to whatever the arrays already hold, so several boxes can share one mesh. On entry,
    // normals, and skin when given, must be as long as positions, or the entries no longer line up
    // by vertex.
    const Vector3f axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3f& n : axes)
    {
        // u must not be parallel to n, or the cross product below would be zero and the face would
        // collapse to a line. The y faces therefore take x as u, and the others take y.
        const Vector3f u = n.y != 0 ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0);
        const Vector3f v = Cross(n, u);
        // Indices are 16-bit, so a shared vertex array has to stay within 65536 vertices: at 24 a
        // box, that is 2730 boxes.
        const uint16_t base = uint16_t(positions.size());
        for (int c = 0; c < 4; ++c)
        {
            // The corners run round the face as (-,-), (+,-), (+,+), (-,+) in u and v. For n =
            // (1,0,0), u is y and v is z, so corner 0 of a unit box at the origin is (0.5, -0.5,
            // -0.5). MakeTexturedCube relies on this order.
            const float su = (c == 0 || c == 3) ? -0.5f : 0.5f;
            const float sv = c < 2 ? -0.5f : 0.5f;
            const Vector3f corner = n * 0.5f + u * su + v * sv;
            positions.push_back(centre + Scale(corner, size));
            normals.push_back(n);
            if (skin != nullptr)
            {
                // Value initialisation zeroes the other influences, so the single bone carries the
                // full weight of 1.
                BoneInfluence influence{};
                influence.boneIndex[0] = bone;
                influence.weight[0] = 1.0f;
                skin->push_back(influence);
            }
        }
        // Two triangles split the quad along its 0-2 diagonal. Since v is n cross u, both wind the
        // same way about the outward normal on all six faces; reordering corners or indices would
        // turn faces inside out.
        indices.insert(indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)});
    }
}

// The cube has edges of length 1, so an object's local scale is directly its box size. AddBox and
// AddStatic depend on that.
Mesh* MakeCube(TourBuild& build)
{
    std::vector<Vector3f> positions, normals;
    std::vector<uint16_t> indices;
    AppendBox(positions, normals, indices, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Mesh* mesh = build.Asset(Make<Mesh>());
    mesh->SetName("TourCube");
    mesh->SetVertices(positions.data(), uint32_t(positions.size()));
    mesh->SetNormals(normals.data(), uint32_t(normals.size()));
    mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    mesh->RecalculateBounds();
    return mesh;
}

// The cube with a texture coordinate per face corner, for textured materials.
Mesh* MakeTexturedCube(TourBuild& build)
{
    std::vector<Vector3f> positions, normals;
    std::vector<uint16_t> indices;
    AppendBox(positions, normals, indices, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    std::vector<Vector2f> uvs;
    for (size_t i = 0; i < positions.size(); ++i)
    {
        // AppendBox emits four vertices a face, so i % 4 recovers its corner number. The
        // conditions mirror the signs of su and sv there, giving (0,0), (1,0), (1,1), (0,1) on
        // each face; change both places together.
        const int c = int(i % 4);
        uvs.push_back(Vector2f((c == 0 || c == 3) ? 0.0f : 1.0f, c < 2 ? 0.0f : 1.0f));
    }
    Mesh* mesh = build.Asset(Make<Mesh>());
    mesh->SetName("TourTexturedCube");
    mesh->SetVertices(positions.data(), uint32_t(positions.size()));
    mesh->SetNormals(normals.data(), uint32_t(normals.size()));
    mesh->SetUv(0, uvs.data(), uint32_t(uvs.size()));
    mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    mesh->RecalculateBounds();
    return mesh;
}

GameObject& AddObject(TourBuild& build, DataFile& level, const char* name, const Vector3f& position,
                      const Vector3f& degrees, const Vector3f& scale)
{
    GameObject& object = build.scene.AddGameObject(level, name, position);
    object.GetTransform().SetLocalRotation(Turn(degrees));
    object.GetTransform().SetLocalScale(scale);
    return object;
}

// The cube mesh drawn on the object with the material.
void AddCubeRenderer(TourBuild& build, DataFile& level, GameObject& object, Material* material)
{
    build.scene.AddComponent<MeshFilter>(level, object).SetSharedMesh(build.cube);
    MeshRenderer& renderer = build.scene.AddComponent<MeshRenderer>(level, object);
    // The slot count is set first so that slot 0 exists when the material is assigned to it.
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material, 0);
}

// The textured cube drawn on the object with the material.
void AddTexturedRenderer(TourBuild& build, DataFile& level, GameObject& object, Material* material)
{
    build.scene.AddComponent<MeshFilter>(level, object).SetSharedMesh(build.texturedCube);
    MeshRenderer& renderer = build.scene.AddComponent<MeshRenderer>(level, object);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material, 0);
}

// A lit box drawn with the material.
GameObject& AddBox(TourBuild& build, DataFile& level, const char* name, const Vector3f& position, const Vector3f& size,
                   Material* material, const Vector3f& degrees)
{
    // AddObject takes rotation before scale, so the size goes last here although this function's
    // own parameters put it before the angles.
    GameObject& object = AddObject(build, level, name, position, degrees, size);
    AddCubeRenderer(build, level, object, material);
    return object;
}

// A lit box under the parent at the local position.
GameObject& AddChildBox(TourBuild& build, DataFile& level, const char* name, Transform& parent, const Vector3f& position,
                        const Vector3f& size, Material* material, const Vector3f& degrees)
{
    GameObject& object = build.scene.AddChild(level, name, parent, position);
    object.GetTransform().SetLocalRotation(Turn(degrees));
    // The parent's scale applies on top of this one. Under an unrotated parent scaled 2 in x, a
    // child of size 0.5 ends up 1 wide, and its local x offset doubles too.
    object.GetTransform().SetLocalScale(size);
    AddCubeRenderer(build, level, object, material);
    return object;
}

ScriptBehaviour* AddBehaviour(DataFile& level, GameObject& object, ScriptAsset& script,
                              const std::function<void(ScriptingObjectPtr)>& fields)
{
    const int32_t localID = level.NextID();
    ScriptBehaviour* behaviour = AddScriptBehaviour(level.Writer(), localID, object, script, fields);
    // Only a behaviour that was really made is recorded in the level; callers see the failure as
    // null. Unlike shared scripts, it joins neither the preload list nor the asset list.
    if (behaviour != nullptr)
        level.Record(localID, *behaviour);
    return behaviour;
}

// The level's perspective camera clearing to the sky colour; its pose is the flight's start, if it flies.
GameObject& AddCamera(TourBuild& build, DataFile& level, const Vector3f& position, const Vector3f& degrees,
                      const ColorRGBAf& sky)
{
    GameObject& object = AddObject(build, level, "Main Camera", position, degrees);
    Camera& camera = build.scene.AddComponent<Camera>(level, object);
    camera.SetOrthographic(false);
    camera.SetFov(50.0f);
    camera.SetNear(0.3f);
    // Geometry beyond 300 units or nearer than 0.3 is clipped, which bounds how large a level may
    // be laid out.
    camera.SetFar(300.0f);
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetBackgroundColor(sky);
    return object;
}

// Flies the object between two poses over the seconds (eased at both ends unless steady).
bool AddFlight(TourBuild& build, DataFile& level, GameObject& object, const Vector3f& from, const Vector3f& fromDegrees,
               const Vector3f& to, const Vector3f& toDegrees, float seconds, bool steady)
{
    // The lambda captures by reference, so it must run before AddBehaviour returns. The cast holds
    // only while build.flight is the script of Tour::Flight. The object's own transform is left
    // alone: the caller places it at the starting pose.
    return AddBehaviour(level, object, *build.flight, [&](ScriptingObjectPtr instance) {
        auto* flight = static_cast<Tour::Flight*>(instance);
        flight->from = ZanthEngine::Vector3(from.x, from.y, from.z);
        flight->to = ZanthEngine::Vector3(to.x, to.y, to.z);
        // Angles are stored as plain degrees, not passed through Turn.
        flight->fromAngles = ZanthEngine::Vector3(fromDegrees.x, fromDegrees.y, fromDegrees.z);
        flight->toAngles = ZanthEngine::Vector3(toDegrees.x, toDegrees.y, toDegrees.z);
        flight->seconds = seconds;
        flight->steady = steady;
    }) != nullptr;
}

// A material of a tour shader with one colour.
Material* Tinted(TourBuild& build, const char* name, Shader* shader, const ColorRGBAf& colour)
{
    Material* material = build.Asset(Make<Material>());
    material->SetName(name);
    material->SetShader(shader);
    FastPropertyName property;
    property.Init("_Color");
    material->GetSavedProperties().m_Colors[property] = colour;
    return material;
}

// The sun and the level's render settings (their ambient light; fog and the like for the caller to set);
// the sun casts hard shadows if asked.
RenderSettings* AddSunAndSettings(TourBuild& build, DataFile& level, const Vector3f& sunDegrees, const ColorRGBAf& sun,
                                  const ColorRGBAf& ambient, bool shadows, int shadowResolution)
{
    // A directional light shines along its rotation, so the position has no effect on the
    // lighting.
    GameObject& light = AddObject(build, level, "Sun", Vector3f(0, 10, 0), sunDegrees);
    Light& component = build.scene.AddComponent<Light>(level, light);
    component.m_Type = kDirectionalLight;
    component.m_Color = sun;
    component.m_Intensity = 1.0f;
    // Without shadows the resolution argument is ignored and the light keeps its default shadow
    // settings.
    if (shadows)
    {
        component.m_Shadows.m_Type = 1;
        component.m_Shadows.m_Strength = 0.6f;
        component.m_Shadows.m_Resolution = shadowResolution;
    }
    // Kept and added to the level directly, not through Asset, because these settings belong to
    // one level and must not enter the shared file or preload list.
    RenderSettings* settings = build.scene.Keep(Make<RenderSettings>());
    settings->m_AmbientLight = ambient;
    level.Add(*settings);
    return settings;
}

// Those and the director that moves on after the level's seconds. Null when the director could not be made.
RenderSettings* AddLevelBasics(TourBuild& build, DataFile& level, const Vector3f& sunDegrees, const ColorRGBAf& sun,
                               const ColorRGBAf& ambient, bool shadows, int shadowResolution)
{
    RenderSettings* settings = AddSunAndSettings(build, level, sunDegrees, sun, ambient, shadows, shadowResolution);
    GameObject& director = AddObject(build, level, "Director", Vector3f(0, 0, 0));
    const bool directed = AddBehaviour(level, director, *build.director, [](ScriptingObjectPtr instance) {
        static_cast<Tour::TourDirector*>(instance)->seconds = kTourLevelSeconds;
    }) != nullptr;
    // The sun and settings are already in the level when this returns null, so null means the
    // level build failed, not that nothing was added. Check it before setting fog.
    return directed ? settings : nullptr;
}

GameObject& AddStatic(TourBuild& build, DataFile& level, const char* name, const Vector3f& position, const Vector3f& size,
                      Material* material)
{
    GameObject& object = AddBox(build, level, name, position, size, material);
    // The collider size is in local space and is scaled by the transform. A size of 1 thus matches
    // the drawn cube exactly; passing the box size here would apply it twice.
    build.scene.AddComponent<BoxCollider>(level, object).m_Size = Vector3f(1, 1, 1);
    return object;
}

Texture2D* MakeTexture(TourBuild& build, const char* name, int size, const std::function<ColorRGBA32(int x, int y)>& pixel)
{
    // MakeImage is handed the made objects itself, so Listed is used; Asset would keep the texture
    // a second time.
    Texture2D* texture = build.Listed(MakeImage(build.scene, name, size, size, pixel));
    texture->SetFilterMode(kTexFilterBilinear);
    return texture;
}

// A height curve at the path: the rest height on even keys, the other on odd ones, a key each step
// over four steps (zero slopes: it eases through each key).
Vector3Curve BobCurve(const std::string& path, float step, float rest, float other)
{
    Vector3Curve bob;
    bob.path = path;
    const Vector3f flat(0, 0, 0);
    // Five keys span four steps. With step 0.5, rest 1 and other 1.5, the times 0, 0.5, 1, 1.5, 2
    // get heights 1, 1.5, 1, 1.5, 1. Starting and ending at rest lets the curve loop without a
    // jump. x and z are keyed to 0 throughout.
    for (int i = 0; i <= 4; ++i)
        bob.curve.AddKey(KeyframeTpl<Vector3f>(step * float(i), Vector3f(0, i % 2 ? other : rest, 0), flat, flat));
    return bob;
}

// The clip, playing on its own from the start, on an animation component of the object.
void AddLegacyAnimation(TourBuild& build, DataFile& level, GameObject& object, AnimationClip* clip)
{
    Animation& animation = build.scene.AddComponent<Animation>(level, object);
    animation.m_Animation = PPtr<AnimationClip>(clip);
    // The clip is both the default and the sole entry in the list. It is only referenced here, so
    // registering it in a data file is up to the caller.
    animation.m_Animations = {PPtr<AnimationClip>(clip)};
    animation.m_PlayAutomatically = true;
}

bool ReadShader(TourBuild& build, const char* file, const char* name, Shader*& shader)
{
    EngineString text;
    const std::string path = std::string(ZANTH_SAMPLE_SHADERS_DIR) + "/" + file;
    // Reading comes before the shader is made, so a failed read adds no empty shader to the shared
    // file and leaves the caller's pointer as it was.
    if (!ReadStringFromFile(&text, path))
    {
        ZANTH_LOG_ERROR("Could not read %s", path.c_str());
        return false;
    }
    shader = build.Asset(Make<Shader>());
    shader->SetText(text);
    shader->SetName(name);
    return true;
}
} // namespace TourData
