#include "Runtime/Renderers/RenderersModule.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Renderers/TextMesh.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Text/Font.h"

namespace
{
int GetBatchKind(Renderer* renderer) { return renderer->GetRendererType(); }
void RenderOne(Renderer* renderer, int subsetIndex, const ChannelBindings& channels)
{
    renderer->Render(subsetIndex, channels);
}
void SetupObjectMatrixHook(const float matrix[16], uint32_t transformType)
{
    SetupObjectMatrix(*reinterpret_cast<const Matrix4x4f*>(matrix), int(transformType));
}

void RegisterRenderersClasses()
{
    RegisterModuleClass<MeshFilter>(&MeshFilter::InitializeClass);
    RegisterModuleClass<MeshRenderer>(&MeshRenderer::InitializeClass);
    RegisterModuleClass<LineRenderer>(&LineRenderer::InitializeClass);
    RegisterModuleClass<TrailRenderer>(&TrailRenderer::InitializeClass);
    RegisterModuleClass<SpriteRenderer>(&SpriteRenderer::InitializeClass, nullptr, &SpriteRenderer::CleanupClass);
    RegisterModuleClass<TextMesh>(&TextMesh::InitializeClass);
}

// The renderers' answer to a font texture rebuild: every text mesh lays its text out again.
class RendererTextMeshes : public ITextMeshes
{
public:
    void RebuildAllTextMeshes() override { TextMesh::RebuildAllTextMeshes(); }
};
RendererTextMeshes gRendererTextMeshes;

void StartupRenderers()
{
    SetITextMeshes(&gRendererTextMeshes);
    // Runs of two or more mesh renderers reach their batch draw; the renderer kind, a single draw and the
    // object matrix come from the renderer base unless another module answers them already.
    BatchRendererHooks hooks = GetBatchRendererHooks();
    hooks.renderMeshBatch = &MeshRenderer::RenderMultiple;
    if (hooks.getKind == nullptr)
        hooks.getKind = &GetBatchKind;
    if (hooks.render == nullptr)
        hooks.render = &RenderOne;
    if (hooks.setupObjectMatrix == nullptr)
        hooks.setupObjectMatrix = &SetupObjectMatrixHook;
    SetBatchRendererHooks(hooks);
    InstallSpriteBatching();
}

void ShutdownRenderers()
{
    if (&GetITextMeshes() == &gRendererTextMeshes)
        SetITextMeshes(nullptr);
    BatchRendererHooks hooks = GetBatchRendererHooks();
    hooks.renderMeshBatch = nullptr;
    if (hooks.getKind == &GetBatchKind)
        hooks.getKind = nullptr;
    if (hooks.render == &RenderOne)
        hooks.render = nullptr;
    if (hooks.setupObjectMatrix == &SetupObjectMatrixHook)
        hooks.setupObjectMatrix = nullptr;
    hooks.renderSpriteBatch = nullptr;
    SetBatchRendererHooks(hooks);
}
} // namespace

const EngineModule kRenderersModule = {.name = "Renderers", .registerClasses = &RegisterRenderersClasses,
                                       .startup = &StartupRenderers, .shutdown = &ShutdownRenderers};
