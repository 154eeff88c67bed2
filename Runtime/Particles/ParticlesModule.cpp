#include "Runtime/Particles/ParticlesModule.h"

#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
void RegisterParticlesClasses()
{
    RegisterModuleClass<ParticleSystem>(&ParticleSystem::InitializeClass);
    RegisterModuleClass<ParticleSystemRenderer>(&ParticleSystemRenderer::InitializeClass);
    RegisterModuleClass<ParticleEmitter>(&ParticleEmitter::InitializeClass, nullptr, &ParticleEmitter::CleanupClass);
    RegisterModuleClass<EllipsoidParticleEmitter>();
    RegisterModuleClass<MeshParticleEmitter>();
    RegisterModuleClass<ParticleAnimator>();
    RegisterModuleClass<WorldParticleCollider>();
    RegisterModuleClass<ParticleRenderer>();
}

const FrameWork kParticlesFrameWork[] = {
    {FramePhase::kParticlesBegin, &ParticleSystem::BeginUpdateAll},
    {FramePhase::kParticleEmitters, &ParticleEmitter::UpdateAllParticleEmitters},
    {FramePhase::kParticlesEnd, &ParticleSystem::EndUpdateAll},
    {FramePhase::kParticlesFinish, &ParticleSystem::SyncAllJobs},
};
} // namespace

const EngineModule kParticlesModule = {.name = "Particles", .registerClasses = &RegisterParticlesClasses,
                                       .shutdown = &ParticleSystem::FreeUpdateList, .frameWork = kParticlesFrameWork};
