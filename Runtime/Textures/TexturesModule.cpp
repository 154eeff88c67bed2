#include "Runtime/Textures/TexturesModule.h"

#include "Runtime/Foundation/Utilities/FramePhase.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture3D.h"

namespace
{
void RegisterTextureClasses()
{
    RegisterModuleClass<Texture>();
    RegisterModuleClass<Texture2D>();
    RegisterModuleClass<Cubemap>();
    RegisterModuleClass<Texture3D>();
    RegisterModuleClass<SparseTexture>();
    RegisterModuleClass<RenderTexture>();
}

void StartupTextures()
{
    InitRenderBufferManager();
    InitScreenManager();
}

void ShutdownTextures()
{
    CleanupBuiltinTextures();
    CleanupRenderBufferManager();
    ReleaseScreenManager();
    RenderTexture::ResetActive();
    Texture::ResetGlobalState();
}

void AgeTemporaryRenderTextures() { GetRenderBufferManager().GarbageCollectTempBuffers(15); }

void ApplyScreenRequests() { GetScreenManager().Update(); }

const FrameWork kTexturesFrameWork[] = {
    {FramePhase::kReleaseFrameObjects, &AgeTemporaryRenderTextures},
    {FramePhase::kScreenChanges, &ApplyScreenRequests},
};
} // namespace

const EngineModule kTexturesModule = {
    "Textures", &RegisterTextureClasses, nullptr, &StartupTextures, &ShutdownTextures, kTexturesFrameWork, 2,
};
