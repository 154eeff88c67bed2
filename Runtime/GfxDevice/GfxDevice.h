#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "Foundation/Strings/EngineString.h"
#include "Runtime/GfxDevice/BuiltinShaderParamIndices.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/ModuleInterfaces/GfxDeviceInterface.h" // HasGfxDevice
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace Prismol { class PropertySheet; }
class ChannelBindings;
class CreateGpuProgramOutput;
class GpuProgram;
class GpuProgramFogVariants;
class GpuProgramParameters;
class ImageReference;
struct SkinMeshInfo;
struct BoneInfluence;
struct ShaderLab_TextureBinding;
struct TexEnvData;

// A fixed-function texture stage as a pass gives it to CreateTextureCombiners.
struct TextureStageBinding;
typedef void* ComputeProgramHandle;
typedef void* ComputeConstantBufferHandle;

// Indexed vertex and index data of one mesh for the batching operations.
struct BatchVertexData
{
    const uint8_t* data = nullptr;
    const ChannelInfo* channels = nullptr; // six channels
    const StreamInfo* streams = nullptr;   // four streams
    uint32_t vertexCount = 0;
};
struct BatchIndexData
{
    const uint8_t* indices = nullptr; // 16-bit indices
    uint32_t count = 0;
};

// The CPU skinning work of the module that skins meshes, run on the job scheduler by BeginSkinning /
// SkinMesh / EndSkinning. The default makes no job, so every skin is dropped until a module installs it.
class IGfxSkinning
{
public:
    virtual ~IGfxSkinning() = default;
    // A heap copy of the input holding its output (may be null: no target buffer); null: no job.
    virtual void* CopyJob(const SkinMeshInfo& info, void* outVertices)
    {
        (void)info, (void)outVertices;
        return nullptr;
    }
    // Runs one copied job (on any thread).
    virtual void RunJob(void* job) { (void)job; }
    // Frees a copied job.
    virtual void ReleaseJob(void* job) { (void)job; }
    // Frees what a record that never became a job holds (its destination could not be mapped).
    virtual void ReleaseInfo(SkinMeshInfo& info) { (void)info; }
};
// A skinning record's size: it crosses to the render thread byte for byte.
constexpr size_t kGfxSkinMeshInfoSize = 112;
// Where in the record its output vertex pointer sits (null: the device maps the destination buffer).
constexpr size_t kGfxSkinMeshInfoOutputOffset = 8;
IGfxSkinning& GetIGfxSkinning();
// Installs the skinning (null puts the default back).
void SetIGfxSkinning(IGfxSkinning* skinning);

// Writes sprite source vertices (20 bytes: position, uv) transformed by a matrix into a chunk of the
// given stride: position, then the negated z axis as normal when asked, the colour, uv, then the x axis
// with w = -1 as tangent (the dynamic sprite batches write with it).
void TransformSpriteVertices(const float matrix[16], const uint8_t* source, int vertexCount, uint8_t* destination,
                             uint32_t stride, uint32_t color, bool hasNormal, bool hasTangent);

// One sprite of a dynamic batch: its source vertices (20 bytes each: position, uv), its indices into
// them, the world matrix (column-major) and the packed tint.
struct DynamicBatchSpriteSource
{
    const float* matrix;
    const uint8_t* vertices;
    const uint16_t* indices;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t color;
};

// Native rendering callbacks run by GfxDevice::RunNativeRenderCallbacks with the event id.
typedef void (*NativeRenderCallback)(int eventID);
void RegisterNativeRenderCallback(NativeRenderCallback callback);
void UnregisterNativeRenderCallback(NativeRenderCallback callback);

