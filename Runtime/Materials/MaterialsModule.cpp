/*
 * Plugs the run-time shader and material classes into the engine through one EngineModule record,
 * which holds the callbacks for class registration, start-up, shutdown and per-frame work.
 * Start-up installs a single forwarding object as the IShaders interface, so callers reach the
 * shader system through that interface. Shutdown withdraws the object, then drops the grab texture
 * records and unloads the default shader.
 */
#include "Runtime/Materials/MaterialsModule.h"

#include "Runtime/Materials/ComputeShader.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Materials/RawDrawing.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"

namespace
{
// Shaders whose passes fell back to the error shader's programs switch to it once per frame.
const FrameWork kMaterialsFrameWork[] = {{FramePhase::kShaderRelease, &Shader::DeleteAllParsedShaders}};

// What the player's graphics start-up and clean-up ask of the shader system.
class PlayerShaders : public IShaders
{
public:
    void CreateShaderGlobalState() override { InitShaderSystemGlobals(); }
    void LoadErrorShader() override { Shader::LoadDefaultShaders(); }
    void CleanupShaders() override { Shader::UnloadDefaultParsedShader(); }
    void ReloadShaders() override { Shader::ReloadAllShaders(); }
    void ClearWithQuad(uint32_t flags, const float color[4]) override { ::ClearWithQuad(flags, color); }
};
// Has static storage, so the pointer given to SetIShaders stays valid until shutdown takes it
// back.
PlayerShaders gPlayerShaders;

void RegisterMaterialsClasses()
{
    RegisterModuleClass<Material>();
    RegisterModuleClass<Shader>();
    RegisterModuleClass<ComputeShader>();
    RegisterModuleClass<ScriptMapper>();
}

void StartupMaterials()
{
    SetIShaders(&gPlayerShaders);
}

void ShutdownMaterials()
{
    // Withdraws only this module's own object: an IShaders installed by other code since start-up
    // stays in place.
    if (&GetIShaders() == &gPlayerShaders)
        SetIShaders(nullptr);
    // Forgets the recorded ids without handing the textures back to the pool, unlike
    // Pass::ReleaseGrabTextures.
    Pass::ResetGrabTextures();
    Shader::UnloadDefaultParsedShader();
}
} // namespace

const EngineModule kMaterialsModule = {.name = "Materials", .registerClasses = &RegisterMaterialsClasses,
                                       .startup = &StartupMaterials, .shutdown = &ShutdownMaterials,
                                       .frameWork = kMaterialsFrameWork};
