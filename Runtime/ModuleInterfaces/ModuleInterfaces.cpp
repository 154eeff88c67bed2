/*
 * Holds the process-wide slot for each optional engine interface and defines the accessor pairs
 * that the interface headers declare. A module passes its implementation to a setter at start-up,
 * and the core then reaches it through the matching getter, which reads the same slot. The slots
 * share no state, so modules can be installed in any order and one can be missing without
 * affecting the others.
 */
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"

#include "Foundation/Utilities/DoorSlot.h"
#include "Runtime/ModuleInterfaces/GfxDeviceInterface.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ModuleInterfaces/PlatformInterface.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"

namespace
{
// Internal linkage keeps the slots reachable only through the functions below, so a new interface
// needs a slot here as well as its getter and setter.
DoorSlot<IGfxDevice> gDevice;
DoorSlot<IRendering> gRendering;
DoorSlot<IColorSpace> gColorSpace;
DoorSlot<IShaders> gShaders;
DoorSlot<ISprites> gSprites;
DoorSlot<ITextures> gTextures;
DoorSlot<IProceduralMaterials> gProcedural;
DoorSlot<IText> gText;
DoorSlot<IInput> gInput;
DoorSlot<IGUI> gGUI;
DoorSlot<IScreen> gScreen;
DoorSlot<ITouchInput> gTouchInput;
DoorSlot<IPlatform> gPlatform;
DoorSlot<IShell> gShell;
DoorSlot<IAudio> gAudio;
DoorSlot<IPhysics> gPhysics;
DoorSlot<ICollisionScripting> gCollision;
DoorSlot<ICollision2DScripting> gCollision2D;
DoorSlot<IRaycast> gRaycast;
DoorSlot<ITerrainManager> gTerrain;
DoorSlot<IAnimation> gAnimation;
DoorSlot<IAnimationStateNetworkProvider> gAnimationNetwork;
} // namespace

// The reference names whatever object is current at the call; one kept across a later
// SetIGfxDevice does not follow the change, so fetch it anew.
IGfxDevice& GetIGfxDevice() { return gDevice.Get(); }
void SetIGfxDevice(IGfxDevice* device) { gDevice.Set(device); }
// Needed because IsValidState is false on the do-nothing device too, and so cannot tell a lost
// device from an absent one.
bool HasGfxDevice() { return gDevice.IsInstalled(); }

IRendering& GetIRendering() { return gRendering.Get(); }
void SetIRendering(IRendering* rendering) { gRendering.Set(rendering); }
IColorSpace& GetIColorSpace() { return gColorSpace.Get(); }
void SetIColorSpace(IColorSpace* colorSpace) { gColorSpace.Set(colorSpace); }
ISprites& GetISprites() { return gSprites.Get(); }
void SetISprites(ISprites* sprites) { gSprites.Set(sprites); }
IShaders& GetIShaders() { return gShaders.Get(); }
void SetIShaders(IShaders* shaders) { gShaders.Set(shaders); }
ITextures& GetITextures() { return gTextures.Get(); }
void SetITextures(ITextures* textures) { gTextures.Set(textures); }
IProceduralMaterials& GetIProceduralMaterials() { return gProcedural.Get(); }
void SetIProceduralMaterials(IProceduralMaterials* procedural) { gProcedural.Set(procedural); }
IText& GetIText() { return gText.Get(); }
void SetIText(IText* text) { gText.Set(text); }

IInput& GetIInput() { return gInput.Get(); }
// The quit flag lives in the input object, not in the slot: after SetInputQuitFlag(true) on the
// default, installing another part makes GetInputQuitFlag ask that part instead.
void SetIInput(IInput* input) { gInput.Set(input); }
IGUI& GetIGUI() { return gGUI.Get(); }
void SetIGUI(IGUI* gui) { gGUI.Set(gui); }
IScreen& GetIScreen() { return gScreen.Get(); }
void SetIScreen(IScreen* screen) { gScreen.Set(screen); }
ITouchInput& GetITouchInput() { return gTouchInput.Get(); }
void SetITouchInput(ITouchInput* touches) { gTouchInput.Set(touches); }

IPlatform& GetIPlatform() { return gPlatform.Get(); }
void SetIPlatform(IPlatform* platform) { gPlatform.Set(platform); }
IShell& GetIShell() { return gShell.Get(); }
void SetIShell(IShell* shell) { gShell.Set(shell); }

IAudio& GetIAudio() { return gAudio.Get(); }
void SetIAudio(IAudio* audio) { gAudio.Set(audio); }
IPhysics& GetIPhysics() { return gPhysics.Get(); }
void SetIPhysics(IPhysics* physics) { gPhysics.Set(physics); }
ICollisionScripting& GetICollisionScripting() { return gCollision.Get(); }
// Separate from the physics slot because the engine API installs it; until then collision data
// converts to a null script object.
void SetICollisionScripting(ICollisionScripting* scripting) { gCollision.Set(scripting); }
ICollision2DScripting& GetICollision2DScripting() { return gCollision2D.Get(); }
void SetICollision2DScripting(ICollision2DScripting* scripting) { gCollision2D.Set(scripting); }
IRaycast& GetIRaycast() { return gRaycast.Get(); }
// With the default in place BatchRaycast returns 0 and leaves the results array unwritten, so
// callers must go by the returned count.
void SetIRaycast(IRaycast* raycast) { gRaycast.Set(raycast); }
ITerrainManager& GetITerrainManager() { return gTerrain.Get(); }
void SetITerrainManager(ITerrainManager* terrain) { gTerrain.Set(terrain); }
IAnimation& GetIAnimation() { return gAnimation.Get(); }
void SetIAnimation(IAnimation* animation) { gAnimation.Set(animation); }
IAnimationStateNetworkProvider& GetIAnimationStateNetworkProvider() { return gAnimationNetwork.Get(); }
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider) { gAnimationNetwork.Set(provider); }
