/*
 * Declares a graphics device that records engine state in members and turns it into Metal encoder
 * calls when a draw needs it. Setters leave pointers, values and dirty flags behind;
 * PrepareMetalDraw then opens a pass if needed, settles the programs, finds the pipeline, has the
 * constants written and sends what changed. Shader constants pass through MetalConstantBufferRing,
 * whose calls must come in a fixed order for each block. The render command encoder lives in the
 * Metal globals, not in the device, so what the device remembers as bound holds just for the
 * encoder that received it.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxStateTable.h"
#include "Runtime/GfxDevice/metal/MetalGlobals.h"

class GpuProgramMetal;
class DynamicMetalVBO;
struct MetalVertexLayout;
struct MetalStateCaches;

// A colour or depth render surface of this device; what its RenderSurfaceHandle points to. Flags: bit 1
// mip maps, bit 2 sRGB, bit 6 size-only (no texture of its own), bit 7 generate mip maps after drawing.
struct RenderSurfaceMetal : RenderSurfaceBase
{
    MTLRef<MTLTexture> texture;
    // Colour: the single-sample resolve texture of a multisampled surface; depth: the stencil texture.
    MTLRef<MTLTexture> second;
};
enum
{
    // Each value is a separate bit, so flags combine with a bitwise or: mip maps with sRGB is 2 |
    // 4 = 6.
    kMetalSurfaceMipMaps = 1 << 1,
    kMetalSurfaceSRGB = 1 << 2,
    kMetalSurfaceSizeOnly = 1 << 6,
    kMetalSurfaceGenerateMips = 1 << 7,
};

// The current targets, compared as one block.
struct MetalRenderTargetState
{
    // Slots at or past colorCount should stay null: the comparison covers all four pointers, so a
    // leftover pointer in an unused slot makes two equal target sets look different.
    RenderSurfaceMetal* color[4] = {nullptr, nullptr, nullptr, nullptr};
    RenderSurfaceMetal* depth = nullptr;
    int colorCount = 0;
    int mipLevel = 0;
    int face = 0;
    // Mip level and face take part, so going from one cube face to the next of the same surface
    // counts as a change. Surfaces are compared by address, so a surface whose textures were
    // replaced in place still compares equal.
    friend bool operator==(const MetalRenderTargetState&, const MetalRenderTargetState&) = default;
};

// A texture of the registry: the object and its four sampler settings (the sampler cache's key).
struct MetalTextureEntry
{
    MTLRef<MTLTexture> texture;
    // One byte each, so a setting must fit in 0 to 255 before it is stored here.
    uint8_t filter = 0, wrap = 0, aniso = 0, flags = 0; // flags: bit 0 mip maps, bit 1 render target
};

// Four 512 KB buffers carved into 64-byte-aligned blocks, one block a draw; a buffer is replaced, never
// waited for, when the GPU may still read it.
struct MetalConstantBufferRing
{
    // 524288 bytes hold 8192 blocks of the smallest aligned size, 64 bytes; larger blocks lower
    // the number of draws that fit in one buffer.
    enum { kBufferSize = 524288, kBufferCount = 4 };
    // Byte offset of the current block from the start of contents.
    uint32_t blockOffset = 0;
    // Byte offsets inside the block, indexed by ShaderType. They are relative to blockOffset, so
    // GetConstantSection has to add both.
    uint32_t sectionOffsets[kShaderTypeCount] = {};
    // Zero means that there is no block to write to, and GetConstantSection then returns null.
    uint32_t blockSize = 0;
    MTLRef<MTLBuffer> buffers[kBufferCount];
    // CPU address that the constants are written through; null until there is a buffer to write
    // to.
    uint8_t* contents = nullptr;
    // Starts on the last slot, so that stepping on by one with wrap-around gives slot 0: (3 + 1) %
    // 4 = 0.
    int index = kBufferCount - 1;
    uint32_t frameID = 0;
    uint32_t bufferFrames[kBufferCount] = {};

    void StartFrame(uint32_t frame);
    void Rotate();
    // Opens the sequence that the draw code follows: BeginBlock, one ReserveSection for each stage
    // with constants, CloseLayout, the writes through GetConstantSection, BindSection for each
    // stage and CommitBlock last. Offsets may be used once the layout is closed, not earlier.
    void BeginBlock();
    // The size is in bytes. A stage without a program or without constants is simply not reserved.
    void ReserveSection(ShaderType type, uint32_t size);
    void CloseLayout();
    void BindSection(ShaderType type, MTLRenderCommandEncoder& encoder);
    // Called at the end of BeforeDrawCall, once the built-in values and the property block have
    // both been written to the block.
    void CommitBlock();
    void Release();
};

// One fixed-function texture unit: what the generated programs read.
struct MetalTextureUnit
{
    // Column by column, like the other matrices here: element (row, column) is at column * 4 +
    // row, and the translation is at 12 to 14.
    float matrix[16];
    float color[4];
    // Copied bit for bit into the fixed-function key as unsigned values, so each different
    // combiner value leads to a different key.
    int32_t colorCombiner, alphaCombiner;
    // In texGen, 0 to 2 use the unit's matrix alone, 3 multiplies it by the model-view matrix, and
    // 4 and 5 use the model-view rotation instead. The value 255 enters the program key as 0. When
    // identity is set, modes 0 to 2 don't read the matrix array.
    uint8_t dimension, texGen, identity, projective, flagA, flagB;
    void Reset();
};

// The interned state records.
struct DeviceBlendStateMetal : DeviceBlendState
{
};
struct DeviceDepthStateMetal : DeviceDepthState
{
};
struct DeviceStencilStateMetal : DeviceStencilState
{
};
// The draw code reads cull mode and depth bias back through the base's sourceState, so the record
// must outlive its use as the current state.
struct DeviceRasterStateMetal : DeviceRasterState
{
};

// The device over the Metal-shaped layer: one command buffer a frame handed to the shell, passes opened
// lazily so that clears become load actions, every state object made once and cached.
class GfxDeviceMetal : public GfxThreadableDevice
{
public:
    explicit GfxDeviceMetal(MTLRef<MTLDevice> device);
    ~GfxDeviceMetal() override;

    void InvalidateState() override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool invert) override;
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    // Metal has no encoder switch for this: sRGB encoding on write follows from the pixel format
    // of the attachment, so the request is dropped and the getter reports false.
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetUserBackfaceMode(bool enable) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wireframe; }

    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const float matrix[16]) override;
    void GetMatrix(float outMatrix[16]) const override;
    const float* GetWorldMatrix() const override { return m_World; }
    const float* GetViewMatrix() const override { return m_View; }
    const float* GetProjectionMatrix() const override { return m_Projection; }
    // This is the matrix that goes into the model-view-projection product of a draw;
    // GetProjectionMatrix returns a separately stored one.
    const float* GetDeviceProjectionMatrix() const override { return m_DeviceProjection; }
    void SetNormalizationBackface(int mode, bool backface) override;
    void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    void SetColor(const float color[4]) override;
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int outValues[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return false; }
    void GetScissorRect(int outValues[4]) const override;
    TextureCombinersHandle CreateTextureCombiners(int count, const TextureStageBinding* texEnvs,
                                                  const Prismol::PropertySheet* props, bool hasVertexColorOrLighting,
                                                  bool usesAddSpecular) override;
    void DeleteTextureCombiners(TextureCombinersHandle& textureCombiners) override;
    void SetTextureCombiners(TextureCombinersHandle textureCombiners, const Prismol::PropertySheet* props) override;
    void SetTexture(ShaderType shaderType, int unit, int samplerUnit, TextureID texture, TextureDimension dim,
                    float bias) override;
    void SetTextureParams(TextureID texture, TextureDimension texDim, TextureFilterMode filter, TextureWrapMode wrap,
                          int anisoLevel, bool hasMipMap, int colorSpace) override;
    void SetTextureTransform(int unit, TextureDimension dim, int texGen, bool identity, const float matrix[16]) override;
    void SetTextureName(TextureID texture, const char* name) override;

    GpuProgram* CreateGpuProgram(const EngineString& source, CreateGpuProgramOutput& output) override;
    // Looks at the programs the caller set, not at those in use, so a generated fixed-function
    // program doesn't count as an active shader.
    bool IsShaderActive(ShaderType type) const override { return m_UserPrograms[type] != nullptr; }
    void DestroySubProgram(GpuProgramFogVariants* subprogram) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetConstantBufferInfo(int, int) override {}
    void DisableLights(int startLight) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;

    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;
    // Null tells the caller that there is no GPU skinning object, which is why the skinning calls
    // below have nothing to do.
    GPUSkinningInfo* CreateGPUSkinningInfo() override { return nullptr; }
    void DeleteGPUSkinningInfo(GPUSkinningInfo*) override {}
    void SkinOnGPU(GPUSkinningInfo*, bool) override {}
    void UpdateSkinSourceData(GPUSkinningInfo*, const void*, const BoneInfluence*, bool) override {}
    void UpdateSkinBonePoses(GPUSkinningInfo*, int, const float*) override {}

    RenderSurfaceHandle CreateRenderColorSurface(TextureID textureID, int width, int height, int samples, int depth,
                                                 TextureDimension dim, RenderTextureFormat format,
                                                 uint32_t createFlags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                 TextureDimension dim, DepthBufferFormat depthFormat,
                                                 uint32_t createFlags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& rs) override;
    void SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle, int mipLevel,
                          int face) override;
    void ResolveColorSurface(RenderSurfaceHandle srcHandle, RenderSurfaceHandle dstHandle) override;
    void DiscardContents(RenderSurfaceHandle& rs) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return m_Targets.depth; }
    RenderTextureFormat GetDefaultRTFormat() const override { return RenderTextureFormat(0); }
    RenderTextureFormat GetDefaultHDRRTFormat() const override { return RenderTextureFormat(2); }

    intptr_t GetNativeTexturePointer(intptr_t nativeTexture) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture) override;
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData, int srcSize, int width,
                         int height, TextureFormat format, int mipCount, uint32_t uploadFlags, int skipMipLevels,
                         int usageMode, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel, int x, int y,
                                int width, int height, TextureFormat format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize, int size,
                           TextureFormat format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height, int depth,
                         TextureFormat format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    bool HandlesFrameStatsReset() const override { return true; }

    void BeginFrame() override;
    // Clears the flag and nothing more; no encoder is ended and no command buffer is handed over
    // at this point.
    void EndFrame() override { m_InsideFrame = false; }
    void PresentFrame() override;
    bool IsValidState() override { return true; }
    void FinishRendering() override {}
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(GfxPrimitiveType type) override;
    void ImmediateEnd() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    void BeforeDrawCall(bool immediateMode) override;
    bool IsPositionRequiredForTexGen(int unit) const override;
    bool IsNormalRequiredForTexGen(int unit) const override;
    bool IsPositionRequiredForTexGenAny() const override;
    bool IsNormalRequiredForTexGenAny() const override;
    int GetCurrentTargetWidth() const override;
    int GetCurrentTargetHeight() const override;
    void ReloadResources() override {}
    // A borrowed pointer: the device keeps its own reference, and the caller gets none.
    void* GetNativeGfxDevice() override { return m_Device.get(); }
    intptr_t GetNativeTextureID(TextureID texture) override;

    bool IsCombineModeSupported(unsigned) override { return true; }
    void SetTextureCombinersThreadable(TextureCombinersHandle textureCombiners, const TexEnvData* texEnvData,
                                       const float (*texColors)[4]) override;
    void SetShadersThreadable(int zero, GpuProgram* programs[kShaderTypeCount],
                              const GpuProgramParameters* params[kShaderTypeCount],
                              const uint8_t* paramsBuffer[kShaderTypeCount]) override;
    void CreateShaderParameters(GpuProgramFogVariants*, FogMode) override {}
    int UpdateNativeTexture(TextureID texture, intptr_t nativeTexture) override;
    // The device's last operation: the native texture of an id goes.
    virtual void UnregisterNativeTexture(TextureID texture);

    // --- Shell hand-over ---
    void PrepareFrame(RenderSurfaceMetal* color, RenderSurfaceMetal* depth, uint32_t frameID);
    void SetFrameID(uint32_t frameID);
    void SetCompletedFrame(uint32_t frameID);
    void SetBackBufferSurfaces(RenderSurfaceMetal* color, RenderSurfaceMetal* depth);
    // Adapts the generic handles to the typed overload. The casts are unchecked, so both handles
    // must point to RenderSurfaceMetal objects.
    void SetBackBufferSurfaces(RenderSurfaceHandle color, RenderSurfaceHandle depth) override
    {
        SetBackBufferSurfaces(static_cast<RenderSurfaceMetal*>(color), static_cast<RenderSurfaceMetal*>(depth));
    }
    void SetRenderTargetState(const MetalRenderTargetState& state);
    // The address of a member, so it is never null, stays the same for the life of the device and
    // must not be deleted.
    RenderSurfaceMetal* GetBackBufferColor() { return &m_BackColor; }
    RenderSurfaceMetal* GetBackBufferDepth() { return &m_BackDepth; }
    // Surfaces for the shell: a size-only record, and a record wrapping textures the shell made (both
    // shell-owned unless said otherwise); previous is taken over when given.
    RenderSurfaceMetal* CreateSizeOnlySurface(RenderSurfaceMetal* previous, bool color, int width, int height,
                                              int samples);
    RenderSurfaceMetal* WrapSurfaceTextures(RenderSurfaceMetal* previous, bool color, MTLRef<MTLTexture> texture,
                                            MTLRef<MTLTexture> second, int width, int height, int samples);
    void DestroyShellSurface(RenderSurfaceMetal* surface);

    // --- Draw paths (the buffers and immediate mode) ---
    // State before a draw; false skips it (no layout, no pipeline).
    bool PrepareMetalDraw(const MetalVertexLayout* layout, const ChannelBindings& channels);
    // The index is a slot from 0 to 5; other values are ignored.
    void BindVertexBuffer(const MTLRef<MTLBuffer>& buffer, size_t offset, int index);
    void BindDefaultColorBuffer();
    const MetalVertexLayout* GetVertexLayout(const ChannelBindings& channels, const ChannelInfo* channelInfo,
                                             uint32_t strides);
    const MetalVertexLayout* GetDefaultVertexLayout(const ChannelBindings& channels, uint32_t channelMask);
    const MetalVertexLayout* GetImmediateVertexLayout(int texCoordCount, uint32_t sourceMask);
    // Null while no pass is open, so call EnsureRenderPass first and still test the result, as
    // PrepareMetalDraw does. The pointer is borrowed and shouldn't be kept across a change of
    // pass.
    MTLRenderCommandEncoder* Encoder() const { return GetMetalGlobals().encoder.get(); }
    void EnsureRenderPass();
    void EndRenderPass();
    // The stage's section of the current constant block; null outside a block.
    uint8_t* GetConstantSection(ShaderType type);
    const MetalRenderTargetState& GetRenderTargetState() const { return m_Targets; }
    int GetEncoderState() const { return m_EncoderState; }
    const MetalConstantBufferRing& GetConstantRing() const { return m_ConstantRing; }
    const MetalTextureUnit& GetTextureUnit(int unit) const { return m_Units[unit]; }
    // The vertex stage reads from this offset and the fragment stage from 16 bytes after it.
    uint32_t GetFogBufferOffset() const { return m_FogOffset; }
    const MTLRef<MTLBuffer>& GetFogBuffer() const { return m_FogBuffer; }
    int GetTextureUnitsInUse() const { return m_UnitsInUse; }
    size_t GetPipelineCacheSize() const;
    size_t GetDepthStencilCacheSize() const;
    // The current pipeline state (nil before the first draw of a pass).
    const MTLRef<MTLRenderPipelineState>& GetCurrentPipeline() const { return m_CurrentPipeline; }
    const MTLRef<MTLDepthStencilState>& GetCurrentDepthStencil() const { return m_CurrentDepthStencil; }

private:
    // The caches are handed the device itself when they look up a pipeline or depth-stencil state,
    // and friendship lets them read its private state.
    friend struct MetalStateCaches;
    void BeginRenderPass(uint32_t flags, const float color[4], float depth, int stencil);
    void ApplyViewport();
    void SetMetalViewport(const int rect[4]);
    void SetMetalScissorRect(const int rect[4]);
    // Writing struct in the parameter type also declares the name in the enclosing namespace, so
    // this header needs no include for it.
    void BuildFixedFunctionState(struct FixedFunctionState& out, const ChannelBindings& channels) const;
    void PrepareFixedFunctionPrograms(const ChannelBindings& channels);
    void WritePerDrawValues(ShaderType type, uint8_t* destination);
    void ApplyPropertyBlock(const GpuProgramParameters& params, ShaderType stage, uint8_t* destination);
    void SetTextureUnitTexGen(int unit, int texGen);
    void UpdateUnitMasks(int unit);
    void ForgetProgram(const GpuProgram* program);
    void FlushImmediate();
    RenderSurfaceMetal* ReadbackSurface() const;
    std::vector<uint8_t> ReadbackMetalSurface(RenderSurfaceMetal* surface, int x, int y, int width, int height,
                                              int& outFormat);
    void StartCommandBuffer();

    MTLRef<MTLDevice> m_Device;
    MetalConstantBufferRing m_ConstantRing;
    // The programs the next draw uses: those the caller set or, where either the vertex or the
    // fragment program is missing, a generated pair.
    GpuProgram* m_Programs[kShaderTypeCount] = {};
    // Borrowed pointers that are read again at each draw, so the parameter objects must outlive
    // their use here. For generated programs they refer to objects obtained from m_Caches.
    const GpuProgramParameters* m_Params[kShaderTypeCount] = {};
    // Just what SetShadersThreadable received. Keeping it apart from m_Programs lets the fog
    // choice and IsShaderActive tell a caller's program from a generated one.
    GpuProgram* m_UserPrograms[kShaderTypeCount] = {};
    // The type is incomplete here, so the device's destructor must be defined where
    // MetalStateCaches is complete.
    std::unique_ptr<MetalStateCaches> m_Caches;
    // Borrowed and null until set. A null blend state means no alpha test in the fixed-function
    // key, and a null raster state leaves m_RasterDirty set so that the state is sent at a later
    // draw.
    const DeviceBlendState* m_Blend = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    // Both start true so that the first draw sends the state. A new Metal encoder begins with
    // default state, so they must also be true again when one is opened.
    bool m_RasterDirty = true, m_DepthStencilDirty = true;
    // The value -1 stands for no reference yet; it is raised to 0 when sent, since the encoder
    // takes an unsigned value.
    int m_StencilRef = -1;
    // Plain addresses kept to spot repeated binds; they don't keep a buffer alive. A new encoder
    // has nothing bound, so entries from an earlier one must not survive into it.
    MTLBuffer* m_VertexBuffers[6] = {};
    // No real offset is negative, so -1 makes the first bind of a slot go through.
    int64_t m_VertexOffsets[6] = {-1, -1, -1, -1, -1, -1};
    int32_t m_BoundTextures[kShaderTypeCount][32];
    // Compared with the pipeline found for a draw, so that draws sharing a pipeline set it once.
    MTLRef<MTLRenderPipelineState> m_CurrentPipeline;
    MTLRef<MTLDepthStencilState> m_CurrentDepthStencil;
    GfxStateTable<GfxBlendState, DeviceBlendStateMetal> m_BlendStates;
    GfxStateTable<GfxDepthState, DeviceDepthStateMetal> m_DepthStates;
    GfxStateTable<GfxStencilState, DeviceStencilStateMetal> m_StencilStates;
    GfxStateTable<GfxRasterState, DeviceRasterStateMetal> m_RasterStates;
    std::unique_ptr<DynamicMetalVBO> m_DynamicVBO;

    struct MetalImmediateVertex
    {
        float position[3];
        float normal[3];
        uint8_t color[4];
        float texCoords[4][3];
    };
    // 12 bytes of position, 12 of normal, 4 of colour and 4 * 12 = 48 of texture coordinates make
    // 76. A new member changes the stride, and any vertex layout that describes this struct has to
    // change with it.
    static_assert(sizeof(MetalImmediateVertex) == 76, "immediate vertex is 76 bytes");
    std::vector<MetalImmediateVertex> m_Immediate;
    MetalImmediateVertex m_CurrentVertex = {};
    GfxPrimitiveType m_ImmediateType = kPrimitiveTriangles;
    bool m_ImmediateHasColor = false;

    int m_Viewport[4] = {0, 0, 0, 0};
    int m_Scissor[4] = {0, 0, 0, 0};
    int m_PassViewport[4] = {0, 0, 0, 0};
    int m_PassScissor[4] = {0, 0, 0, 0};
    // The draw code acts on mode 1, where normals are corrected with the inverse of the object's
    // scale; -1 is the value before any mode is set.
    int m_NormalizationMode = -1;
    // The two backface flags cancel out: winding flips when exactly one of them is set. Wireframe
    // is sent together with the raster state, so a change to it needs m_RasterDirty.
    bool m_WorldBackface = false, m_UserBackface = false, m_Wireframe = false;

    // m_ModelView is derived as view times world and is out of date while m_WorldViewChanged is
    // true; BeforeDrawCall refreshes it before any constants are written.
    float m_World[16], m_View[16], m_Projection[16], m_DeviceProjection[16], m_ModelView[16];
    bool m_WorldViewChanged = true;

    float m_MatAmbient[4] = {}, m_MatDiffuse[4] = {}, m_MatSpecular[4] = {}, m_MatEmissive[4] = {};
    float m_Shininess = 0.0f;
    bool m_Lighting = false, m_SeparateSpecular = false;
    int m_ColorMaterial = 0;
    // Eight entries match the program key, which packs each type into 4 bits of a 32-bit word: 8 *
    // 4 = 32.
    int m_LightTypes[8] = {};
    // Must stay within 0 to 8, because it bounds the loop over m_LightTypes and the shift into the
    // packed key.
    int m_LightCount = 0;

    MetalTextureUnit m_Units[8];
    // Units are used from 0 up to this count without gaps; a texture matrix asked for at or past
    // it is written as identity.
    int m_UnitsInUse = 0;
    uint32_t m_MaskA = 0, m_MaskB = 0;
    // Replaced with an empty set of bindings when new shaders are set.
    ChannelBindings m_Channels;

    // Bound at vertex slot 5 by BindDefaultColorBuffer, in place of a colour stream from the mesh.
    MTLRef<MTLBuffer> m_WhiteBuffer;
    MTLRef<MTLBuffer> m_FogBuffer;
    uint32_t m_FogOffset = 0;
    float m_FogCache[8];

    RenderSurfaceMetal m_BackColor;
    RenderSurfaceMetal m_BackDepth;
    MetalRenderTargetState m_Targets;
    int m_EncoderState = 0;
    uint32_t m_FrameID = 0;
    // Differs from the initial m_FrameID of 0, so frame 0 isn't taken for one that has already
    // begun.
    uint32_t m_LastBegunFrame = 0xFFFFFFFFu;
    int m_RenderTargetChanges = 0;
};

// The device of the shell's Metal device (null without one); fills the capability record first.
GfxDevice* CreateGfxDeviceMetal();
void InitGraphicsCapsMetal(MTLDevice& device);
// The current Metal device (the real device when it is one), null otherwise.
GfxDeviceMetal* GetMetalDevice();

