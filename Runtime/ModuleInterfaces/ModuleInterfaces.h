#pragma once

#include <cstdint>

// The optional engine modules as the core sees them: one process-wide interface each, installed by the
// module at start-up. Until then a do-nothing default stands in, so a player built without a module
// runs without it and callers never test for null.

// The audio module (also owns the video textures). Its per-frame steps are frame work of the phases
// FixedAudio, Audio and VideoTextures.
class Object;
class AudioDownload;
struct TreeRendererCollection;
namespace System
{
struct Object;
}

class IAudio
{
public:
    virtual ~IAudio() = default;
    // Pauses (true) or resumes (false) all audio.
    virtual void SetPause(bool paused) { (void)paused; }
    // Stops every video texture (quit).
    virtual void StopVideoTextures() {}
    // A non-additive level load is about to replace the scene.
    virtual void VideoTexturesLevelWillChange() {}
    // A script behaviour's custom filter (OnAudioFilterRead): made for the behaviour (null when it
    // cannot be), bypassed or not, and freed.
    virtual void* CreateScriptFilter(Object* behaviour)
    {
        (void)behaviour;
        return nullptr;
    }
    virtual void SetScriptFilterBypass(void* filter, bool bypass)
    {
        (void)filter;
        (void)bypass;
    }
    virtual void DestroyScriptFilter(void* filter) { (void)filter; }
    // The custom filter's unit: made when missing, or only an existing one.
    virtual void* GetOrCreateScriptFilterDSP(void* filter)
    {
        (void)filter;
        return nullptr;
    }
    virtual void* GetScriptFilterDSP(void* filter)
    {
        (void)filter;
        return nullptr;
    }
    // Clips made at run time: streaming from a download (type 0: from the URL's extension), and from a
    // finished download's bytes; null when refused.
    virtual Object* CreateAudioClipFromWWW(AudioDownload* download, bool threeD, bool stream, bool compressed, int type)
    {
        (void)download, (void)threeD, (void)stream, (void)compressed, (void)type;
        return nullptr;
    }
    virtual Object* CreateAudioClipFromWWWData(AudioDownload* download)
    {
        (void)download;
        return nullptr;
    }
    // A lower-case file extension of a sound type this platform plays.
    virtual bool IsFormatSupportedByPlatform(const char* extension)
    {
        (void)extension;
        return false;
    }
    // The audio manager's wake-up (settings changed).
    virtual void AwakeFromLoad(int mode) { (void)mode; }
};

