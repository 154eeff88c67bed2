#pragma once

// What the texture code asks of the graphics device. The device fills it when it is created; until then
// it holds the values of a device that can do everything the textures ask (full non-power-of-two
// support, render textures of every kind).
struct TextureCaps
{
    int npotLevel = 2;                        // 0 none, 1 restricted (no mips, clamp), 2 full
    bool compressedNeedsPowerOfTwo = false;   // compressed formats need power-of-two sizes below full support
    bool hasDXT = false;                      // DXT-compressed textures can be sampled
    bool has3DTextures = true;
    bool supportsAlpha16 = false;             // Alpha16 textures can be sampled
    bool hasRenderToTexture = true;
    bool hasRenderToCubemap = true;
    bool hasRenderTo3D = false;
    bool hasNPOTRenderTextures = true;
    bool hasMipMappedRenderTextures = true;
    bool hasMipMappedCubeRenderTextures = true;
    bool hasMipMappedVolumeRenderTextures = false;
    bool hasMultisample = true;
    bool canRenderIntoMultisampledTexture = false; // else a resolve surface receives the texture
    bool canSampleRenderTextureDepth = true;
    bool hasNativeDepthTexture = true;
    bool hasNativeShadowMap = true;
    bool canFilterNonFilterableFormats = false;
    bool renderTargetOriginBottomLeft = true;  // OpenGL conventions: no projection flip, no texel sign change
    int maxRenderTextureSize = 4096;
    int maxTextureSize = 4096;
    bool supportsARGB4444 = true;
    bool supportsRGBA4444 = true;
    bool supportsRenderTextureFormat[21] = {true, true, true, true, true, true, true, true, true, true, true,
                                            true, true, true, true, true, true, true, true, true, true};
};

TextureCaps& GetTextureCaps();

// The project's colour space (IColorSpace): 1 linear, 0 gamma.
int GetTextureActiveColorSpace();
