#pragma once

#include <compare>
#include <cstdint>

// The records and enumerations that cross the graphics device interface. All enumerations are stored as
// 32-bit integers.

// The rendering interfaces as the shell numbers them (the values of -renderingAPI).
enum RenderingAPI : int32_t
{
    kRenderingAPINone = 0,
    kRenderingAPIOpenGLES2 = 2,
    kRenderingAPIOpenGLES3 = 3,
    kRenderingAPIMetal = 4,
};

// How the current device is driven.
enum GfxThreadingMode : int32_t
{
    kGfxThreadingNone = 0,     // the real device, called directly
    kGfxThreadingThreaded = 1, // a client over a render thread
    kGfxThreadingClient = 2,   // a client without a worker: it forwards on this thread
};

enum GfxDeviceRenderer : int32_t
{
    kGfxRendererNull = 4,      // no rendering; every program text is accepted
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES20Desktop = 10, // accepted wherever 8 is
    kGfxRendererOpenGLES30 = 11,
    kGfxRendererMetal = 16,
};

enum CompareFunction : int32_t
{
    kFuncDisabled = 0, // behaves as Always
    kFuncNever,
    kFuncLess,
    kFuncEqual,
    kFuncLEqual,
    kFuncGreater,
    kFuncNotEqual,
    kFuncGEqual,
    kFuncAlways,
    kFuncCount
};

enum BlendMode : int32_t
{
    kBlendZero = 0,
    kBlendOne,
    kBlendDstColor,
    kBlendSrcColor,
    kBlendOneMinusDstColor,
    kBlendSrcAlpha,
    kBlendOneMinusSrcColor,
    kBlendDstAlpha,
    kBlendOneMinusDstAlpha,
    kBlendSrcAlphaSaturate,
    kBlendOneMinusSrcAlpha,
    kBlendCount
};

enum BlendOp : int32_t
{
    kBlendOpAdd = 0,
    kBlendOpSub,
    kBlendOpRevSub,
    kBlendOpMin,
    kBlendOpMax,
    kBlendOpCount
};

enum StencilOp : int32_t
{
    kStencilOpKeep = 0,
    kStencilOpZero,
    kStencilOpReplace,
    kStencilOpIncrSat,
    kStencilOpDecrSat,
    kStencilOpInvert,
    kStencilOpIncrWrap,
    kStencilOpDecrWrap,
    kStencilOpCount
};

enum CullMode : int32_t
{
    kCullOff = 0,
    kCullFront,
    kCullBack,
    kCullCount
};

enum TextureDimension : int32_t
{
    kTexDimUnknown = -1,
    kTexDimNone = 0, // unset
    kTexDimDeprecated1D = 1, // "none" as a declared dimension
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDimAny = 5,
    kTexDimCount = 6
};

enum TextureFilterMode : int32_t
{
    kTexFilterNearest = 0,
    kTexFilterBilinear,
    kTexFilterTrilinear,
};

enum TextureWrapMode : int32_t
{
    kTexWrapRepeat = 0,
    kTexWrapClamp,
};

enum GfxPrimitiveType : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStripDeprecated = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
    kPrimitiveTypeCount
};

// Program stages; the program-binding operations address the six from vertex to the last.
enum ShaderType : int32_t
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment,
    kShaderGeometry,
    kShaderHull,
    kShaderDomain,
    kShaderTypeCount // 6 slots including none
};

enum FogMode : int32_t
{
    kFogUnknown = -1, // state invalidated
    kFogDisabled = 0,
    kFogLinear,
    kFogExp,
    kFogExp2,
    kFogModeCount
};

// Formats owned by the texture side; the device passes them through.
enum TextureFormat : int32_t;
enum RenderTextureFormat : int32_t;
enum DepthBufferFormat : int32_t;

// Number of primitives that n indices or vertices make for the statistics; 0 for an unknown type.
int GetPrimitiveCount(int n, GfxPrimitiveType type);

// Engine texture ids from one process-wide atomic counter: the first id handed out is 11.
struct TextureID
{
    uint32_t m_ID = 0;

    TextureID() = default;
    explicit TextureID(uint32_t id) : m_ID(id) {}
    bool IsValid() const { return m_ID != 0; }
    friend bool operator==(TextureID a, TextureID b) { return a.m_ID == b.m_ID; }
    friend auto operator<=>(TextureID a, TextureID b) { return a.m_ID <=> b.m_ID; }
};

// Compute buffer ids from a second counter: the first id is 1.
struct ComputeBufferID
{
    uint32_t m_ID = 0;

    ComputeBufferID() = default;
    explicit ComputeBufferID(uint32_t id) : m_ID(id) {}
    bool IsValid() const { return m_ID != 0; }
    friend bool operator==(ComputeBufferID a, ComputeBufferID b) { return a.m_ID == b.m_ID; }
    friend auto operator<=>(ComputeBufferID a, ComputeBufferID b) { return a.m_ID <=> b.m_ID; }
};

