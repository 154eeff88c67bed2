#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"

#include "Runtime/ModuleInterfaces/GfxDeviceInterface.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ModuleInterfaces/PlatformInterface.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"

namespace
{
// One installed pointer per interface over a default that does nothing. The defaults are built on
// first use, so an interface can be asked for before any constructor of this library ran.
template<class Interface>
class Slot
{
public:
    Interface& Get() { return m_Installed != nullptr ? *m_Installed : Default(); }
    // The default handed back (a caller restoring what it saw) counts as none installed.
    void Set(Interface* installed) { m_Installed = installed == &Default() ? nullptr : installed; }
    bool IsInstalled() const { return m_Installed != nullptr; }

private:
    static Interface& Default()
    {
        static Interface nothing;
        return nothing;
    }
    Interface* m_Installed = nullptr;
};

Slot<IGfxDevice> gDevice;
Slot<IRendering> gRendering;
Slot<IColorSpace> gColorSpace;
Slot<IShaders> gShaders;
Slot<ISprites> gSprites;
Slot<ITextures> gTextures;
Slot<IText> gText;
Slot<IInput> gInput;
Slot<IGUI> gGUI;
Slot<IScreen> gScreen;
Slot<ITouchInput> gTouchInput;
Slot<IPlatform> gPlatform;
Slot<IShell> gShell;
Slot<IAudio> gAudio;
Slot<IPhysics> gPhysics;
Slot<IRaycast> gRaycast;
Slot<ITerrainManager> gTerrain;
Slot<IAnimation> gAnimation;
Slot<IAnimationStateNetworkProvider> gAnimationNetwork;
} // namespace

IGfxDevice& GetIGfxDevice() { return gDevice.Get(); }
void SetIGfxDevice(IGfxDevice* device) { gDevice.Set(device); }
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
IText& GetIText() { return gText.Get(); }
void SetIText(IText* text) { gText.Set(text); }

IInput& GetIInput() { return gInput.Get(); }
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
IRaycast& GetIRaycast() { return gRaycast.Get(); }
void SetIRaycast(IRaycast* raycast) { gRaycast.Set(raycast); }
ITerrainManager& GetITerrainManager() { return gTerrain.Get(); }
void SetITerrainManager(ITerrainManager* terrain) { gTerrain.Set(terrain); }
IAnimation& GetIAnimation() { return gAnimation.Get(); }
void SetIAnimation(IAnimation* animation) { gAnimation.Set(animation); }
IAnimationStateNetworkProvider& GetIAnimationStateNetworkProvider() { return gAnimationNetwork.Get(); }
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider) { gAnimationNetwork.Set(provider); }
