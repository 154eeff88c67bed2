#pragma once

// Every command of the render thread's stream, once: its id and name. The ids are fixed (recorded display
// lists and the worker agree on them); ids between 10001 and 10163 missing here are reserved and never
// written.
#define GFX_DEVICE_COMMAND_LIST(X) \
    X(10001, InvalidateState) \
    X(10003, SetCurrentTargetFlags) \
    X(10004, Clear) \
    X(10005, SetUserBackfaceMode) \
    X(10006, SetInvertProjectionMatrix) \
    X(10008, CreateBlendState) \
    X(10009, CreateDepthState) \
    X(10010, CreateStencilState) \
    X(10011, CreateRasterState) \
    X(10012, SetBlendState) \
    X(10013, SetDepthState) \
    X(10014, SetStencilState) \
    X(10015, SetRasterState) \
    X(10016, SetSRGBWrite) \
    X(10017, SetWorldMatrix) \
    X(10018, SetViewMatrix) \
    X(10019, SetProjectionMatrix) \
    X(10020, SetInverseScale) \
    X(10021, SetNormalizationBackface) \
    X(10022, SetFFLighting) \
    X(10023, SetMaterial) \
    X(10024, SetColor) \
    X(10025, SetViewport) \
    X(10026, SetScissorRect) \
    X(10027, DisableScissor) \
    X(10028, CreateTextureCombiners) \
    X(10029, DeleteTextureCombiners) \
    X(10030, SetTextureCombiners) \
    X(10031, SetTexture) \
    X(10032, SetTextureParams) \
    X(10033, SetTextureTransform) \
    X(10034, SetTextureName) \
    X(10035, SetMaterialProperties) \
    X(10036, CreateGpuProgram) \
    X(10037, SetShadersMainThread) \
    X(10038, CreateShaderParameters) \
    X(10039, DestroySubProgram) \
    X(10040, SetConstantBufferInfo) \
    X(10041, DisableLights) \
    X(10042, SetLight) \
    X(10043, SetAmbient) \
    X(10044, EnableFog) \
    X(10045, DisableFog) \
    X(10046, BeginSkinning) \
    X(10047, SkinMesh) \
    X(10048, EndSkinning) \
    X(10049, BeginStaticBatching) \
    X(10050, StaticBatchMesh) \
    X(10051, EndStaticBatching) \
    X(10052, BeginDynamicBatching) \
    X(10053, DynamicBatchMesh) \
    X(10054, DynamicBatchSprite) \
    X(10055, EndDynamicBatching) \
    X(10056, AddBatchingStats) \
    X(10057, CreateRenderColorSurface) \
    X(10058, CreateRenderDepthSurface) \
    X(10059, DestroyRenderSurface) \
    X(10060, DiscardContents) \
    X(10061, SetRenderTargets) \
    X(10062, SetRenderTargetsWithFlags) \
    X(10063, ResolveColorSurface) \
    X(10064, ResolveDepthIntoTexture) \
    X(10065, SetSurfaceFlags) \
    X(10066, UploadTexture2D) \
    X(10067, UploadTextureSubData2D) \
    X(10068, UploadTextureCube) \
    X(10069, UploadTexture3D) \
    X(10070, DeleteTexture) \
    X(10071, GetTextureSizeAlignment) \
    X(10072, UploadTextureData) \
    X(10073, BeginFrame) \
    X(10074, EndFrame) \
    X(10075, PresentFrame) \
    X(10077, FinishRendering) \
    X(10078, InsertCPUFence) \
    X(10079, ImmediateVertex) \
    X(10080, ImmediateNormal) \
    X(10081, ImmediateColor) \
    X(10082, ImmediateTexCoordAll) \
    X(10083, ImmediateTexCoord) \
    X(10084, ImmediateBegin) \
    X(10085, ImmediateEnd) \
    X(10086, CaptureScreenshot) \
    X(10087, ReadbackImage) \
    X(10088, GrabIntoRenderTexture) \
    X(10089, SetAntiAliasFlag) \
    X(10090, ResetFrameStats) \
    X(10091, BeginFrameStats) \
    X(10092, EndFrameStats) \
    X(10093, SaveStats) \
    X(10094, RestoreStats) \
    X(10095, SynchronizeStats) \
    X(10097, SetWireframe) \
    X(10099, Quit) \
    X(10100, VBOUpdateVertexData) \
    X(10101, VBOUpdateIndexData) \
    X(10102, VBODrawVBO) \
    X(10103, VBODrawCustomIndexed) \
    X(10104, VBORecreate) \
    X(10105, VBOUnmapVertexStream) \
    X(10107, VBOSetVertexStreamMode) \
    X(10108, VBOSetIndicesDynamic) \
    X(10113, VBOCreate) \
    X(10114, VBODelete) \
    X(10115, VBOMarkAsGPUSkinningTarget) \
    X(10116, DynVBOReleaseChunk) \
    X(10117, DynVBODrawChunk) \
    X(10118, CallDisplayList) \
    X(10119, DisplayListEnd) \
    X(10126, AcquireThreadOwnership) \
    X(10127, ReleaseThreadOwnership) \
    X(10137, RunNativeRenderCallbacks) \
    X(10138, SetComputeBufferData) \
    X(10139, GetComputeBufferData) \
    X(10140, CopyComputeBufferCount) \
    X(10141, SetRandomWriteTargetTexture) \
    X(10142, SetRandomWriteTargetBuffer) \
    X(10143, ClearRandomWriteTargets) \
    X(10144, CreateComputeProgram) \
    X(10145, DestroyComputeProgram) \
    X(10146, CreateComputeConstantBuffers) \
    X(10147, DestroyComputeConstantBuffers) \
    X(10148, CreateComputeBuffer) \
    X(10149, DestroyComputeBuffer) \
    X(10150, UpdateComputeConstantBuffers) \
    X(10151, UpdateComputeResources) \
    X(10152, DispatchComputeProgram) \
    X(10153, DrawNullGeometry) \
    X(10154, DrawNullGeometryIndirect) \
    X(10155, ReadRendererCaps) \
    X(10157, DeleteGPUSkinningInfo) \
    X(10158, SkinOnGPU) \
    X(10159, UpdateSkinSourceData) \
    X(10160, UpdateSkinBonePoses) \
    X(10162, SetOptionA) \
    X(10163, SetOptionB)

enum GfxCommand : int
{
#define GFX_COMMAND_ENUM(id, name) kGfxCmd_##name = id,
    GFX_DEVICE_COMMAND_LIST(GFX_COMMAND_ENUM)
#undef GFX_COMMAND_ENUM
};

constexpr int kGfxCommandFirst = 10001;
constexpr int kGfxCommandLast = 10163;

// Whether the id names a command (reserved ids and ids outside the range do not).
constexpr bool IsGfxCommandId(int id)
{
    switch (id)
    {
#define GFX_COMMAND_CASE(id, name) case id:
        GFX_DEVICE_COMMAND_LIST(GFX_COMMAND_CASE)
#undef GFX_COMMAND_CASE
        return true;
    default: return false;
    }
}

// The command's name ("Clear"), or null for an id without a command.
const char* GetGfxCommandName(int id);
