#include "Classes/PlayerModules/PlayerModules.h"

#include "Game/Backend/BackendModule.h"
#include "Game/Corlith/CorlithModule.h"
#include "Game/GlyphKit/GlyphKitModule.h"
#include "Game/Sample/SampleModule.h"
#include "Game/Tour/TourModule.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Camera/CameraModule.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GUILayer/GUILayerModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/metal/GfxMetalModule.h"
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/InputModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Networking/NetworkingModule.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/PlatformLayer/PlatformLayerModule.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/ScriptBehaviours/ScriptBehavioursModule.h"
#include "Runtime/Scripting/ScriptingModule.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Streaming/StreamingModule.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Runtime/UI/UIModule.h"
#include "ScriptApi/Analytics/AnalyticsModule.h"
#include "ScriptApi/EventSystems/EventSystemsModule.h"
#include "ScriptApi/UICollections/UICollectionsModule.h"
#include "ScriptApi/IMGUI/ScriptIMGUIModule.h"
#include "ScriptApi/ScriptApiModule.h"
#include "ScriptApi/SocialPlatforms/SocialPlatformsModule.h"
#include "ScriptApi/UI/ScriptUIModule.h"

const EngineModule* const kPlayerModules[] = {
    &kFoundationModule,
    &kObjectModelModule,
    &kStreamingModule,
    &kScriptingModule,
    &kGfxDeviceModule,
    &kTexturesModule,
    &kGfxOpenGLESModule,
    &kGfxMetalModule,
    &kSpritesModule,
    &kMeshesModule,
    &kPlayerModule,
    // before the input module: its frame input reads the touches and the mouse made from them
    &kPlatformLayerModule,
    &kInputModule,
    &kMaterialsModule,
    // materials generated from procedural packages, on a worker of their own
    &kProceduralMaterialsModule,
    &kTextModule,
    &kLightingModule,
    &kCameraModule,
    &kRenderersModule,
    &kParticlesModule,
    &kGUILayerModule,
    &kPhysics2DModule,
    &kScriptBehavioursModule,
    &kTerrainModule,
    &kNavigationModule,
    &kAudioModule,
    &kPhysicsModule,
    // clips and the legacy animation: over the renderers (material curves) and the scripts (events)
    &kAnimationModule,
    // the multiplayer layer: dormant unless a connection is made
    &kNetworkingModule,
    &kUIModule,
    &kScriptApiModule,
    // the social platform's classes join the engine API's image
    &kSocialPlatformsModule,
    // the managed immediate-mode GUI's classes join it too
    &kScriptIMGUIModule,
    &kIMGUIModule,
    &kUICollectionsModule,
    &kEventSystemsModule,
    &kScriptUIModule,
    // usage analytics: its behaviours join the engine API's image
    &kAnalyticsModule,
    // The game's modules, above the engine's (the backend's behaviours need the engine API's classes).
    &kBackendModule,
    &kSampleModule,
    &kTourModule,
    &kGlyphKitModule,
    // the game, above the backend whose requests it sends
    &kCorlithModule,
};
const int kPlayerModuleCount = int(sizeof(kPlayerModules) / sizeof(kPlayerModules[0]));
