#include "Runtime/Renderers/RenderersModule.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Renderers/Skinning.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Renderers/TextMesh.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Text/Font.h"

namespace
{
void RegisterRenderersClasses()
{
    RegisterModuleClass<MeshFilter>(&MeshFilter::InitializeClass);
    RegisterModuleClass<MeshRenderer>(&MeshRenderer::InitializeClass);
    RegisterModuleClass<LineRenderer>(&LineRenderer::InitializeClass);
    RegisterModuleClass<TrailRenderer>(&TrailRenderer::InitializeClass);
    RegisterModuleClass<SpriteRenderer>(&SpriteRenderer::InitializeClass, nullptr, &SpriteRenderer::CleanupClass);
    RegisterModuleClass<TextMesh>(&TextMesh::InitializeClass);
    RegisterModuleClass<SkinnedMeshRenderer>(&SkinnedMeshRenderer::InitializeClass);
}

// The renderers' answer to a font texture rebuild: every text mesh lays its text out again.
class RendererTextMeshes : public ITextMeshes
{
public:
    void RebuildAllTextMeshes() override { TextMesh::RebuildAllTextMeshes(); }
};
RendererTextMeshes gRendererTextMeshes;

// The batches of mesh and sprite renderers draw through their classes' own batch draws: the camera
// module's batching reaches them by the renderer base.
void StartupRenderers()
{
    SetITextMeshes(&gRendererTextMeshes);
    InstallSkinningJobs();
}

void ShutdownRenderers()
{
    if (&GetITextMeshes() == &gRendererTextMeshes)
        SetITextMeshes(nullptr);
    UninstallSkinningJobs();
}

// The skinned renderers seen last frame deform their vertices before the cameras draw.
const FrameWork kRenderersFrameWork[] = {{FramePhase::kSkinning, &UpdateAllSkinnedMeshes}};
} // namespace

const EngineModule kRenderersModule = {.name = "Renderers", .registerClasses = &RegisterRenderersClasses,
                                       .startup = &StartupRenderers, .shutdown = &ShutdownRenderers,
                                       .frameWork = kRenderersFrameWork};
