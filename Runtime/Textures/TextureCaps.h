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

// What the textures need of the systems above them; every member may be null (the neutral answer is
// given then). The modules that own the answers install them.
struct TextureEngineHooks
{
    // 1 when the project's colour space is linear (0 gamma, the answer without a hook).
    int (*activeColorSpace)() = nullptr;
    // The current camera's pixel rectangle {x, y, width, height}; false when no camera renders.
    bool (*currentCameraPixelRect)(int rect[4]) = nullptr;
    // The render manager's window rectangle (the back buffer's viewport) {x, y, width, height}.
    void (*windowRect)(int rect[4]) = nullptr;
    // After textures were reloaded: procedural materials and sprite UVs follow (unload, load).
    void (*texturesReloaded)(bool unload, bool load) = nullptr;
    // Reads an object's stored form again from its file; false when it has none.
    bool (*reloadFromDisk)(class Object* object) = nullptr;
};

TextureEngineHooks& GetTextureEngineHooks();
int GetTextureActiveColorSpace();
