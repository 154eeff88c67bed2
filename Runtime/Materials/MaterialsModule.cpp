#include "Runtime/Materials/MaterialsModule.h"

#include "Runtime/Materials/ComputeShader.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"

namespace
{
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
}
} // namespace

const EngineModule kMaterialsModule = {
    "Materials", &RegisterMaterialsClasses, nullptr, &StartupMaterials, &ShutdownMaterials, nullptr, 0,
};
