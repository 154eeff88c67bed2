/*
 * Holds the pointers through which the core reaches its optional modules, each null until its
 * setter is called. The setters overwrite the pointer without deleting the previous object, so its
 * lifetime stays with the caller, and setting null takes a module out of use.
 */
#include "Runtime/Player/ModuleInterfaces.h"

namespace
{
IAudio* gAudio = nullptr;
IPhysics* gPhysics = nullptr;
IRaycast* gRaycast = nullptr;
ITerrainManager* gTerrain = nullptr;
IAnimation* gAnimation = nullptr;
IAnimationStateNetworkProvider* gAnimationNetwork = nullptr;
// The type is only declared, never defined, here; storing and returning the pointer needs no more.
Physics2DManager* gPhysics2D = nullptr;
} // namespace

IAudio* GetIAudio() { return gAudio; }
void SetIAudio(IAudio* audio) { gAudio = audio; }
IPhysics* GetIPhysics() { return gPhysics; }
void SetIPhysics(IPhysics* physics) { gPhysics = physics; }
IRaycast* GetIRaycast() { return gRaycast; }
void SetIRaycast(IRaycast* raycast) { gRaycast = raycast; }
ITerrainManager* GetITerrainManager() { return gTerrain; }
void SetITerrainManager(ITerrainManager* terrain) { gTerrain = terrain; }
IAnimation* GetIAnimation() { return gAnimation; }
void SetIAnimation(IAnimation* animation) { gAnimation = animation; }
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider() { return gAnimationNetwork; }
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider) { gAnimationNetwork = provider; }
Physics2DManager* GetPhysics2DManagerPtr() { return gPhysics2D; }
void SetPhysics2DManager(Physics2DManager* manager) { gPhysics2D = manager; }
