#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCommandList.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"

class ThreadedDynamicVBO;

// Creation flags of CreateGfxDeviceClient.
enum
{
    kGfxCreateThreaded = 1 << 0,      // a render thread runs the real device
    kGfxCreateFactoryFlag = 1 << 1,   // handed to the device factory
    kGfxCreateDirect = 1 << 2,        // the real device itself, no client
    kGfxCreateRecordingOnly = 1 << 3, // no worker and no real device
    kGfxCreateNoRenderThread = 1 << 4,
    // The shell's present hook draws through the engine: presents run with the device taken over by the
    // main thread, so the hook never runs on the render thread.
    kGfxCreatePresentOnMainThread = 1 << 5,
};

// The device the main thread talks to when rendering is threaded: every operation is either written into
// the render thread's command stream or, while the main thread owns the device, called on the real device
// directly. The client keeps its own copy of every state callers read back, so getters never leave the
// main thread; only operations that answer with data the device makes wait for the render thread.
class GfxDeviceClient : public GfxDevice
{
public:
    GfxDeviceClient(bool threaded, uint32_t flags, uint32_t queueSize);
    ~GfxDeviceClient() override;

    // Makes the real device (through the worker) and takes over its facts; false when none can be made.
    bool Start(GfxDeviceRenderer kind, uint32_t flags);

    // Display lists: between the two, operations are recorded and nothing reaches the device. False from
    // EndRecording (and no list) when something recorded cannot be played again; it still took effect once.
    bool BeginRecording();
    bool EndRecording(GfxDisplayList** outList);

    GfxDevice* GetRealDevice() const { return m_Real; }
    GfxDeviceWorker* GetWorker() const { return m_Worker.get(); }
    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serialize; }
    // This thread drives the real device: no render thread runs, or this thread took the device over.
    bool HoldsRealDevice() const { return !m_Threaded || m_OwnershipCount > 0; }
    CommandStreamBuffer& GetCurrentStream() { return *m_CurrentStream; }
    CommandStreamBuffer* GetMainQueue() { return &m_Contexts[0].stream; }
    int GetRecordingDepth() const { return m_RecordingDepth; }
    GfxStreamContext& GetCurrentContext() { return *m_CurrentContext; }
    // Publishes what was written so far.
    void Submit() { m_CurrentStream->WriteSubmitData(); }
    // Writes a command that waits, publishes it and waits for the render thread's answer.
    void SubmitAndWait();
    // Sets the client's fog copy as a played display list leaves it.
    void SetFogFromList(const GfxFogParams* fog) { fog ? (void)(m_FogParams = *fog) : (void)(m_FogParams.mode = kFogDisabled); }
    void SetActiveTypesFromList(const uint8_t types[kShaderTypeCount]);

    // --- GfxDevice ---
    // The operations of the command list's Value rows (the Forward ones are made from the list).
#define GFX_VALUE_ROW(name, ret, flow, client, params, ...) ret name params override;
    GFX_DEVICE_VALUE_COMMANDS
