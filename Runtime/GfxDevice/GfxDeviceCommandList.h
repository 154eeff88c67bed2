#pragma once

// Every command of the render thread's stream, once. The ids are fixed (recorded display lists and the worker
// agree on them); ids between 10001 and 10163 missing here are reserved and never written.
//
// A row is X(id, name, kind, ...); a reader that wants only the ids and names takes X(id, name, ...).
// - kind Hand: the payload carries pointers to the caller's records or runs of data; the client and the worker
//   write the command by hand.
// - kind Value: the payload is one value record, and the row goes on with what makes the command:
//   X(id, name, Value, return type, flow, client, (parameters), (arguments), payload record,
//     (the record's fields from the arguments), (the arguments from the record, named p)).
//   flow Queue: written into the current stream (the main queue, or the display list being recorded);
//   Publish: and published at once; Wait: written into the main queue, published and waited for, and the
//   worker answers once it ran the call. client Forward: the client's operation is made from the row; Own:
//   the client keeps its copy of the state first and writes the operation itself, sending with Send.
// GfxCommandPayloads.h turns the Value rows into GfxCommandTraits; the client, the worker and the recording
// device expand them.
#define GFX_DEVICE_COMMAND_LIST(X) \
    X(10001, InvalidateState, Value, void, Queue, Own, (), (), GfxNoPayload, (), ()) \
    X(10003, SetCurrentTargetFlags, Value, void, Queue, Own, (int value), (value), int32_t, (value), (p)) \
    X(10004, Clear, Value, void, Queue, Own, (uint32_t clearFlags, const float color[4], float depth, int stencil), \
      (clearFlags, color, depth, stencil), GfxCmdClear, (int32_t(clearFlags), GfxVector(color), depth, stencil), \
      (uint32_t(p.flags), p.color.v, p.depth, p.stencil)) \
    X(10005, SetUserBackfaceMode, Value, void, Queue, Own, (bool enable), (enable), int32_t, (enable), (p != 0)) \
    X(10006, SetInvertProjectionMatrix, Value, void, Queue, Own, (bool invert), (invert), int32_t, (invert), \
      (p != 0)) \
    X(10008, CreateBlendState, Hand) \
    X(10009, CreateDepthState, Hand) \
    X(10010, CreateStencilState, Hand) \
    X(10011, CreateRasterState, Hand) \
    X(10012, SetBlendState, Hand) \
    X(10013, SetDepthState, Hand) \
    X(10014, SetStencilState, Hand) \
    X(10015, SetRasterState, Hand) \
    X(10016, SetSRGBWrite, Value, void, Queue, Own, (bool enable), (enable), int32_t, (enable), (p != 0)) \
    X(10017, SetWorldMatrix, Value, void, Queue, Own, (const float matrix[16]), (matrix), GfxMatrixBlock, \
      (GfxMatrix(matrix)), (p.m)) \
    X(10018, SetViewMatrix, Value, void, Queue, Own, (const float matrix[16]), (matrix), GfxMatrixBlock, \
      (GfxMatrix(matrix)), (p.m)) \
    X(10019, SetProjectionMatrix, Value, void, Queue, Own, (const float matrix[16]), (matrix), GfxMatrixBlock, \
      (GfxMatrix(matrix)), (p.m)) \
    X(10020, SetInverseScale, Value, void, Queue, Own, (float invScale), (invScale), float, (invScale), (p)) \
    X(10021, SetNormalizationBackface, Value, void, Queue, Forward, (int mode, bool backface), \
      (mode, backface), GfxWords<2>, ({mode, backface ? 1 : 0}), (p.v[0], p.v[1] != 0)) \
    X(10022, SetFFLighting, Value, void, Queue, Forward, (bool on, bool separateSpecular, int colorMaterial), \
      (on, separateSpecular, colorMaterial), GfxWords<2>, \
      ({(on ? 1 : 0) | (separateSpecular ? 0x100 : 0), colorMaterial}), \
      ((p.v[0] & 0xFF) != 0, (p.v[0] >> 8) != 0, p.v[1])) \
    X(10023, SetMaterial, Value, void, Queue, Forward, \
      (const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4], \
       float shininess), \
      (ambient, diffuse, specular, emissive, shininess), GfxCmdSetMaterial, \
      (GfxVector(ambient), GfxVector(diffuse), GfxVector(specular), GfxVector(emissive), shininess), \
      (p.ambient.v, p.diffuse.v, p.specular.v, p.emissive.v, p.shininess)) \
    X(10024, SetColor, Value, void, Queue, Forward, (const float color[4]), (color), GfxVectorBlock, \
      (GfxVector(color)), (p.v)) \
    X(10025, SetViewport, Value, void, Queue, Own, (int x, int y, int width, int height), \
      (x, y, width, height), GfxCmdRect, (x, y, width, height), (p.x, p.y, p.width, p.height)) \
    X(10026, SetScissorRect, Value, void, Queue, Own, (int x, int y, int width, int height), \
      (x, y, width, height), GfxCmdRect, (x, y, width, height), (p.x, p.y, p.width, p.height)) \
    X(10027, DisableScissor, Value, void, Queue, Own, (), (), GfxNoPayload, (), ()) \
    X(10028, CreateTextureCombiners, Hand) \
    X(10029, DeleteTextureCombiners, Hand) \
    X(10030, SetTextureCombiners, Hand) \
    X(10031, SetTexture, Value, void, Queue, Forward, \
      (ShaderType shaderType, int unit, int samplerUnit, TextureID texture, TextureDimension dim, float bias), \
      (shaderType, unit, samplerUnit, texture, dim, bias), GfxCmdSetTexture, \
      (int32_t(shaderType), unit, samplerUnit, int32_t(texture.m_ID), int32_t(dim), bias), \
      (ShaderType(p.shaderType), p.unit, p.samplerUnit, TextureID(uint32_t(p.texture)), \
       TextureDimension(p.dimension), p.bias)) \
    X(10032, SetTextureParams, Value, void, Queue, Forward, \
      (TextureID texture, TextureDimension texDim, TextureFilterMode filter, TextureWrapMode wrap, int anisoLevel, \
       bool hasMipMap, int colorSpace), \
      (texture, texDim, filter, wrap, anisoLevel, hasMipMap, colorSpace), GfxCmdSetTextureParams, \
      (int32_t(texture.m_ID), int32_t(texDim), int32_t(filter), int32_t(wrap), anisoLevel, uint8_t(hasMipMap), {}, \
       colorSpace), \
      (TextureID(uint32_t(p.texture)), TextureDimension(p.dimension), TextureFilterMode(p.filter), \
       TextureWrapMode(p.wrap), p.anisoLevel, p.hasMipMap != 0, p.colorSpace)) \
    X(10033, SetTextureTransform, Value, void, Queue, Own, \
      (int unit, TextureDimension dim, int texGen, bool identity, const float matrix[16]), \
      (unit, dim, texGen, identity, matrix), GfxCmdSetTextureTransform, \
      (unit, int32_t(dim), texGen, uint8_t(identity), {}, GfxMatrix(matrix)), \
      (p.unit, TextureDimension(p.dimension), p.texGen, p.identity != 0, p.matrix.m)) \
    X(10034, SetTextureName, Hand) \
    X(10035, SetMaterialProperties, Hand) \
    X(10036, CreateGpuProgram, Hand) \
    X(10037, SetShadersMainThread, Hand) \
    X(10038, CreateShaderParameters, Hand) \
    X(10039, DestroySubProgram, Hand) \
    X(10040, SetConstantBufferInfo, Value, void, Queue, Forward, (int id, int size), (id, size), GfxWords<2>, \
      ({id, size}), (p.v[0], p.v[1])) \
    X(10041, DisableLights, Value, void, Queue, Own, (int startLight), (startLight), int32_t, (startLight), (p)) \
    X(10042, SetLight, Hand) \
    X(10043, SetAmbient, Value, void, Queue, Own, (const float ambient[4]), (ambient), GfxVectorBlock, \
      (GfxVector(ambient)), (p.v)) \
    X(10044, EnableFog, Value, void, Queue, Own, (const GfxFogParams& fog), (fog), GfxFogParams, (fog), (p)) \
    X(10045, DisableFog, Value, void, Queue, Own, (), (), GfxNoPayload, (), ()) \
    X(10046, BeginSkinning, Hand) \
    X(10047, SkinMesh, Hand) \
    X(10048, EndSkinning, Hand) \
    X(10049, BeginStaticBatching, Hand) \
    X(10050, StaticBatchMesh, Hand) \
    X(10051, EndStaticBatching, Hand) \
    X(10052, BeginDynamicBatching, Hand) \
    X(10053, DynamicBatchMesh, Hand) \
    X(10054, DynamicBatchSprite, Hand) \
    X(10055, EndDynamicBatching, Hand) \
    X(10056, AddBatchingStats, Hand) \
    X(10057, CreateRenderColorSurface, Hand) \
    X(10058, CreateRenderDepthSurface, Hand) \
    X(10059, DestroyRenderSurface, Hand) \
    X(10060, DiscardContents, Hand) \
    X(10061, SetRenderTargets, Hand) \
    X(10062, SetRenderTargetsWithFlags, Hand) \
    X(10063, ResolveColorSurface, Hand) \
    X(10064, ResolveDepthIntoTexture, Hand) \
    X(10065, SetSurfaceFlags, Hand) \
    X(10066, UploadTexture2D, Hand) \
    X(10067, UploadTextureSubData2D, Hand) \
    X(10068, UploadTextureCube, Hand) \
    X(10069, UploadTexture3D, Hand) \
    X(10070, DeleteTexture, Value, void, Queue, Forward, (TextureID texture), (texture), int32_t, \
      (int32_t(texture.m_ID)), (TextureID(uint32_t(p)))) \
    X(10071, GetTextureSizeAlignment, Hand) \
    X(10072, UploadTextureData, Hand) \
    X(10073, BeginFrame, Value, void, Queue, Own, (), (), GfxNoPayload, (), ()) \
    X(10074, EndFrame, Value, void, Queue, Own, (), (), GfxNoPayload, (), ()) \
    X(10075, PresentFrame, Hand) \
    X(10077, FinishRendering, Value, void, Wait, Forward, (), (), GfxNoPayload, (), ()) \
    X(10078, InsertCPUFence, Hand) \
    X(10079, ImmediateVertex, Value, void, Publish, Forward, (float x, float y, float z), (x, y, z), GfxFloats<3>, \
      ({x, y, z}), (p.v[0], p.v[1], p.v[2])) \
    X(10080, ImmediateNormal, Value, void, Queue, Forward, (float x, float y, float z), (x, y, z), GfxFloats<3>, \
      ({x, y, z}), (p.v[0], p.v[1], p.v[2])) \
    X(10081, ImmediateColor, Value, void, Queue, Forward, (float r, float g, float b, float a), \
      (r, g, b, a), GfxVectorBlock, ({r, g, b, a}), (p.v[0], p.v[1], p.v[2], p.v[3])) \
    X(10082, ImmediateTexCoordAll, Value, void, Queue, Forward, (float x, float y, float z), (x, y, z), \
      GfxFloats<3>, ({x, y, z}), (p.v[0], p.v[1], p.v[2])) \
    X(10083, ImmediateTexCoord, Value, void, Queue, Forward, (int unit, float x, float y, float z), \
      (unit, x, y, z), GfxCmdImmediateTexCoord, (unit, x, y, z), (p.unit, p.x, p.y, p.z)) \
    X(10084, ImmediateBegin, Value, void, Publish, Forward, (GfxPrimitiveType type), (type), int32_t, \
      (int32_t(type)), (GfxPrimitiveType(p))) \
    X(10085, ImmediateEnd, Value, void, Publish, Own, (), (), GfxNoPayload, (), ()) \
    X(10086, CaptureScreenshot, Hand) \
    X(10087, ReadbackImage, Hand) \
    X(10088, GrabIntoRenderTexture, Hand) \
    X(10089, SetAntiAliasFlag, Value, void, Wait, Forward, (int value), (value), int32_t, (value), (p)) \
    X(10090, ResetFrameStats, Value, void, Queue, Own, (), (), GfxNoPayload, (), ()) \
    X(10091, BeginFrameStats, Value, void, Queue, Own, (), (), GfxNoPayload, (), ()) \
    X(10092, EndFrameStats, Value, void, Queue, Own, (), (), GfxNoPayload, (), ()) \
    X(10093, SaveStats, Value, void, Queue, Own, (), (), GfxNoPayload, (), ()) \
    X(10094, RestoreStats, Value, void, Queue, Own, (), (), GfxNoPayload, (), ()) \
    X(10095, SynchronizeStats, Hand) \
    X(10097, SetWireframe, Value, void, Queue, Own, (bool wire), (wire), int32_t, (wire), (p != 0)) \
    X(10099, Quit, Hand) \
    X(10100, VBOUpdateVertexData, Hand) \
    X(10101, VBOUpdateIndexData, Hand) \
    X(10102, VBODrawVBO, Hand) \
    X(10103, VBODrawCustomIndexed, Hand) \
    X(10104, VBORecreate, Hand) \
    X(10105, VBOUnmapVertexStream, Hand) \
    X(10107, VBOSetVertexStreamMode, Hand) \
    X(10108, VBOSetIndicesDynamic, Hand) \
    X(10113, VBOCreate, Hand) \
    X(10114, VBODelete, Hand) \
    X(10115, VBOMarkAsGPUSkinningTarget, Hand) \
    X(10116, DynVBOReleaseChunk, Hand) \
    X(10117, DynVBODrawChunk, Hand) \
    X(10118, CallDisplayList, Hand) \
    X(10119, DisplayListEnd, Hand) \
    X(10126, AcquireThreadOwnership, Hand) \
    X(10127, ReleaseThreadOwnership, Hand) \
    X(10137, RunNativeRenderCallbacks, Value, void, Queue, Forward, (int eventID), (eventID), int32_t, (eventID), \
      (p)) \
    X(10138, SetComputeBufferData, Hand) \
    X(10139, GetComputeBufferData, Hand) \
    X(10140, CopyComputeBufferCount, Value, void, Queue, Forward, \
      (ComputeBufferID source, ComputeBufferID destination, uint32_t offset), \
      (source, destination, offset), GfxWords<3>, \
      ({int32_t(source.m_ID), int32_t(destination.m_ID), int32_t(offset)}), \
      (ComputeBufferID(uint32_t(p.v[0])), ComputeBufferID(uint32_t(p.v[1])), uint32_t(p.v[2]))) \
    X(10141, SetRandomWriteTargetTexture, Value, void, Queue, Forward, (int index, TextureID texture), \
      (index, texture), GfxWords<2>, ({index, int32_t(texture.m_ID)}), (p.v[0], TextureID(uint32_t(p.v[1])))) \
    X(10142, SetRandomWriteTargetBuffer, Value, void, Queue, Forward, (int index, ComputeBufferID buffer), \
      (index, buffer), GfxWords<2>, ({index, int32_t(buffer.m_ID)}), (p.v[0], ComputeBufferID(uint32_t(p.v[1])))) \
    X(10143, ClearRandomWriteTargets, Value, void, Queue, Forward, (), (), GfxNoPayload, (), ()) \
    X(10144, CreateComputeProgram, Hand) \
    X(10145, DestroyComputeProgram, Hand) \
    X(10146, CreateComputeConstantBuffers, Hand) \
    X(10147, DestroyComputeConstantBuffers, Hand) \
    X(10148, CreateComputeBuffer, Value, void, Queue, Forward, \
      (ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags), \
      (buffer, count, stride, flags), GfxWords<4>, \
      ({int32_t(buffer.m_ID), int32_t(count), int32_t(stride), int32_t(flags)}), \
      (ComputeBufferID(uint32_t(p.v[0])), size_t(uint32_t(p.v[1])), size_t(uint32_t(p.v[2])), uint32_t(p.v[3]))) \
    X(10149, DestroyComputeBuffer, Value, void, Queue, Own, (ComputeBufferID buffer), (buffer), int32_t, \
      (int32_t(buffer.m_ID)), (ComputeBufferID(uint32_t(p)))) \
    X(10150, UpdateComputeConstantBuffers, Hand) \
    X(10151, UpdateComputeResources, Hand) \
    X(10152, DispatchComputeProgram, Hand) \
    X(10153, DrawNullGeometry, Value, void, Queue, Forward, \
      (GfxPrimitiveType topology, int vertexCount, int instanceCount), \
      (topology, vertexCount, instanceCount), GfxWords<3>, ({int32_t(topology), vertexCount, instanceCount}), \
      (GfxPrimitiveType(p.v[0]), p.v[1], p.v[2])) \
    X(10154, DrawNullGeometryIndirect, Value, void, Queue, Forward, \
      (GfxPrimitiveType topology, ComputeBufferID buffer, uint32_t offset), (topology, buffer, offset), GfxWords<3>, \
      ({int32_t(topology), int32_t(buffer.m_ID), int32_t(offset)}), \
      (GfxPrimitiveType(p.v[0]), ComputeBufferID(uint32_t(p.v[1])), uint32_t(p.v[2]))) \
    X(10155, ReadRendererCaps, Hand) \
    X(10157, DeleteGPUSkinningInfo, Hand) \
    X(10158, SkinOnGPU, Hand) \
    X(10159, UpdateSkinSourceData, Hand) \
    X(10160, UpdateSkinBonePoses, Hand) \
    X(10162, SetOptionA, Value, void, Queue, Forward, (int value), (value), int32_t, (value), (p)) \
    X(10163, SetOptionB, Value, bool, Publish, Forward, (int value), (value), int32_t, (value), (p))

