#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Player/PreloadData.h"
#include "Tools/DataBuilder/DataFile.h"
#include "Tools/DataBuilder/TourLevels.h"

class AnimationClip;
class Material;
class Mesh;
class RenderSettings;
class ScriptAsset;
class ScriptBehaviour;
class Shader;
class Texture2D;
struct BoneInfluence;

// What the tour's levels share: the build's assets and the helpers every level places its objects with.
// Each level is a file of its own beside this one, its builder declared at the end.
namespace TourData
{
constexpr float kDegrees = 3.14159265f / 180.0f;

// What the levels share, every piece in shared0 and in its preload list.
class TourBuild
{
public:
    TourBuild(MadeObjects& made, DataFile& shared0, PreloadData& preload0) : scene(made), shared(shared0), preload(preload0) {}

    template<class T>
    T* Asset(T* object)
    {
        return Listed(scene.Keep(object));
    }
    // An asset already kept by the made objects.
    template<class T>
    T* Listed(T* object)
    {
        shared.Add(*object);
        return Preloaded(object);
    }
    // An asset already in shared0, listed for preloading.
    template<class T>
    T* Preloaded(T* object)
    {
        preload.m_Assets.push_back(PPtr<Object>(object));
        assets.push_back(object);
        return object;
    }
    ScriptAsset* Script(ScriptingClassPtr klass);
    // A material of the lit shader in the colour (straight into the saved properties: the shader is
    // parsed by the player only).
    Material* Lit(const char* name, const ColorRGBAf& colour);

    MadeObjects& scene;
    DataFile& shared;
    PreloadData& preload;
    std::vector<Object*> assets;
    Shader* litShader = nullptr;
    Shader* vertexColorShader = nullptr;
    Shader* texturedShader = nullptr;
    Mesh* cube = nullptr;
    Mesh* texturedCube = nullptr;
    ScriptAsset* director = nullptr;
    ScriptAsset* flight = nullptr;
    ScriptAsset* rayProbe = nullptr;
    ScriptAsset* seeker = nullptr;
    ScriptAsset* greeter = nullptr;
    ScriptAsset* terrain = nullptr;
    ScriptAsset* colorFilter = nullptr;
    Shader* tintShader = nullptr;
    Shader* projectorShader = nullptr;
    Shader* treeLeaves = nullptr;
    ScriptAsset* cameraScreen = nullptr;
    ScriptAsset* networkCube = nullptr;
    ScriptAsset* handover = nullptr;
};

Quaternionf Turn(const Vector3f& degrees);
// A small integer hash: the tour's "noise" is the same on every machine.
float Hash01(int x, int y, int seed);
// A box of 24 vertices (a normal per face) around the centre, each vertex on the bone when a skin is given.
void AppendBox(std::vector<Vector3f>& positions, std::vector<Vector3f>& normals, std::vector<uint16_t>& indices,
               const Vector3f& centre, const Vector3f& size, std::vector<BoneInfluence>* skin = nullptr, int bone = 0);
Mesh* MakeCube(TourBuild& build);
// The cube with a texture coordinate per face corner, for textured materials.
Mesh* MakeTexturedCube(TourBuild& build);
GameObject& AddObject(TourBuild& build, DataFile& level, const char* name, const Vector3f& position,
                      const Vector3f& degrees = Vector3f(0, 0, 0), const Vector3f& scale = Vector3f(1, 1, 1));
// The cube mesh drawn on the object with the material.
void AddCubeRenderer(TourBuild& build, DataFile& level, GameObject& object, Material* material);
// The textured cube drawn on the object with the material.
void AddTexturedRenderer(TourBuild& build, DataFile& level, GameObject& object, Material* material);
// A lit box drawn with the material.
GameObject& AddBox(TourBuild& build, DataFile& level, const char* name, const Vector3f& position, const Vector3f& size,
                   Material* material, const Vector3f& degrees = Vector3f(0, 0, 0));
// A lit box under the parent at the local position.
GameObject& AddChildBox(TourBuild& build, DataFile& level, const char* name, Transform& parent, const Vector3f& position,
                        const Vector3f& size, Material* material, const Vector3f& degrees = Vector3f(0, 0, 0));
ScriptBehaviour* AddBehaviour(DataFile& level, GameObject& object, ScriptAsset& script,
                              const std::function<void(ScriptingObjectPtr)>& fields = {});
// The level's perspective camera clearing to the sky colour; its pose is the flight's start, if it flies.
GameObject& AddCamera(TourBuild& build, DataFile& level, const Vector3f& position, const Vector3f& degrees,
                      const ColorRGBAf& sky);
// Flies the object between two poses over the seconds (eased at both ends unless steady).
bool AddFlight(TourBuild& build, DataFile& level, GameObject& object, const Vector3f& from, const Vector3f& fromDegrees,
               const Vector3f& to, const Vector3f& toDegrees, float seconds, bool steady = false);
// A material of a tour shader with one colour.
Material* Tinted(TourBuild& build, const char* name, Shader* shader, const ColorRGBAf& colour);
// The sun and the level's render settings (their ambient light; fog and the like for the caller to set);
// the sun casts hard shadows if asked, at the shadow resolution given (-1: the quality level's).
RenderSettings* AddSunAndSettings(TourBuild& build, DataFile& level, const Vector3f& sunDegrees, const ColorRGBAf& sun,
                                  const ColorRGBAf& ambient, bool shadows = false, int shadowResolution = -1);
// Those and the director that moves on after the level's seconds. Null when the director could not be made.
RenderSettings* AddLevelBasics(TourBuild& build, DataFile& level, const Vector3f& sunDegrees, const ColorRGBAf& sun,
                               const ColorRGBAf& ambient, bool shadows = false, int shadowResolution = -1);
// A lit box with a box collider that nothing moves.
GameObject& AddStatic(TourBuild& build, DataFile& level, const char* name, const Vector3f& position, const Vector3f& size,
                      Material* material);
// A square bilinear texture of the given pixels, in shared0.
Texture2D* MakeTexture(TourBuild& build, const char* name, int size, const std::function<ColorRGBA32(int x, int y)>& pixel);
// A height curve at the path: the rest height on even keys, the other on odd ones, a key each step
// over four steps (zero slopes: it eases through each key).
Vector3Curve BobCurve(const std::string& path, float step, float rest, float other);
// The clip, playing on its own from the start, on an animation component of the object.
void AddLegacyAnimation(TourBuild& build, DataFile& level, GameObject& object, AnimationClip* clip);
// A shader of the data builder's folder read into shared0 under the name; false (logged) when unreadable.
bool ReadShader(TourBuild& build, const char* file, const char* name, Shader*& shader);
// A humanoid walking until its greeter's trigger makes it wave, its head turned to lookAt (CharacterLevel.cpp).
bool AddGreeter(TourBuild& build, DataFile& level, const Vector3f& position, float yaw, const char* lookAt,
                float waveAfter = 2.0f);

// The levels, a file each, in the tour's order: false when an asset could not be made.
bool BuildTerrainLevel(TourBuild& build, DataFile& level);
bool BuildCharacterLevel(TourBuild& build, DataFile& level);
bool BuildPhysicsLevel(TourBuild& build, DataFile& level);
bool BuildLegacyLevel(TourBuild& build, DataFile& level);
bool BuildProceduralLevel(TourBuild& build, DataFile& level);
bool BuildEffectsLevel(TourBuild& build, DataFile& level);
bool BuildNetworkLevel(TourBuild& build, DataFile& level);
bool BuildLightsLevel(TourBuild& build, DataFile& level);
} // namespace TourData
