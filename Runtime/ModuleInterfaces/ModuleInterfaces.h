#pragma once

#include <cstdint>

// The optional engine modules as the core sees them: one process-wide interface each, installed by the
// module at start-up. Until then a do-nothing default stands in, so a player built without a module
// runs without it and callers never test for null.

// The audio module (also owns the video textures). Its per-frame steps are frame work of the phases
// FixedAudio, Audio and VideoTextures.
class Object;
class AudioDownload;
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
class IPhysics
{
public:
    virtual ~IPhysics() = default;
    // The script collision object for the collision data of a message (null: none).
    virtual System::Object* ConvertCollisionToScripting(void* data)
    {
        (void)data;
        return nullptr;
    }
    // The linear velocity (x, y, z) of a rigid body; zero without a physics module.
    virtual void GetRigidbodyVelocity(Object* body, float velocity[3])
    {
        (void)body;
        velocity[0] = velocity[1] = velocity[2] = 0.0f;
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
// One 3D physics hit: the collider's game object, the game object of the rigid body it is attached to
// (0 without one), the point, normal and distance along the ray.
struct RaycastHit3D
{
    int32_t colliderGameObjectID = 0;
    int32_t rigidbodyGameObjectID = 0;
    float point[3] = {0, 0, 0};
    float normal[3] = {0, 0, 0};
    float distance = 0;
};
class IRaycast
{
public:
    virtual ~IRaycast() = default;
    // The 3D hits along the ray (direction of unit length) within distance on the layers of the mask,
    // in no particular order: writes at most capacity of them and returns how many there are.
    virtual int RaycastAll(const float origin[3], const float direction[3], float distance, int32_t layerMask,
                           RaycastHit3D* hits, int capacity)
    {
        (void)origin, (void)direction, (void)distance, (void)layerMask, (void)hits, (void)capacity;
        return 0;
    }
};
// The terrain module's answers to the modules beside it (the camera's culling, the 3D terrain collider,
// the navigation height query). Without the module there are no terrains.
class Heightmap;
class ITerrainManager
{
public:
    virtual ~ITerrainManager() = default;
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
    virtual void SetLightmapIndexOnAllTerrains(int lightmapIndex) { (void)lightmapIndex; }
    // The device's buffers are going away, or came back.
    virtual void UnloadTerrainsFromGfxDevice() {}
    virtual void ReloadTerrainsToGfxDevice() {}
};
class IAnimation
{
public:
    virtual ~IAnimation() = default;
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
