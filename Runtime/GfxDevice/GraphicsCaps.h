#pragma once

#include <cstdint>

#include "Foundation/Strings/EngineString.h"

// What the graphics driver can do: one process-wide record, constructed with conservative defaults at
// program start and filled by the device's capability detection when a device is created.

enum
{
    kCapsTextureFormatCount = 64,
    kCapsRenderTextureFormatCount = 32,
};

struct GraphicsCapsGLES
{
    int maxAttributes = 0;
    int maxVaryings = 0;
    int maxVertexTextureUnits = 0;
    int maxSamples = 0;
    uint32_t samplesQuery = 0; // the GL enum read for maxSamples; 0 means GL_MAX_SAMPLES
    int maxUniformBlockSize = 0;
    int maxVertexUniforms = 0;
    uint32_t halfFloatType = 0;

    bool isPvrGpu = false;
    bool isMaliGpu = false;
    bool isAdrenoGpu = false;
    bool isTegraGpu = false;
    bool isIntelGpu = false;

    bool hasDebugMarkers = false;
    bool hasAlphaTestQCOM = false;
    bool hasDebugKHR = false;
    bool hasMultisample = false;
    bool hasUniformBuffers = false;

    bool fullClearAtFrameStart = false;
    bool preferBufferMapping = false;
    bool requireSharedContextFlush = false;
    bool hasProgramBinaryCache = false;
    // Re-issue glUseProgram for the bound program (drivers that lose uniforms otherwise).
    bool rebindProgram = false;
    // Rewrite textureCubeLodEXT/GradEXT when a fragment shader fails to compile.
    bool buggyTextureCubeLod = false;
    // Fragment shaders get "precision highp float".
    bool useHighpFragment = false;
    bool mapBuffersForDynamicGeometry = false;
    bool textureDeleteWorkaround = false;
    bool hasTransformFeedbackSkinning = false;

    // OpenGL ES 2 optional features, each from its extension and entry points.
    bool hasMapBuffer = false;
    bool hasMapBufferRange = false;
    bool hasDiscardFramebuffer = false;
    bool hasDrawBuffers = false;
    bool hasHalfFloatLinear = false;
    bool hasNonLinearDepth = false;
    bool hasDepth24 = false;
    bool hasAppleMultisample = false;
    bool hasMultisampleRenderToTexture = false;
    // Small dynamic geometry and custom indices drawn from client memory rather than buffer objects.
    bool useClientMemoryForDynamic = false;
    bool useClientMemoryForIndices = false;
    // Adreno on an ES 2 driver: a fence after each frame's uploads.
    bool adrenoUploadFence = false;
    // Drivers that mishandle a colour mask with some channels off.
    bool partialColorMaskWorkaround = false;
};

struct GraphicsCaps
{
    GraphicsCaps();

    EngineString rendererString;
    EngineString vendorString;
    EngineString versionString;
    EngineString driverVersionString;
    EngineString shaderLanguageString;

    int shaderCaps;          // shader level: 20, 30, ...
    float videoMemoryMB;
    int maxLights;
    int maxAnisoLevel;
    int maxTexUnits;
    int maxTexCoords;
    int maxTexImageUnits;
    int maxTextureSize;
    int maxCubeMapSize;
    int maxRenderTextureSize;
    int maxMRTs;
    int npotLevel;           // 0 none, 1 restricted, 2 full

    // Support flags the detection overwrites (true until then).
    bool hasAnisoFilter;
    bool hasMipLevelBias;
    bool hasMipMaxLevel;
    bool hasBlendMinMax;
    bool hasRenderToTexture;
    bool hasRenderToCubemap;
    bool hasRenderTo3D;
    bool hasStencil;
    bool hasTwoSidedStencil;
    bool hasNativeDepthTexture;
    bool hasNativeShadowMap;
    bool hasPackedDepthStencil;
    bool hasPackedDepthStencilTexture;
    bool hasPackedDepthStencilDepthTexture;
    bool has16BitFloatVertex;
    bool hasSRGBReadWrite;
    bool has3DTextures;

    // Blending beyond the plain factors: the colour factors (SrcColor, DstColor and their inverses),
    // separate alpha factors and operation, subtract and reverse subtract, and the logical operations.
    bool hasBlendSrcColorFactors = true;
    bool hasSeparateAlphaBlend = true;
    bool hasBlendSubtract = true;
    bool hasBlendLogicOps = false;
    // The device's clear touches only the viewport (else a partial clear draws a quad).
    bool clearHonoursViewport = false;
    // Passes without programs run through the device's fixed-function path.
    bool hasFixedFunction = true;
    // Textures take partial uploads (UploadTextureSubData2D); without them pixels are written into a
    // texture's memory copy and the whole texture is uploaded again.
    bool hasTextureSubImageUpload = true;
    // The current target can be copied into a texture (grab passes).
    bool hasGrabPass = true;
    // Any unsupported pass rejects its subshader (no device of this engine sets it).
    bool strictPassSupport = false;
    // A directional light's shadows are collected in screen space, which cascades need (no device of
    // this engine sets it, so directional lights draw one cascade).
    bool hasScreenSpaceShadows = false;
    // Only hard shadows, whatever the quality level allows.
    bool hasNoSoftShadows = false;
    // Native shadow maps are sampled with point filtering even for soft shadows.
    bool hasNoShadowMapFiltering = false;

    bool supportsTextureFormat[kCapsTextureFormatCount];
    bool supportsRenderTextureFormat[kCapsRenderTextureFormatCount];

    // Derived once by the device set-up: cameras may take the deferred lighting path.
    bool hasDeferredSupport;

    GraphicsCapsGLES gles;

    // Sets hasDeferredSupport from the detected values and the physical memory (megabytes, 0 unknown).
    void UpdateDeferredSupport(int physicalMemoryMB);
};

extern GraphicsCaps gGraphicsCaps;

// The machine's physical memory in megabytes (0 when unknown).
int GetPhysicalMemoryMB();

// An empty text: every GPU is accepted.
EngineString CheckGPUSupport();
