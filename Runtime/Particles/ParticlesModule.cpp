#include "Runtime/Particles/ParticlesModule.h"

#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
void RegisterParticlesClasses()
{
    RegisterModuleClass<ParticleSystem>(&ParticleSystem::InitializeClass);
    RegisterModuleClass<ParticleSystemRenderer>(&ParticleSystemRenderer::InitializeClass);
}

const FrameWork kParticlesFrameWork[] = {
    {FramePhase::kParticlesBegin, &ParticleSystem::BeginUpdateAll},
    {FramePhase::kParticlesEnd, &ParticleSystem::EndUpdateAll},
    {FramePhase::kParticlesFinish, &ParticleSystem::SyncAllJobs},
};
} // namespace

const EngineModule kParticlesModule = {.name = "Particles", .registerClasses = &RegisterParticlesClasses,
                                       .frameWork = kParticlesFrameWork};
