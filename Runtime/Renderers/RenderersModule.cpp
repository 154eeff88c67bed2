#include "Runtime/Renderers/RenderersModule.h"

#include "Runtime/GfxDevice/GfxDevice.h"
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

} // namespace

// The batches of mesh and sprite renderers draw through their classes' own batch draws: the camera
// module's batching reaches them by the renderer base, so the module installs nothing.

const EngineModule kRenderersModule = {.name = "Renderers", .registerClasses = &RegisterRenderersClasses};
