#include "Runtime/Renderers/Benchmarks/RenderersBenchmarkEngine.h"

#include <cstdlib>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Runtime/Camera/CameraModule.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/GfxGLESModule.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
GfxDevice* StartEngineDevice()
{
    static GfxDevice* device = []() -> GfxDevice* {
        EGLContextSettings context;
        context.width = 256;
        context.height = 256;
        SetMainGLContextSettings(context);
        SetGfxSurfaceSize(256, 256);
        static const EngineModule* const kModules[] = {
            &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kGfxGLESModule,   &kTexturesModule,
            &kSpritesModule,    &kMeshesModule,      &kPlayerModule,    &kMaterialsModule, &kLightingModule,
            &kCameraModule,     &kRenderersModule};
        StartEngineForTests(kModules);
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        if (std::getenv("ZANTH_BENCHMARK_THREADED_RENDERING") != nullptr)
            SetGfxDeviceCreationFlags(kGfxCreateThreaded);
        LogCapture quiet;
        if (!InitializeGfxDevice())
            return nullptr;
        return &GetGfxDevice();
    }();
    return device;
}
} // namespace

GfxDeviceGLES30* StartRenderersBenchmarkEngine()
{
    GfxDevice* device = StartEngineDevice();
    return device && GetGfxThreadingMode() == kGfxThreadingNone ? static_cast<GfxDeviceGLES30*>(device) : nullptr;
}

GfxDevice* GetRenderersBenchmarkDevice()
{
    return StartEngineDevice();
}