enum GfxCommand : int
{
#define GFX_COMMAND_ENUM(id, name, ...) kGfxCmd_##name = id,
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
#define GFX_COMMAND_CASE(id, name, ...) case id:
        GFX_DEVICE_COMMAND_LIST(GFX_COMMAND_CASE)
#undef GFX_COMMAND_CASE
        return true;
    default: return false;
    }
}

// The command's name ("Clear"), or null for an id without a command.
const char* GetGfxCommandName(int id);

// What a Value row makes of its command (GfxCommandPayloads.h).
template<GfxCommand command>
struct GfxCommandTraits;

// The Value rows alone: define GFX_VALUE_ROW(name, return type, flow, client, (parameters), (arguments),
// payload, (fields), (arguments from p)), expand GFX_DEVICE_VALUE_COMMANDS, undefine it.
#define GFX_DEVICE_VALUE_COMMANDS GFX_DEVICE_COMMAND_LIST(GFX_VALUE_ROW_OF_KIND)
#define GFX_VALUE_ROW_OF_KIND(id, name, kind, ...) GFX_VALUE_ROW_##kind(name, __VA_ARGS__)
#define GFX_VALUE_ROW_Hand(...)
#define GFX_VALUE_ROW_Value(...) GFX_VALUE_ROW(__VA_ARGS__)
// A parenthesised list without its parentheses: GFX_EXPAND_ARGS (a, b) is a, b.
#define GFX_EXPAND_ARGS(...) __VA_ARGS__
// A parenthesised list as more arguments after others: f(a GFX_COMMA_ARGS (b, c)) is f(a, b, c), f(a) for ().
#define GFX_COMMA_ARGS(...) __VA_OPT__(, ) __VA_ARGS__

