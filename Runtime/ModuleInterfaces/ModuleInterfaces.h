#pragma once

// The optional engine modules as the core sees them: one process-wide interface each, installed by the
// module at start-up. Until then a do-nothing default stands in, so a player built without a module
// runs without it and callers never test for null.

// The audio module (also drives the video textures).
class IAudio
{
public:
    virtual ~IAudio() = default;
    // Pauses (true) or resumes (false) all audio.
    virtual void SetPause(bool paused) { (void)paused; }
    // Once per fixed step, before the fixed behaviours.
    virtual void FixedUpdate() {}
    // Once per frame after LateUpdate.
    virtual void Update() {}
    // Stops every video texture (quit).
    virtual void StopVideoTextures() {}
    // Advances the video textures (frames that render on a valid device).
    virtual void UpdateVideoTextures() {}
    // A non-additive level load is about to replace the scene.
    virtual void VideoTexturesLevelWillChange() {}
};

// The other optional modules; their operations belong to the modules that implement them.
class IPhysics
{
public:
    virtual ~IPhysics() = default;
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

// The installed interfaces, or their do-nothing defaults; Set with null puts the default back.
IAudio& GetIAudio();
void SetIAudio(IAudio* audio);
IPhysics& GetIPhysics();
void SetIPhysics(IPhysics* physics);
IRaycast& GetIRaycast();
void SetIRaycast(IRaycast* raycast);
ITerrainManager& GetITerrainManager();
void SetITerrainManager(ITerrainManager* terrain);
IAnimation& GetIAnimation();
void SetIAnimation(IAnimation* animation);
IAnimationStateNetworkProvider& GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider);
// The 2D physics manager, null without the 2D physics module.
Physics2DManager* GetPhysics2DManagerPtr();
void SetPhysics2DManager(Physics2DManager* manager);