// What every back end's render surface starts with; a new surface has every field 0 except those its
// creation sets.
struct RenderSurfaceBase
{
    TextureID textureID;     // 0 for a surface without a texture
    int32_t width = 0;       // pixels
    int32_t height = 0;      // pixels
    int32_t samples = 0;     // antialiasing samples, at most the device maximum
    uint32_t flags = 0;      // creation flags
    uint8_t loadAction = 0;  // 2: contents may be dropped before the next use
    uint8_t storeAction = 0; // 1: contents need not be kept
    uint8_t colorSurface = 0; // 1 colour, 0 depth
    uint8_t backBuffer = 0;  // 1 for the display's own surfaces, never destroyed by the engine
};
typedef RenderSurfaceBase* RenderSurfaceHandle;

// Contents marks of the threaded client's surfaces.
enum RenderSurfaceContents
{
    kSurfaceContentsUndefined = 0,
    kSurfaceContentsCleared = 1,
    kSurfaceContentsRendered = 2,
    kSurfaceContentsOutgoing = 3,
};

struct TextureCombinersRecord;
typedef TextureCombinersRecord* TextureCombinersHandle;
class GPUSkinningInfo;

// Clear flags of GfxDevice::Clear.
enum
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7,
};

// Render-target write mask bits of a blend state.
enum
{
    kColorWriteA = 1,
    kColorWriteB = 2,
    kColorWriteG = 4,
    kColorWriteR = 8,
    kColorWriteAll = 15,
};

// State descriptions: callers fill them in, the device interns each distinct one and hands back its own
// record, so states compare by pointer. Comparison is field by field.
struct GfxBlendState
{
    BlendMode srcBlend = kBlendOne;
    BlendMode dstBlend = kBlendZero;
    BlendMode srcBlendAlpha = kBlendOne;
    BlendMode dstBlendAlpha = kBlendZero;
    BlendOp blendOp = kBlendOpAdd;
    BlendOp blendOpAlpha = kBlendOpAdd;
    uint32_t renderTargetWriteMask = kColorWriteAll;
    CompareFunction alphaTest = kFuncDisabled;
    int32_t alphaToMask = 0; // boolean

    friend auto operator<=>(const GfxBlendState&, const GfxBlendState&) = default;
};

struct GfxDepthState
{
    bool depthWrite = true;
    CompareFunction depthFunc = kFuncLEqual;

    friend auto operator<=>(const GfxDepthState&, const GfxDepthState&) = default;
};

struct GfxStencilState
{
    uint8_t stencilEnable = 0;
    uint8_t readMask = 0xFF;
    uint8_t writeMask = 0xFF;
    CompareFunction stencilFuncFront = kFuncAlways;
    StencilOp stencilPassOpFront = kStencilOpKeep;
    StencilOp stencilFailOpFront = kStencilOpKeep;
    StencilOp stencilZFailOpFront = kStencilOpKeep;
    CompareFunction stencilFuncBack = kFuncAlways;
    StencilOp stencilPassOpBack = kStencilOpKeep;
    StencilOp stencilFailOpBack = kStencilOpKeep;
    StencilOp stencilZFailOpBack = kStencilOpKeep;

    friend auto operator<=>(const GfxStencilState&, const GfxStencilState&) = default;
};

struct GfxRasterState
{
    CullMode cullMode = kCullBack;
    int32_t depthBias = 0;            // constant units
    float slopeScaledDepthBias = 0.0f; // slope factor; both zero means polygon offset off

    friend auto operator<=>(const GfxRasterState&, const GfxRasterState&) = default;
};

// The interned records. A device may derive its own record from one of these to keep native values next
// to the description; the description is always the first field.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};

struct GfxFogParams
{
    FogMode mode = kFogDisabled;
    float color[4] = {0, 0, 0, 0};
    float start = 0.0f;
    float end = 0.0f;
    float density = 0.0f;

    // The invalidated form: mode -1 and -1.0 everywhere else, so any real setting differs.
    void Invalidate()
    {
        mode = kFogUnknown;
        color[0] = color[1] = color[2] = color[3] = -1.0f;
        start = end = density = -1.0f;
    }
};

struct GfxVertexLight
{
    float position[3] = {0, 0, 0}; // the direction for a directional light
    float padding = 0.0f;
    float spotDirection[4] = {0, 0, 0, 0};
    float color[4] = {0, 0, 0, 0};
    float range = 0.0f;
    float quadAtten = 0.0f;
    float spotAngle = 0.0f; // zero or less: no spot cone
    int32_t type = 0;       // 1 directional
};

enum { kLightDirectional = 1 };
