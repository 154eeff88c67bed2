#include "Runtime/Materials/MaterialsModule.h"

#include "Runtime/Materials/ComputeShader.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Foundation/Utilities/FramePhase.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"

namespace
{
// Shaders whose passes fell back to the error shader's programs switch to it once per frame.
const FrameWork kMaterialsFrameWork[] = {{FramePhase::kShaderRelease, &Shader::DeleteAllParsedShaders}};

void RegisterMaterialsClasses()
{
    RegisterModuleClass<Material>();
    RegisterModuleClass<Shader>();
    RegisterModuleClass<ComputeShader>();
    RegisterModuleClass<ScriptMapper>();
}

void StartupMaterials()
{
    SetActiveColorSpaceSource(&GetActiveColorSpace);
}

void ShutdownMaterials()
{
    SetActiveColorSpaceSource(nullptr);
    Shader::UnloadDefaultParsedShader();
}
} // namespace

const EngineModule kMaterialsModule = {
    "Materials", &RegisterMaterialsClasses, nullptr, &StartupMaterials, &ShutdownMaterials, kMaterialsFrameWork, 1,
};