#undef GFX_VALUE_ROW
    // GL of the caller's own runs where the device is: on the real device while this thread holds it.
    void PrepareExternalAccess() override
    {
        if (HoldsRealDevice())
            m_Real->PrepareExternalAccess();
    }
    void FinishExternalAccess() override
    {
        if (HoldsRealDevice())
            m_Real->FinishExternalAccess();
    }
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void RecordSetBlendState(const DeviceBlendState* state, const GfxRecordedValue& alphaRef,
                             const Prismol::PropertySheet* props) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    bool GetWireframe() const override { return m_Wireframe; }

    void GetMatrix(float outMatrix[16]) const override;
    const float* GetWorldMatrix() const override { return m_World; }
    const float* GetViewMatrix() const override { return m_View; }
    const float* GetProjectionMatrix() const override { return m_Projection; }
    const float* GetDeviceProjectionMatrix() const override { return m_DeviceProjection; }
    void RecordSetMaterial(const GfxRecordedValue* ambient, const GfxRecordedValue* diffuse,
                           const GfxRecordedValue* specular, const GfxRecordedValue* emissive,
                           const GfxRecordedValue& shininess, const Prismol::PropertySheet* props) override;
    void RecordSetColor(const GfxRecordedValue* color, const Prismol::PropertySheet* props) override;
    void GetViewport(int outValues[4]) const override;
    bool IsScissorEnabled() const override { return m_ScissorState == 1; }
    void GetScissorRect(int outValues[4]) const override;
    TextureCombinersHandle CreateTextureCombiners(int count, const TextureStageBinding* texEnvs,
                                                  const Prismol::PropertySheet* props, bool hasVertexColorOrLighting,
                                                  bool usesAddSpecular) override;
    void DeleteTextureCombiners(TextureCombinersHandle& textureCombiners) override;
    void SetTextureCombiners(TextureCombinersHandle textureCombiners, const Prismol::PropertySheet* props) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetMaterialProperties(const MaterialPropertyBlock& block) override;

    GpuProgram* CreateGpuProgram(const EngineString& source, CreateGpuProgramOutput& output) override;
    void SetShadersMainThread(GpuProgramFogVariants* programs[kShaderTypeCount],
                              const Prismol::PropertySheet* props) override;
    bool IsShaderActive(ShaderType type) const override;
    void DestroySubProgram(GpuProgramFogVariants* subprogram) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void RecordEnableFog(FogMode fogMode, const GfxRecordedValue& fogStart, const GfxRecordedValue& fogEnd,
                         const GfxRecordedValue& fogDensity, const GfxRecordedValue* fogColor,
                         const Prismol::PropertySheet* props) override;

    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;
    void BeginSkinning(int maxSkinCount) override;
    bool SkinMesh(const SkinMeshInfo& skin, VBO* vbo) override;
    int EndSkinning() override;
    bool BeginStaticBatching(const ChannelBindings& channels, GfxPrimitiveType topology) override;
    int StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const BatchIndexData& indices,
                        int firstIndexByte, int indexCount) override;
    void EndStaticBatching(VBO& vbo, const float matrix[16], uint32_t transformType, int sourceChannels) override;
    bool BeginDynamicBatching(const ChannelBindings& channels, uint32_t channelMask, uint32_t maxVertices,
                              uint32_t maxIndices, GfxPrimitiveType topology) override;
    void DynamicBatchMesh(const float matrix[16], const BatchVertexData& vertices, uint32_t firstVertex,
                          uint32_t vertexCount, const BatchIndexData& indices, uint32_t firstIndexByte,
                          uint32_t indexCount) override;
    void EndDynamicBatching(uint32_t transformType) override;
    void DynamicBatchSprites(const DynamicBatchSpriteSource* sprites, size_t count) override;
    void AddBatchingStats(int batchedTris, int batchedVerts, int batchedCalls) override;
    GPUSkinningInfo* CreateGPUSkinningInfo() override;
    void DeleteGPUSkinningInfo(GPUSkinningInfo* info) override;
    void SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame) override;
    void UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertData, const BoneInfluence* skinData,
                              bool dirty) override;
    void UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const float* poses) override;

    RenderSurfaceHandle CreateRenderColorSurface(TextureID textureID, int width, int height, int samples, int depth,
                                                 TextureDimension dim, RenderTextureFormat format,
                                                 uint32_t createFlags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                 TextureDimension dim, DepthBufferFormat depthFormat,
                                                 uint32_t createFlags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& rs) override;
    void SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle, int mipLevel,
                          int face) override;
    void SetRenderTargetsWithFlags(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                   int mipLevel, int face, uint32_t flags) override;
    void ResolveColorSurface(RenderSurfaceHandle srcHandle, RenderSurfaceHandle dstHandle) override;
    void DiscardContents(RenderSurfaceHandle& rs) override;
    void IgnoreNextUnresolveOnCurrentRenderTarget() override;
    void IgnoreNextUnresolveOnRS(RenderSurfaceHandle rs) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return m_ActiveDepth; }
    bool IsValidRenderTargetSize(int width, int height, RenderTextureFormat format, int depthFormat) override;
    void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepFlags) override;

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
    std::pair<int, int> GetTextureSizeAlignment(int a, int b, int c, int d, int e, int f) override;
    void UploadTextureData(int a, int b, int c, int d, const void* data, int size, int e) override;
    bool HandlesFrameStatsReset() const override { return false; }

    void PresentFrame() override;
    void PresentFrameWithData(const void* data) override;
    void SetBackBufferFramebuffer(unsigned framebuffer, int width, int height) override;
    RenderSurfaceHandle CreateDisplaySurface(RenderSurfaceHandle previous, bool color, int width, int height,
                                             int samples) override;
    void DestroyDisplaySurface(RenderSurfaceHandle surface) override;
    void RegisterDisplayFramebuffer(RenderSurfaceHandle color, RenderSurfaceHandle depth,
                                    unsigned framebuffer) override;
    void SetBackBufferSurfaces(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void ResetDynamicResources() override;
    uint32_t InsertCPUFence() override;
    uint32_t GetNextCPUFence() override { return m_Threaded ? m_FenceCounter + 1 : 0; }
    void WaitOnCPUFence(uint32_t fence) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    bool CopyColorSurfaceIntoTarget(RenderSurfaceHandle source, int dx, int dy) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    void BeforeDrawCall(bool immediateMode) override;
    bool IsPositionRequiredForTexGen(int unit) const override;
    bool IsNormalRequiredForTexGen(int unit) const override;
    bool IsPositionRequiredForTexGenAny() const override;
    bool IsNormalRequiredForTexGenAny() const override;

    void SynchronizeStats() override;
    int GetCurrentTargetWidth() const override { return m_TargetWidth; }
    int GetCurrentTargetHeight() const override { return m_TargetHeight; }
    void ReloadResources() override {}
    RenderTextureFormat GetDefaultRTFormat() const override;
    RenderTextureFormat GetDefaultHDRRTFormat() const override;
    void* GetNativeGfxDevice() override;
    intptr_t GetNativeTextureID(TextureID texture) override;
    intptr_t QueryNativeTextureID(TextureID texture) override;

    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;

private:
    // Keyed by the description's fields (its padding bytes are not part of it).
    template<class Description, class Real>
    using StateMap = std::map<Description, GfxClientStateRecord<Description, Real>>;

    // Runs f on the real device with the device taken over by this thread (a direct call when it is
    // already ours).
    template<class F>
    auto OnRealDevice(F&& f);
    // A Value row's command by its flow: written (and published, or waited for), or called on the real device
    // while this thread drives it.
    template<GfxCommand command, class... Args>
    typename GfxCommandTraits<command>::Result Send(const Args&... args);
    template<class Record, class Map, class Create>
    const Record* Intern(Map& map, const typename Record::Description& description, GfxCommand command,
                         Create&& create);
    void WriteRenderTargets(GfxCommand command, int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                            int mipLevel, int face, const uint32_t* flags);
    void SetActiveTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth);
    void MarkLoadState(RenderSurfaceHandle surface, int state, bool always);
    void WriteTextureUpload(GfxCommand command, const void* block, uint32_t blockSize, const void* data,
                            uint32_t size);
    void NoteTexGen(int unit, int texGen);
    void BeginRecordingFog(int32_t offset) { m_CurrentContext->fogOffset = offset; }
    static RenderSurfaceHandle Real(RenderSurfaceHandle surface);
    // Batching and skinning go to the render thread while it drives the device (also into a display list
    // being recorded); while the main thread holds the device they run there, in order with the calls
    // around them.
    bool SendsBatches() const { return m_Threaded && m_Serialize; }
    // The client's world matrix after a batch set the device's.
    void NoteBatchWorldMatrix(const float matrix[16]);
    ClientRenderSurface* NewSurfaceRecord(int width, int height, RenderSurfaceHandle real, bool color);

    std::unique_ptr<GfxDeviceWorker> m_Worker;
    GfxDevice* m_Real = nullptr;
    bool m_Threaded = false;
    bool m_Serialize = false;
    bool m_PresentOnMainThread = false;
    int m_RecordingDepth = 0;
    CommandStreamBuffer* m_CurrentStream = nullptr;
    GfxStreamContext m_Contexts[2];
    GfxStreamContext* m_CurrentContext = nullptr;
    ThreadedDynamicVBO* m_DynamicVBO = nullptr;
    StateMap<GfxBlendState, DeviceBlendState> m_BlendStates;
    StateMap<GfxDepthState, DeviceDepthState> m_DepthStates;
    StateMap<GfxStencilState, DeviceStencilState> m_StencilStates;
    StateMap<GfxRasterState, DeviceRasterState> m_RasterStates;
    float m_World[16];
    float m_View[16];
    float m_Projection[16];
    float m_DeviceProjection[16];
    mutable float m_WorldView[16];
    mutable uint32_t m_TransformDirty = 7;
    int m_Viewport[4] = {};
    int m_Scissor[4] = {};
    int m_ScissorState = -1;
    RenderSurfaceHandle m_ActiveColor[4] = {};
    RenderSurfaceHandle m_ActiveDepth = nullptr;
    int m_TargetWidth = 0;
    int m_TargetHeight = 0;
    int m_OwnershipCount = 0;
    uint32_t m_FenceCounter = 0;
    int m_PresentCount = 0;
    bool m_PresentOutstanding = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    bool m_UserBackface = false;
    uint32_t m_TexGenMaskA = 0;
    uint32_t m_TexGenMaskB = 0;
    std::vector<uint8_t> m_ParamScratch;
    // The static batch being sent: what the render thread will have merged, for StaticBatchMesh's answer.
    int m_StaticBatchDraws = 0;
    int m_StaticBatchIndices = 0;
    bool m_StaticBatchStrip = false;
};

// The device to install for the kind: the real device itself with kGfxCreateDirect, else a client over it;
// null when no device of that kind can be made. queueSize 0 is the default ring of 8 MiB.
GfxDevice* CreateGfxDeviceClient(GfxDeviceRenderer kind, uint32_t flags, uint32_t queueSize = 0);