// A Value row's operation as a type. A device that answers every Value row through one set of overloads
// declares the rows' operations from the list and defines each as a call of its hook with the row's type
// first: #define GFX_VALUE_ROW(...) GFX_VALUE_ROW_THROUGH(Device, Hook, __VA_ARGS__), expand
// GFX_DEVICE_VALUE_COMMANDS. A row added to the list reaches the hook's catch-all; the overloads say what a
// call does beyond it.
template<GfxCommand command>
struct GfxValueCall
{
};
#define GFX_VALUE_ROW_THROUGH(device, hook, name, ret, flow, client, params, args, ...) \
    ret device::name params \
    { \
        return hook(GfxValueCall<kGfxCmd_##name>() GFX_COMMA_ARGS args); \
    }
// The Value operations whose base body keeps state every device shares (the target's flags, the
// projection's flip, the inverse scale, the frame statistics), as overloads of such a hook that keep it.
#define GFX_VALUE_CALLS_KEPT_BY_THE_BASE(hook) \
    void hook(GfxValueCall<kGfxCmd_SetCurrentTargetFlags>, int value) { GfxDevice::SetCurrentTargetFlags(value); } \
    void hook(GfxValueCall<kGfxCmd_SetInvertProjectionMatrix>, bool invert) \
    { \
        GfxDevice::SetInvertProjectionMatrix(invert); \
    } \
    void hook(GfxValueCall<kGfxCmd_SetInverseScale>, float invScale) { GfxDevice::SetInverseScale(invScale); } \
    void hook(GfxValueCall<kGfxCmd_ResetFrameStats>) { GfxDevice::ResetFrameStats(); } \
    void hook(GfxValueCall<kGfxCmd_BeginFrameStats>) { GfxDevice::BeginFrameStats(); } \
    void hook(GfxValueCall<kGfxCmd_EndFrameStats>) { GfxDevice::EndFrameStats(); } \
    void hook(GfxValueCall<kGfxCmd_SaveStats>) { GfxDevice::SaveStats(); } \
    void hook(GfxValueCall<kGfxCmd_RestoreStats>) { GfxDevice::RestoreStats(); }
