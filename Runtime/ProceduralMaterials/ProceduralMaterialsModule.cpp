/*
 * Plugs procedural materials into the engine through one static interface object, installed at
 * startup and withdrawn at shutdown. Its methods forward to the substance system and do without it
 * when none exists; only the texture reload goes to ProceduralMaterial instead. The per-frame
 * update calls the same object.
 */
#include "Runtime/ProceduralMaterials/ProceduralMaterialsModule.h"

#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

namespace
{
class PlayerProceduralMaterials : public IProceduralMaterials
{
public:
    void Update(bool clear) override
    {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->Update(clear);
    }
    bool IsLoadGroupDone() override
    {
        SubstanceSystem* system = GetSubstanceSystem();
        // Without a system nothing is pending, so the answer is yes; a no would keep a caller that
        // polls for the end of loading waiting forever.
        return system == nullptr || system->IsLoadGroupDone();
    }
    void LoadingStarted() override
    {
        // Opens a new load group: materials constructed from now on copy the raised number.
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->m_LoadGroup.fetch_add(1);
    }
    void LoadingEnded() override
    {
        // Blocks the caller until the system's wait returns, so the end of a load can take as long
        // as the work still queued.
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->WaitForLoadGroup(nullptr);
    }
    void TexturesReloaded(bool unload, bool load) override { ProceduralMaterial::ReloadAll(unload, load); }
};

PlayerProceduralMaterials gPlayerProceduralMaterials;

void RegisterProceduralClasses()
{
    RegisterModuleClass<SubstanceArchive>(nullptr, &SubstanceArchive::PostInitializeClass, &SubstanceArchive::CleanupClass);
    RegisterModuleClass<ProceduralMaterial>();
    RegisterModuleClass<ProceduralTexture>();
}

void StartupProceduralMaterials() { SetIProceduralMaterials(&gPlayerProceduralMaterials); }

// The frame's update: textures the substance system finished are taken, without clearing its queue.
void UpdateProceduralMaterials() { gPlayerProceduralMaterials.Update(false); }

const FrameWork kProceduralMaterialsFrameWork[] = {{FramePhase::kProceduralMaterials, &UpdateProceduralMaterials}};

void ShutdownProceduralMaterials()
{
    // Uninstalls only its own object. If another implementation has been set since startup, it
    // stays in place.
    if (&GetIProceduralMaterials() == &gPlayerProceduralMaterials)
        SetIProceduralMaterials(nullptr);
}
} // namespace

const EngineModule kProceduralMaterialsModule = {.name = "ProceduralMaterials", .registerClasses = &RegisterProceduralClasses,
                                                 .startup = &StartupProceduralMaterials,
                                                 .shutdown = &ShutdownProceduralMaterials,
                                                 .frameWork = kProceduralMaterialsFrameWork};
