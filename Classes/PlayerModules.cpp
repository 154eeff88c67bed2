/*
 * Lists the descriptors of twelve engine modules in a fixed order, from kFoundationModule to
 * kRenderersModule, and derives their count from the array.
 */
#include "Classes/PlayerModules.h"

#include "Runtime/Camera/CameraModule.h"
#include "Runtime/Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Scripting/ScriptingModule.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Streaming/StreamingModule.h"
#include "Runtime/Textures/TexturesModule.h"

const EngineModule* const kPlayerModules[] = {
    &kFoundationModule,
    &kObjectModelModule,
    &kStreamingModule,
    &kScriptingModule,
    &kGfxDeviceModule,
    &kTexturesModule,
    &kSpritesModule,
    &kMeshesModule,
    &kPlayerModule,
    &kMaterialsModule,
    &kCameraModule,
    &kRenderersModule,
};
// Computed beside the array because sizeof needs its complete type; adding or removing an entry
// above changes the count by itself.
const int kPlayerModuleCount = int(sizeof(kPlayerModules) / sizeof(kPlayerModules[0]));
