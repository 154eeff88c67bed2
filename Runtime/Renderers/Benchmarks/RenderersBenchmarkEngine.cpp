/*
 * Brings up the engine and its graphics device once for the benchmark binary. StartEngineDevice
 * does the work in the initialiser of a static, so the first caller pays for it and later ones get
 * the same pointer, or the same null if it failed. The two public functions share that start and
 * differ only in whether a threaded device counts as a result.
 */
#include "Runtime/Renderers/Benchmarks/RenderersBenchmarkEngine.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Runtime/Camera/CameraModule.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"
#include "Runtime/GfxDevice/opengles/GLESHelpers.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
// Makes a shader object from a source file in the built-in shaders folder. A file that cannot be
// opened is not reported: the shader then gets an empty script.
Shader* BuiltinShader(const char* file)
{
    std::ifstream in(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/" + file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    shader->SetScriptText(EngineString(text.str().c_str()));
    return shader;
}

GfxDevice* StartEngineDevice()
{
    static GfxDevice* device = []() -> GfxDevice* {
        EGLContextSettings context;
        context.width = 256;
        context.height = 256;
        // The context settings and the surface size agree on 256x256 and are set before the device
        // is created.
        SetMainGLContextSettings(context);
        SetGfxSurfaceSize(256, 256);
        static const EngineModule* const kModules[] = {
            &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kGfxOpenGLESModule,   &kTexturesModule,
            &kSpritesModule,    &kMeshesModule,      &kPlayerModule,    &kMaterialsModule, &kLightingModule,
            &kCameraModule,     &kRenderersModule};
        StartEngineForTests(kModules);
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        // Only the presence of the variable is tested, not its value. The flag has to be set
        // before InitializeGfxDevice.
        if (std::getenv("ZANTH_BENCHMARK_THREADED_RENDERING") != nullptr)
            SetGfxDeviceCreationFlags(kGfxCreateThreaded);
        {
            // Captures the log just while the device is created; the scope ends before the shaders
            // are made, so their messages are not caught.
            LogCapture quiet;
            if (!InitializeGfxDevice())
                return nullptr;
        }
        // The host has no built-in resource file: the shaders the player finds there come from their
        // sources.
        Shader::SetBuiltinShaders(BuiltinShader("Internal-ErrorShader.shader"), BuiltinShader("Internal-Clear.shader"));
        return &GetGfxDevice();
    }();
    return device;
}
} // namespace

GfxDeviceGLES30* StartRenderersBenchmarkEngine()
{
    GfxDevice* device = StartEngineDevice();
    // The cast holds only without threading, since in threaded mode the engine's device is a
    // client of another type. The engine is started in either case.
    return device && GetGfxThreadingMode() == kGfxThreadingNone ? static_cast<GfxDeviceGLES30*>(device) : nullptr;
}

GfxDevice* GetRenderersBenchmarkDevice()
{
    return StartEngineDevice();
}
