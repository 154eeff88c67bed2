#pragma once

// The optional engine modules as the core sees them: one process-wide pointer each, set by the module
// when it registers at start-up. Every user tests the pointer for null, so a player built without a
// module runs without it.

class Object;
namespace System
{
struct Object;
}

// The audio module (also drives the video textures).
class IAudio
{
public:
    virtual ~IAudio() = default;
    // Operation 0: pause (true) or resume (false) all audio.
    virtual void SetPause(bool paused) = 0;
    // Operation 1: once per fixed step.
    virtual void FixedUpdate() = 0;
    // Operation 2: once per frame after LateUpdate.
    virtual void Update() = 0;
    // Operation 3: stop every video texture (quit).
    virtual void StopVideoTextures() = 0;
    // Operation 4: advance the video textures (frames that render on a valid device).
    virtual void UpdateVideoTextures() = 0;
    // Operation 5: a non-additive level load is about to replace the scene.
    virtual void VideoTexturesLevelWillChange() = 0;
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
};

// The other optional modules; their operations belong to the modules that implement them.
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
};
class IRaycast
{
public:
    virtual ~IRaycast() = default;
};
class ITerrainManager
{
public:
    virtual ~ITerrainManager() = default;
};
class IAnimation
{
public:
    virtual ~IAnimation() = default;
};
class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() = default;
};
class Physics2DManager;

IAudio* GetIAudio();
void SetIAudio(IAudio* audio);
IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* physics);
IRaycast* GetIRaycast();
void SetIRaycast(IRaycast* raycast);
ITerrainManager* GetITerrainManager();
void SetITerrainManager(ITerrainManager* terrain);
IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* animation);
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider);
Physics2DManager* GetPhysics2DManagerPtr();
void SetPhysics2DManager(Physics2DManager* manager);