// The other optional modules; their operations belong to the modules that implement them.
// The description of a physics height field: rows x columns samples of 32 bits each (the 16-bit
// height in bits 0..15, two 7-bit material indices in bits 16..22 and 24..30, the tessellation flag
// in bit 23), row-major, stride in bytes.
struct PhysicsHeightFieldDesc
{
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint32_t format = 0; // 0: 16-bit heights
    uint32_t sampleStride = 4;
    float convexEdgeThreshold = 4.0f;
    float thickness = 0.0f;
    float verticalExtent = 0.0f;
    uint32_t flags = 0;
    const uint32_t* samples = nullptr;
};
// The 3D physics module.
// A rigid body's state as network synchronisation reads and writes it.
struct RigidbodyState3D
{
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1};
    float velocity[3] = {0, 0, 0};
    float angularVelocity[3] = {0, 0, 0};
};
class IPhysics
{
public:
    virtual ~IPhysics() = default;
    // Moves the body to the state's pose and gives it the state's velocities.
    virtual void SetRigidbodyState(Object* body, const RigidbodyState3D& state)
    {
        (void)body, (void)state;
    }
    // The body's pose and velocities; the neutral state without a physics module.
    virtual void GetRigidbodyState(Object* body, RigidbodyState3D& state)
    {
        (void)body;
        state = RigidbodyState3D{};
    }
    // The linear velocity (x, y, z) of a rigid body; zero without a physics module.
    virtual void GetRigidbodyVelocity(Object* body, float velocity[3])
    {
        (void)body;
        velocity[0] = velocity[1] = velocity[2] = 0.0f;
    }
    // The 3D gravity (x, y, z); zero without a physics module.
    virtual void GetGravity(float gravity[3]) { gravity[0] = gravity[1] = gravity[2] = 0.0f; }
    // A skinned mesh's skinned vertices of this frame handed to its skinned cloth (positions; normals and
    // tangents may be null; stride in bytes); the cloth writes its simulated vertices back into them.
    virtual void HandOverSkinnedCloth(Object* cloth, void* positions, void* normals, void* tangents, int stride)
    {
        (void)cloth, (void)positions, (void)normals, (void)tangents, (void)stride;
    }
    // A height field made from a description (null without a physics module), its samples reloaded
    // from a new description, and its release.
    virtual void* CreateNxHeightField(const PhysicsHeightFieldDesc& desc)
    {
        (void)desc;
        return nullptr;
    }
    virtual void LoadNxHeightFieldSamples(void* heightField, const PhysicsHeightFieldDesc& desc)
    {
        (void)heightField, (void)desc;
    }
    virtual void ReleaseNxHeightField(void* heightField) { (void)heightField; }
};
// The script objects of 3D collisions: the engine API, which holds the managed Collision class, installs it.
class ICollisionScripting
{
public:
    virtual ~ICollisionScripting() = default;
    // The script collision object for the 3D collision data of a message (null: none).
    virtual System::Object* ConvertCollisionToScripting(void* data)
    {
        (void)data;
        return nullptr;
    }
};
// The script objects of 2D collisions: the engine API, which holds the managed 2D classes, installs it.
class ICollision2DScripting
{
public:
    virtual ~ICollision2DScripting() = default;
    // The script collision object for the 2D collision data of a message (null: none).
    virtual System::Object* ConvertCollision2DToScripting(void* data)
    {
        (void)data;
        return nullptr;
    }
};
// One 3D physics hit: the point and normal, the collider's instance id and that of its rigid body (the
// collider's own when it has none).
struct RaycastResult3D
{
    float point[3] = {0, 0, 0};
    float normal[3] = {0, 0, 0};
    int32_t colliderInstanceID = 0;
    int32_t bodyInstanceID = 0;
};
// One segment of a batched query; the leading word is the caller's and is not read.
struct RaycastSegment3D
{
    int32_t user = 0;
    float start[3] = {0, 0, 0};
    float end[3] = {0, 0, 0};
};
// The nearest hit of one segment of a batch.
struct BatchRaycastResult3D
{
    int32_t segment = 0;
    RaycastResult3D hit;
};
class IRaycast
{
public:
    virtual ~IRaycast() = default;
    // The nearest non-trigger hit of each segment on the mask's layers (static colliders only when asked),
    // at most one result a segment in segment order; returns how many were written. Safe from any thread
    // while the scene does not step.
    virtual int BatchRaycast(const RaycastSegment3D* segments, int count, BatchRaycastResult3D* results, int32_t layerMask,
                             bool staticOnly)
    {
        (void)segments, (void)count, (void)results, (void)layerMask, (void)staticOnly;
        return 0;
    }
    // The nearest hit along the ray (direction of unit length) within distance on the mask's layers.
    virtual bool Raycast(const float origin[3], const float direction[3], float distance, int32_t layerMask,
                         RaycastResult3D& hit)
    {
        (void)origin, (void)direction, (void)distance, (void)layerMask, (void)hit;
        return false;
    }
};
// The terrain module's answers to the modules beside it (the camera's culling, the 3D terrain collider,
// the navigation height query). Without the module there are no terrains.
class Heightmap;
// What a terrain collider reads of terrain data: its physics height field, the default physic material
// index, the heightmap's scale and the terrain's size (x, full height, z).
struct TerrainColliderInfo
{
    void* heightField = nullptr;
    int defaultMaterialIndex = 0;
    float scale[3] = {1, 1, 1};
    float size[3] = {0, 0, 0};
};
// One tree of terrain data as a tree collider sees it: its prototype's prefab (a game object, or null),
// normalised position and scales.
struct TerrainTreeInfo
{
    Object* prefab = nullptr;
    float position[3] = {0, 0, 0};
    float widthScale = 1;
    float heightScale = 1;
};
class ITerrainManager
{
public:
    virtual ~ITerrainManager() = default;
    // The collider's view of terrain data; false when the object is no terrain data.
    virtual bool GetTerrainColliderInfo(Object* terrainData, TerrainColliderInfo& info)
    {
        (void)terrainData, (void)info;
        return false;
    }
    // The trees of terrain data, by index; false past the last or for no terrain data.
    virtual bool GetTreeInfo(Object* terrainData, int index, TerrainTreeInfo& tree)
    {
        (void)terrainData, (void)index, (void)tree;
        return false;
    }
    // Lists (or unlists) a collider with terrain data, whose changes then reach the collider's game object.
    virtual void LinkTerrainCollider(Object* terrainData, Object* collider, bool link)
    {
        (void)terrainData, (void)collider, (void)link;
    }
    // The heightmap's physics height field, made on first use (null without physics).
    virtual void* GetNxHeightField(Heightmap& heightmap)
    {
        (void)heightmap;
        return nullptr;
    }
    // The material index of the heightmap's default physic material, 0 without one.
    virtual int GetDefaultPhysicMaterialIndex(Heightmap& heightmap)
    {
        (void)heightmap;
        return 0;
    }
    // The terrain's extent (x, full height, z) in local units.
    virtual void GetTerrainSize(Heightmap& heightmap, float size[3])
    {
        (void)heightmap;
        size[0] = size[1] = size[2] = 0.0f;
    }
    // The world height of terrain data at a world point's x and z, for a terrain at position; false
    // when the object is no terrain data or the point lies outside it.
    virtual bool GetInterpolatedHeight(Object* terrainData, const float position[3], const float point[3], float& height)
    {
        (void)terrainData, (void)position, (void)point, (void)height;
        return false;
    }
    // The terrain pass of the camera being culled (the render manager's current camera).
    virtual void CullAllTerrains(uint32_t cullingMask) { (void)cullingMask; }
    // The renderers of the mesh trees the terrain pass of the same camera chose, appended to the scene
    // nodes and their bounds the camera culls.
    virtual void CollectTreeRenderers(TreeRendererCollection& out) { (void)out; }
    virtual void SetLightmapIndexOnAllTerrains(int lightmapIndex) { (void)lightmapIndex; }
    // The device's buffers are going away, or came back.
    virtual void UnloadTerrainsFromGfxDevice() {}
    virtual void ReloadTerrainsToGfxDevice() {}
};
class Matrix4x4f;
namespace kinovel
{
struct SkeletonPose;
}
// What skinning hands the animation module to turn a global skeleton pose into skin matrices:
// out[k] = base × node boneIndices[k] × bindPoses[k].
struct SkinMatricesRequest
{
    const kinovel::SkeletonPose* pose;
    const uint16_t* boneIndices;
    const Matrix4x4f* base;
    int boneCount;
    const Matrix4x4f* bindPoses;
    Matrix4x4f* out;
};
// An animator's skeleton as skinning sees it, for meshes whose bones have no transforms of their own.
// The animator is passed as the object it is (class 95).
class IAnimation
{
public:
    virtual ~IAnimation() = default;
    // The global pose of the animator's last write, when it skins without transforms; else null.
    virtual const kinovel::SkeletonPose* GetSkeletonPose(Object& animator) { (void)animator; return nullptr; }
    // World matrices of the skeleton nodes; without a written pose the avatar's default pose placed at the
    // animator's transform. False when nothing was written.
    virtual bool GetBoneMatrices(Object& animator, const uint16_t* bones, Matrix4x4f* out, int count)
    {
        (void)animator, (void)bones, (void)out, (void)count;
        return false;
    }
    virtual void ComputeSkinMatrices(const SkinMatricesRequest& request) { (void)request; }
    // The skeleton node of each bone name hash; false (logged, naming the avatar) when one is missing or
    // the animator keeps its transforms.
    virtual bool GetBoneMapping(Object& animator, const uint32_t* hashes, int count, int16_t* out)
    {
        (void)animator, (void)hashes, (void)count, (void)out;
        return false;
    }
};
class Animation;
// One legacy animation state as the network sends it.
struct AnimationStateNetworkRecord
{
    bool enabled;
    float weight;
    float time; // seconds
};
// Reads and writes the states of a legacy animation component, in its state order.
class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() = default;
    virtual int GetStateCount(Animation& animation) { (void)animation; return 0; }
    // count at most GetStateCount.
    virtual void GetStates(Animation& animation, AnimationStateNetworkRecord* out, int count)
    {
        (void)animation, (void)out, (void)count;
    }
    virtual void SetStates(Animation& animation, const AnimationStateNetworkRecord* in, int count)
    {
        (void)animation, (void)in, (void)count;
    }
};

// The installed interfaces, or their do-nothing defaults; Set with null puts the default back.
IAudio& GetIAudio();
void SetIAudio(IAudio* audio);
IPhysics& GetIPhysics();
void SetIPhysics(IPhysics* physics);
ICollisionScripting& GetICollisionScripting();
void SetICollisionScripting(ICollisionScripting* scripting);
ICollision2DScripting& GetICollision2DScripting();
void SetICollision2DScripting(ICollision2DScripting* scripting);
IRaycast& GetIRaycast();
void SetIRaycast(IRaycast* raycast);
ITerrainManager& GetITerrainManager();
void SetITerrainManager(ITerrainManager* terrain);
IAnimation& GetIAnimation();
void SetIAnimation(IAnimation* animation);
IAnimationStateNetworkProvider& GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider);