// The one interface through which the engine draws. A device overrides what its back end supports; an
// operation whose base body is empty is a legitimate no-op. The virtual slots are in interface order.
class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // --- Lifetime and global state ---
    // Forgets every cached native state (fog invalid, depth Never with test and write off).
    virtual void InvalidateState() = 0;
    virtual void PrepareExternalAccess() { InvalidateState(); }
    virtual void FinishExternalAccess() { InvalidateState(); }
    virtual void SetCurrentTargetFlags(int value) { m_CurrentTargetFlags = value; }
    // Bit 0 colour, 1 depth, 2 stencil; write masks are forced on before clearing.
    virtual void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) = 0;
    // Stores the flag, flips _ProjectionParams.x and the projection's y row when it changes.
    virtual void SetInvertProjectionMatrix(bool invert);
    virtual bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix; }
    // Interned: the same description gives the same record for the device's life.
    virtual const DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual const DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual const DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual const DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    // Recording forms, on the threaded client only.
    virtual void RecordSetBlendState(const DeviceBlendState* state, const struct GfxRecordedValue& alphaRef,
                                     const Prismol::PropertySheet* props);
    // Nothing happens when the same state and reference are set again.
    virtual void SetBlendState(const DeviceBlendState* state, float alphaRef) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetUserBackfaceMode(bool enable) = 0;
    virtual void SetWireframe(bool wire) = 0;
    virtual bool GetWireframe() const = 0;

    // --- Transforms and fixed-function state ---
    // SetWorldMatrix, then SetNormalizationBackface (type & 3, (type >> 2) & 1).
    virtual void SetWorldMatrixAndType(const float matrix[16], uint32_t transformType);
    virtual void SetWorldMatrix(const float matrix[16]) = 0;
    // World becomes identity, view-projection is recomputed.
    virtual void SetViewMatrix(const float matrix[16]) = 0;
    virtual void SetProjectionMatrix(const float matrix[16]) = 0;
    // The world-view product.
    virtual void GetMatrix(float outMatrix[16]) const = 0;
    virtual const float* GetWorldMatrix() const = 0;
    virtual const float* GetViewMatrix() const = 0;
    virtual const float* GetProjectionMatrix() const = 0;
    virtual const float* GetDeviceProjectionMatrix() const = 0;
    // The per-draw value zanth_Scale becomes (0, 0, 0, scale).
    virtual void SetInverseScale(float invScale);
    virtual void SetNormalizationBackface(int mode, bool backface) = 0;
    // colorMaterial: 0 none, 1 emission from vertex colour, 2 ambient and diffuse from it.
    virtual void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) = 0;
    virtual void RecordSetMaterial(const struct GfxRecordedValue* ambient, const struct GfxRecordedValue* diffuse,
                                   const struct GfxRecordedValue* specular, const struct GfxRecordedValue* emissive,
                                   const struct GfxRecordedValue& shininess, const Prismol::PropertySheet* props);
    virtual void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                             const float emissive[4], float shininess) = 0;
    virtual void RecordSetColor(const struct GfxRecordedValue* color, const Prismol::PropertySheet* props);
    virtual void SetColor(const float color[4]) = 0;
    virtual void SetViewport(int x, int y, int width, int height) = 0;
    virtual void GetViewport(int outValues[4]) const = 0;
    // Sets the rectangle and enables scissoring.
    virtual void SetScissorRect(int x, int y, int width, int height) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual void GetScissorRect(int outValues[4]) const = 0;
    // Null when count exceeds the texture units or a stage cannot be expressed.
    virtual TextureCombinersHandle CreateTextureCombiners(int count, const TextureStageBinding* texEnvs,
                                                          const Prismol::PropertySheet* props,
                                                          bool hasVertexColorOrLighting, bool usesAddSpecular) = 0;
    // Deletes and clears the handle.
    virtual void DeleteTextureCombiners(TextureCombinersHandle& textureCombiners) = 0;
    virtual void SetTextureCombiners(TextureCombinersHandle textureCombiners, const Prismol::PropertySheet* props) = 0;
    virtual void SetTexture(ShaderType shaderType, int unit, int samplerUnit, TextureID texture,
                            TextureDimension dim, float bias) = 0;
    virtual void SetTextureParams(TextureID texture, TextureDimension texDim, TextureFilterMode filter,
                                  TextureWrapMode wrap, int anisoLevel, bool hasMipMap, int colorSpace) = 0;
    virtual void SetTextureTransform(int unit, TextureDimension dim, int texGen, bool identity,
                                     const float matrix[16]) = 0;
    // A debugging label; may be ignored.
    virtual void SetTextureName(TextureID texture, const char* name) = 0;
    // Copies the block's records and values for the next draw.
    virtual void SetMaterialProperties(const MaterialPropertyBlock& block);

    // --- Programs, lights and fog ---
    // The program factory.
    virtual GpuProgram* CreateGpuProgram(const EngineString& source, CreateGpuProgramOutput& output);
    virtual void SetShadersMainThread(GpuProgramFogVariants* programs[kShaderTypeCount],
                                      const Prismol::PropertySheet* props) = 0;
    virtual bool IsShaderActive(ShaderType type) const = 0;
    virtual void DestroySubProgram(GpuProgramFogVariants* subprogram) = 0;
    // Deletes through the virtual destructor; null is ignored.
    virtual void DestroyGpuProgram(GpuProgram* program);
    virtual void SetConstantBufferInfo(int, int) {}
    // Lights from startLight on are switched off.
    virtual void DisableLights(int startLight) = 0;
    virtual void SetLight(int light, const GfxVertexLight& data) = 0;
    virtual void SetAmbient(const float ambient[4]) = 0;
    virtual void RecordEnableFog(FogMode fogMode, const struct GfxRecordedValue& fogStart,
                                 const struct GfxRecordedValue& fogEnd, const struct GfxRecordedValue& fogDensity,
                                 const struct GfxRecordedValue* fogColor, const Prismol::PropertySheet* props);
    virtual void EnableFog(const GfxFogParams& fog) = 0;
    virtual void DisableFog() = 0;

    // --- Buffers, skinning and batching ---
    // The new buffer is linked into the device's list of live buffers.
    virtual VBO* CreateVBO() = 0;
    virtual void DeleteVBO(VBO* vbo) = 0;
    // One shared dynamic buffer, created on first use.
    virtual DynamicVBO& GetDynamicVBO() = 0;
    virtual void BeginSkinning(int maxSkinCount);
    // False (job dropped) when the target cannot be mapped for writing.
    virtual bool SkinMesh(const SkinMeshInfo& skin, VBO* vbo);
    virtual int EndSkinning();
    // False for a topology that cannot be merged (line strips).
    virtual bool BeginStaticBatching(const ChannelBindings& channels, GfxPrimitiveType topology);
    // Returns the number of merged draws.
    virtual int StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const BatchIndexData& indices,
                                int firstIndexByte, int indexCount);
    virtual void EndStaticBatching(VBO& vbo, const float matrix[16], uint32_t transformType, int sourceChannels);
    // False when no chunk could be had or the topology cannot be merged (line strips).
    virtual bool BeginDynamicBatching(const ChannelBindings& channels, uint32_t channelMask, uint32_t maxVertices,
                                      uint32_t maxIndices, GfxPrimitiveType topology);
    virtual void DynamicBatchMesh(const float matrix[16], const BatchVertexData& vertices, uint32_t firstVertex,
                                  uint32_t vertexCount, const BatchIndexData& indices, uint32_t firstIndexByte,
                                  uint32_t indexCount);
    virtual void EndDynamicBatching(uint32_t transformType);
    // Appends sprites to the open dynamic batch, each transformed by its matrix and tinted by its colour.
    virtual void DynamicBatchSprites(const DynamicBatchSpriteSource* sprites, size_t count);
    virtual void AddBatchingStats(int batchedTris, int batchedVerts, int batchedCalls);
    // Null when GPU skinning is unsupported.
    virtual GPUSkinningInfo* CreateGPUSkinningInfo() = 0;
    virtual void DeleteGPUSkinningInfo(GPUSkinningInfo* info) = 0;
    virtual void SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame) = 0;
    virtual void UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertData, const BoneInfluence* skinData,
                                      bool dirty) = 0;
    virtual void UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const float* poses) = 0;

    // --- Render targets ---
    virtual RenderSurfaceHandle CreateRenderColorSurface(TextureID textureID, int width, int height, int samples,
                                                         int depth, TextureDimension dim, RenderTextureFormat format,
                                                         uint32_t createFlags) = 0;
    virtual RenderSurfaceHandle CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                         TextureDimension dim, DepthBufferFormat depthFormat,
                                                         uint32_t createFlags) = 0;
    // Null is ignored; the handle is cleared.
    virtual void DestroyRenderSurface(RenderSurfaceHandle& rs) = 0;
    // Up to four colour surfaces.
    virtual void SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                  int mipLevel, int face) = 0;
    virtual void SetRenderTargetsWithFlags(int count, RenderSurfaceHandle* colorHandles,
                                           RenderSurfaceHandle depthHandle, int mipLevel, int face, uint32_t flags);
    virtual void ResolveColorSurface(RenderSurfaceHandle srcHandle, RenderSurfaceHandle dstHandle) = 0;
    virtual void DiscardContents(RenderSurfaceHandle& rs) = 0;
    virtual void IgnoreNextUnresolveOnCurrentRenderTarget() {}
    virtual void IgnoreNextUnresolveOnRS(RenderSurfaceHandle) {}
    virtual void ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle) {}
    virtual RenderSurfaceHandle GetActiveRenderColorSurface(int index) const = 0;
    virtual RenderSurfaceHandle GetActiveRenderDepthSurface() const = 0;
    virtual RenderSurfaceHandle GetBackBufferColorSurface() { return m_BackBufferColor; }
    virtual RenderSurfaceHandle GetBackBufferDepthSurface() { return m_BackBufferDepth; }
    virtual void SetBackBufferColorSurface(RenderSurfaceBase* color) { m_BackBufferColor = color; }
    virtual void SetBackBufferDepthSurface(RenderSurfaceBase* depth) { m_BackBufferDepth = depth; }
    // Both sides at most the device's maximum render-buffer size.
    virtual bool IsValidRenderTargetSize(int width, int height, RenderTextureFormat format, int depthFormat);
    virtual void SetSurfaceFlags(RenderSurfaceHandle, uint32_t, uint32_t) {}

    // --- Textures ---
    // Atomic: the first id is 11, ids are never reused.
    static TextureID CreateTextureID();
    static void FreeTextureID(TextureID) {}
    // The value the texture id map keeps for a native texture (the GL name on the ES devices).
    virtual intptr_t GetNativeTexturePointer(intptr_t nativeTexture) { return nativeTexture; }
    virtual void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture);
    virtual void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData, int srcSize,
                                 int width, int height, TextureFormat format, int mipCount, uint32_t uploadFlags,
                                 int skipMipLevels, int usageMode, int colorSpace) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel, int x,
                                        int y, int width, int height, TextureFormat format, int colorSpace) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize,
                                   int size, TextureFormat format, int mipCount, uint32_t uploadFlags,
                                   int colorSpace) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height,
                                 int depth, TextureFormat format, int mipCount, uint32_t uploadFlags) = 0;
    // The native texture goes, units showing it are reset, the id mapping is removed.
    virtual void DeleteTexture(TextureID texture) = 0;
    virtual std::pair<int, int> GetTextureSizeAlignment(int, int, int, int, int, int) { return {1, 1}; }
    virtual void UploadTextureData(int, int, int, int, const void*, int, int) {}
    // False: the player loop resets the frame statistics at the start of each frame.
    virtual bool HandlesFrameStatsReset() const = 0;

    // --- Frames, presentation and thread hand-over ---
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    virtual void PresentFrameWithData(const void*) { PresentFrame(); }
    // The shell's back buffer: the GL frame buffer the frame is drawn into and its size (devices of other
    // interfaces and the null device ignore it).
    virtual void SetBackBufferFramebuffer(unsigned framebuffer, int width, int height)
    {
        (void)framebuffer, (void)width, (void)height;
    }
    // Render surfaces standing for a display's own GL objects (the shell makes and frees those): a new
    // record, or `previous` taken over at the new size; the engine never destroys them as render
    // textures. A registered frame buffer is what draws into a colour and depth pair. Devices of other
    // interfaces and the null device make none.
    virtual RenderSurfaceHandle CreateDisplaySurface(RenderSurfaceHandle previous, bool color, int width, int height,
                                                     int samples)
    {
        (void)previous, (void)color, (void)width, (void)height, (void)samples;
        return nullptr;
    }
    virtual void DestroyDisplaySurface(RenderSurfaceHandle surface) { (void)surface; }
    virtual void RegisterDisplayFramebuffer(RenderSurfaceHandle color, RenderSurfaceHandle depth, unsigned framebuffer)
    {
        (void)color, (void)depth, (void)framebuffer;
    }
    // Makes a registered display pair the back buffer the frame is drawn into.
    virtual void SetBackBufferSurfaces(RenderSurfaceHandle color, RenderSurfaceHandle depth) { (void)color, (void)depth; }
    // False when the native context was lost.
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState() { return true; }
    virtual void ResetDynamicResources() {}
    // Blocks until the GPU has finished.
    virtual void FinishRendering() = 0;
    virtual uint32_t InsertCPUFence() { return 0; }
    virtual uint32_t GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(uint32_t) {}
    virtual void AcquireThreadOwnership() {}
    virtual void ReleaseThreadOwnership() {}
    // Shape 0 a cube of half-extent size, 1 a low-polygon sphere; others report "Unknown ImmediateShape".
    virtual void ImmediateShape(float x, float y, float z, float size, int shape);
    virtual void ImmediateVertex(float x, float y, float z) = 0;
    virtual void ImmediateNormal(float x, float y, float z) = 0;
    // Stored as 8-bit RGBA, each channel clamped to 0..1.
    virtual void ImmediateColor(float r, float g, float b, float a) = 0;
    virtual void ImmediateTexCoordAll(float x, float y, float z) = 0;
    // Unit 8 or more reports "Invalid unit for texcoord".
    virtual void ImmediateTexCoord(int unit, float x, float y, float z) = 0;
    virtual void ImmediateBegin(GfxPrimitiveType type) = 0;
    virtual void ImmediateEnd() = 0;
    // RGBA 8-bit pixels of the current target.
    virtual bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) = 0;
    virtual bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                               int destY) = 0;
    // Copies a colour surface pixel for pixel into the bound target of the same size, moved by (dx, dy)
    // pixels (what falls outside is dropped, what it leaves uncovered keeps its pixels); false, copying
    // nothing, where the copy could not be exact (another format or size, multisampling).
    virtual bool CopyColorSurfaceIntoTarget(RenderSurfaceHandle source, int dx, int dy)
    {
        (void)source, (void)dx, (void)dy;
        return false;
    }
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                       int width, int height) = 0;
    // Brings transforms, built-ins, fixed-function program and uniforms up to date before a draw.
    virtual void BeforeDrawCall(bool immediateMode) = 0;
    virtual void AfterDrawCall() {}
    virtual bool IsPositionRequiredForTexGen(int texStageIndex) const = 0;
    virtual bool IsNormalRequiredForTexGen(int texStageIndex) const = 0;
    virtual bool IsPositionRequiredForTexGenAny() const = 0;
    virtual bool IsNormalRequiredForTexGenAny() const = 0;
    virtual void SetAntiAliasFlag(int) {}

    // --- Statistics and resources ---
    virtual void ResetFrameStats() { m_Stats.ResetFrameStats(); }
    virtual void BeginFrameStats() { m_Stats.BeginFrameStats(); }
    virtual void EndFrameStats() { m_Stats.EndFrameStats(); }
    virtual void SaveStats() { m_SavedStats.CopyAllStats(m_Stats); }
    virtual void RestoreStats() { m_Stats.CopyAllStats(m_SavedStats); }
    virtual void SynchronizeStats() {}
    virtual int GetCurrentTargetWidth() const { return 0; }
    virtual int GetCurrentTargetHeight() const { return 0; }
    virtual void ReservedA() {}
    virtual void ReservedB() {}
    // After a lost context: buffers, textures, shaders and render textures are rebuilt.
    virtual void ReloadResources() = 0;
    virtual RenderTextureFormat GetDefaultRTFormat() const { return RenderTextureFormat(0); }
    virtual RenderTextureFormat GetDefaultHDRRTFormat() const { return RenderTextureFormat(0); }
    virtual void* GetNativeGfxDevice() { return nullptr; }
    virtual intptr_t GetNativeTextureID(TextureID) { return 0; }
    virtual intptr_t QueryNativeTextureID(TextureID id);
    // Every registered native callback, bracketed by Prepare/FinishExternalAccess.
    virtual void RunNativeRenderCallbacks(int eventID);
    static ComputeBufferID CreateComputeBufferID();
    static void FreeComputeBufferID(ComputeBufferID) {}

    // --- Compute (no device of this engine overrides these) ---
    virtual void SetComputeBufferData(ComputeBufferID, const void*, size_t) {}
    virtual void GetComputeBufferData(ComputeBufferID, void*, size_t) {}
    virtual void CopyComputeBufferCount(ComputeBufferID, ComputeBufferID, uint32_t) {}
    virtual void SetRandomWriteTargetTexture(int, TextureID) {}
    virtual void SetRandomWriteTargetBuffer(int, ComputeBufferID) {}
    virtual void ClearRandomWriteTargets() {}
    virtual ComputeProgramHandle CreateComputeProgram(const uint8_t*, size_t) { return nullptr; }
    virtual void DestroyComputeProgram(ComputeProgramHandle&) {}
    virtual void CreateComputeConstantBuffers(unsigned, const uint32_t*, ComputeConstantBufferHandle*) {}
    virtual void DestroyComputeConstantBuffers(unsigned, ComputeConstantBufferHandle*) {}
    virtual void CreateComputeBuffer(ComputeBufferID, size_t, size_t, uint32_t) {}
    virtual void DestroyComputeBuffer(ComputeBufferID) {}
    virtual void UpdateComputeConstantBuffers(unsigned, const ComputeConstantBufferHandle*, uint32_t, size_t,
                                              const uint8_t*, const uint32_t*, const uint32_t*, const int*) {}
    virtual void UpdateComputeResources(unsigned, const TextureID*, const int*, unsigned, const unsigned*,
                                        const int*, unsigned, const ComputeBufferID*, const int*, const uint32_t*) {}
    virtual void DispatchComputeProgram(ComputeProgramHandle, unsigned, unsigned, unsigned) {}
    virtual void DrawNullGeometry(GfxPrimitiveType, int, int) {}
    virtual void DrawNullGeometryIndirect(GfxPrimitiveType, ComputeBufferID, uint32_t) {}
    virtual void SetOptionA(int) {}
    virtual int GetOptionB() { return 0; }
    virtual bool SetOptionB(int) { return false; }

    // --- Base state, not virtual ---
    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    bool UsesOpenGLTextureCoords() const { return m_UsesOpenGLTextureCoords; }
    bool UsesHalfTexelOffset() const { return m_UsesHalfTexelOffset; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    bool IsRecording() const { return m_IsRecording; }
    bool IsThreadable() const { return m_IsThreadable; }
    int GetCurrentTargetFlags() const { return m_CurrentTargetFlags; }
    const GfxFogParams& GetFogParams() const { return m_FogParams; }
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    const BuiltinShaderParamIndices& GetBuiltinParamIndices(ShaderType type) const { return *m_BuiltinParamIndices[type]; }
    const MaterialPropertyBlock& GetMaterialProperties() const { return m_MaterialProperties; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    GfxDeviceStats& GetSavedStats() { return m_SavedStats; }

    // Writes one fixed-function light into the built-in values (view matrix = built-in matrix 0).
    void SetupVertexLightParams(int light, const GfxVertexLight& data);
    // For devices without the GL clip-space depth range: flips y when inverted, maps depth to 0..w.
    static void CalculateDeviceProjectionMatrix(float m[16], bool usesGLDepthRange, bool invertProjection);
    // The live-buffer list.
    void LinkVBO(VBO* vbo);
    void UnlinkVBO(VBO* vbo);
    void MarkAllVBOsLost();
    void RecreateAllVBOs();
    // Number of buffers in the live list.
    int GetLiveVBOCount() const;

protected:
    void SetRendererKind(GfxDeviceRenderer renderer) { m_Renderer = renderer; }
    void SetUsesOpenGLConventions(bool glDepthRange, bool halfTexelOffset)
    {
        m_UsesOpenGLTextureCoords = glDepthRange;
        m_UsesHalfTexelOffset = halfTexelOffset;
    }
    void SetBuiltinParamIndices(ShaderType type, const BuiltinShaderParamIndices* indices)
    {
        m_BuiltinParamIndices[type] = indices ? indices : &m_NullParamIndices;
    }
    void OnCreate();
    void OnDelete();

    BuiltinShaderParamValues m_BuiltinParamValues;
    GfxFogParams m_FogParams;
    bool m_InvertProjectionMatrix = false;
    GfxDeviceRenderer m_Renderer = kGfxRendererNull;
    bool m_UsesOpenGLTextureCoords = false;
    bool m_UsesHalfTexelOffset = false;
    const BuiltinShaderParamIndices* m_BuiltinParamIndices[kShaderTypeCount];
    BuiltinShaderParamIndices m_NullParamIndices;
    MaterialPropertyBlock m_MaterialProperties;
    RenderSurfaceHandle m_BackBufferColor = nullptr;
    RenderSurfaceHandle m_BackBufferDepth = nullptr;
    int m_CurrentTargetFlags = 0;
    bool m_InsideFrame = false;
    bool m_IsRecording = false;
    bool m_IsThreadable = false;
    VBOListLink* m_VBOList = nullptr;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    std::map<int, int> m_Reserved;
    // The largest render-buffer side the capabilities allow (set by each device).
    int m_MaxRenderBufferSize = 4096;

private:
    struct SkinJobList;
    // Skins what is not handed over yet and waits for the ranges that are.
    void FinishSkinJobs();
    SkinJobList* m_SkinJobs = nullptr;
    int m_SkinJobGroup = -1;
    // The open static and dynamic batches: each device's own, used by the thread that drives it.
    struct BatchState;
    BatchState* m_Batch = nullptr;
    BatchState& Batch();
    static void DeleteBatchState(BatchState* state);
};

// The device between GfxDevice and the real devices: shader parameters are resolved on the main thread
// and handed over through these operations.
class GfxThreadableDevice : public GfxDevice
{
public:
    GfxThreadableDevice();

    // Reports "Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead".
    void SetShadersMainThread(GpuProgramFogVariants* programs[kShaderTypeCount],
                              const Prismol::PropertySheet* props) override;

    virtual void ReservedC() {}
    virtual bool IsCombineModeSupported(unsigned combiner) = 0;
    // Binds the stages from values already resolved from the property sheet.
    virtual void SetTextureCombinersThreadable(TextureCombinersHandle textureCombiners,
                                               const TexEnvData* texEnvData, const float (*texColors)[4]) = 0;
    // Binds the programs and applies the packed parameter values; zero is always 0.
    virtual void SetShadersThreadable(int zero, GpuProgram* programs[kShaderTypeCount],
                                      const GpuProgramParameters* params[kShaderTypeCount],
                                      const uint8_t* paramsBuffer[kShaderTypeCount]) = 0;
    // Builds the parameter list of the program for a fog variant.
    virtual void CreateShaderParameters(GpuProgramFogVariants* program, FogMode fogMode) = 0;
    virtual int UpdateNativeTexture(TextureID, intptr_t) { return 0; }
};

// --- The current device ---
// The device every engine system draws through: the current device, or the null device (NullGfxDevice.h)
// that draws nothing while no back end runs. Never null. HasGfxDevice() (GfxDeviceInterface.h) says
// whether a real one is current (false in batch mode).
GfxDevice& GetGfxDevice();
// Installs the current device (null: the null device again), points property lookups at its built-in
// values and installs it as the player's device (IGfxDevice; the default one for the null device).
void SetGfxDevice(GfxDevice* device);
// The text the player shows when the capability check refuses the GPU; empty while it is supported.
void SetGpuNotSupportedReason(const char* reason);
// The render-thread device when one is set, else the current device.
GfxDevice& GetRealGfxDevice();
// Stores the real device and records the calling thread as the render thread.
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceThreadOwnership();
bool IsRealGfxDeviceThread();
// Destroys the real device when one is set.
void DestroyRealGfxDevice();
// How the current device is driven (GfxDeviceTypes.h).
void SetGfxThreadingMode(GfxThreadingMode mode);
GfxThreadingMode GetGfxThreadingMode();

// Takes the device over for GL calls of the caller's own while a render thread runs it, and hands it back
// at the end of the scope; nothing happens on a device driven directly. Scopes nest.
class GfxDeviceOwnershipScope
{
public:
    GfxDeviceOwnershipScope() : m_Taken(GetGfxThreadingMode() == kGfxThreadingThreaded)
    {
        if (m_Taken)
            GetGfxDevice().AcquireThreadOwnership();
    }
    ~GfxDeviceOwnershipScope()
    {
        if (m_Taken)
            GetGfxDevice().ReleaseThreadOwnership();
    }
    GfxDeviceOwnershipScope(const GfxDeviceOwnershipScope&) = delete;
    GfxDeviceOwnershipScope& operator=(const GfxDeviceOwnershipScope&) = delete;

private:
    bool m_Taken;
};

// --- Creation ---
// The device of a kind (8, 11, 16): each back end registers its maker; other kinds and missing makers
// give null.
typedef GfxDevice* (*GfxDeviceMaker)();
void RegisterGfxDeviceMaker(GfxDeviceRenderer kind, GfxDeviceMaker maker);
// Whether a back end registered a maker for the kind (the shell offers only interfaces it can drive).
bool HasGfxDeviceMaker(GfxDeviceRenderer kind);
GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer kind, bool threaded);
// The rendering interface the shell chose; any other value is none.
void SetSelectedRenderingAPI(RenderingAPI api);
RenderingAPI GetSelectedRenderingAPI();
// The size in pixels of the surface the shell presents into. The shell hands it over before it creates
// the device (and again when the surface changes); a back end sizes its back buffer by it.
void SetGfxSurfaceSize(int width, int height);
int GetGfxSurfaceWidth();
int GetGfxSurfaceHeight();
// The creation flags InitializeGfxDevice passes (GfxDeviceClient.h): the direct bit by default; the
// threaded bit makes a client over a render thread.
void SetGfxDeviceCreationFlags(uint32_t flags);
uint32_t GetGfxDeviceCreationFlags();
// Creates the device for the chosen interface by the creation flags and installs it; false when none.
bool InitializeGfxDevice();
// Destroys the current device (the player's shut-down).
void DestroyGfxDevice();
// Reloads after a lost context: bit 2 textures, bit 1 shaders, bit 0 render textures, in that order,
// each through the interface of the module that owns that kind (ITextures, IShaders).
enum
{
    kReloadRenderTextures = 1,
    kReloadShaders = 2,
    kReloadTextures = 4,
};
void ReloadGraphicsResources(uint32_t flags);
