/*
 * Hands the engine the lighting classes: kLightingModule carries a name and a callback, and
 * running the callback registers each class, in one case with hooks for class start-up and
 * clean-up.
 */
#include "Runtime/Lighting/LightingModule.h"

#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/ObjectModel/ClassRegistration.h"

namespace
{
void RegisterLightingClasses()
{
    RegisterModuleClass<Light>(&Light::InitializeClass);
    // These hooks also create the light manager, set up the built-in textures and destroy the
    // manager again.
    RegisterModuleClass<RenderSettings>(&RenderSettings::InitializeClass, &RenderSettings::PostInitializeClass,
                                        &RenderSettings::CleanupClass);
    RegisterModuleClass<LightmapSettings>();
    RegisterModuleClass<LightProbes>();
    RegisterModuleClass<LightProbeGroup>();
}
} // namespace

const EngineModule kLightingModule = {.name = "Lighting", .registerClasses = &RegisterLightingClasses};
