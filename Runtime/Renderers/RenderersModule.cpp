#include "Runtime/Renderers/RenderersModule.h"

#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Renderers/TrailRenderer.h"

namespace
{
void RegisterRenderersClasses()
{
    RegisterModuleClass<MeshFilter>(&MeshFilter::InitializeClass);
    RegisterModuleClass<MeshRenderer>(&MeshRenderer::InitializeClass);
    RegisterModuleClass<LineRenderer>(&LineRenderer::InitializeClass);
    RegisterModuleClass<TrailRenderer>(&TrailRenderer::InitializeClass);
    RegisterModuleClass<SpriteRenderer>(&SpriteRenderer::InitializeClass, nullptr, &SpriteRenderer::CleanupClass);
}

void StartupRenderers()
{
    // Runs of two or more mesh renderers reach their batch draw.
    BatchRendererHooks hooks = GetBatchRendererHooks();
    hooks.renderMeshBatch = &MeshRenderer::RenderMultiple;
    SetBatchRendererHooks(hooks);
    InstallSpriteBatching();
}

void ShutdownRenderers()
{
    BatchRendererHooks hooks = GetBatchRendererHooks();
    hooks.renderMeshBatch = nullptr;
    hooks.renderSpriteBatch = nullptr;
    SetBatchRendererHooks(hooks);
}
} // namespace

const EngineModule kRenderersModule = {"Renderers", &RegisterRenderersClasses, nullptr, &StartupRenderers,
                                       &ShutdownRenderers, nullptr, 0};
