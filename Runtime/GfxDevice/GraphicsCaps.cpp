/*
 * Holds the process-wide capability record with its starting values, and derives from it whether
 * deferred lighting can be used. The derivation reads the detected fields, so it has to run after
 * detection has filled them.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <unistd.h>

GraphicsCaps gGraphicsCaps;

GraphicsCaps::GraphicsCaps()
    : shaderCaps(20), videoMemoryMB(16.0f), maxLights(8), maxAnisoLevel(1), maxTexUnits(8), maxTexCoords(1),
      maxTexImageUnits(1), maxTextureSize(256), maxCubeMapSize(64), maxRenderTextureSize(128), maxMRTs(1),
      npotLevel(0), hasAnisoFilter(true), hasMipLevelBias(true), hasMipMaxLevel(true), hasBlendMinMax(true),
      hasRenderToTexture(true), hasRenderToCubemap(true), hasRenderTo3D(true), hasStencil(true),
      hasTwoSidedStencil(true), hasNativeDepthTexture(true), hasNativeShadowMap(true), hasPackedDepthStencil(true),
      hasPackedDepthStencilTexture(true), hasPackedDepthStencilDepthTexture(true), has16BitFloatVertex(true),
      hasSRGBReadWrite(true), has3DTextures(true), supportsTextureFormat{}, supportsRenderTextureFormat{},
      hasDeferredSupport(false)
{
}

void GraphicsCaps::UpdateDeferredSupport(int physicalMemoryMB)
{
    // The starting shader level of 20 fails this test until detection raises it. Memory of 449
    // fails, 450 passes, and 0 passes as unknown.
    hasDeferredSupport = shaderCaps >= 30 && hasRenderToTexture && hasNativeDepthTexture &&
                         hasPackedDepthStencilTexture && hasTwoSidedStencil &&
                         (physicalMemoryMB >= 450 || physicalMemoryMB == 0);
}

int GetPhysicalMemoryMB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Widening before the multiplication avoids overflow where long has 32 bits: 262144 pages of
    // 4096 bytes give 1024.
    return int((int64_t(pages) * pageSize) / (1024 * 1024));
}

EngineString CheckGPUSupport()
{
    return EngineString();
}
