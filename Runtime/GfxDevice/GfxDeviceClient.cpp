#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include <algorithm>
#include <cstring>

#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/GfxCommandStream.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramFogVariants.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ThreadedVBO.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

namespace
{
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

using DeviceMatrices::Multiply;
} // namespace

// --- Creation ---

GfxDeviceClient::GfxDeviceClient(bool threaded, uint32_t flags, uint32_t queueSize)
    : m_Threaded(threaded), m_Serialize(threaded), m_PresentOnMainThread((flags & kGfxCreatePresentOnMainThread) != 0)
{
    if (threaded)
        m_Contexts[0].stream.Create(CommandStreamBuffer::kModeThreaded, queueSize ? queueSize : kGfxDefaultQueueSize);
    m_Contexts[1].stream.Create(CommandStreamBuffer::kModeGrowable, 4096);
    m_CurrentContext = &m_Contexts[0];
    m_CurrentStream = &m_Contexts[0].stream;
    std::memcpy(m_World, kIdentity, sizeof(m_World));
    std::memcpy(m_View, kIdentity, sizeof(m_View));
    std::memcpy(m_Projection, kIdentity, sizeof(m_Projection));
    std::memcpy(m_DeviceProjection, kIdentity, sizeof(m_DeviceProjection));
    std::memcpy(m_WorldView, kIdentity, sizeof(m_WorldView));
    m_Worker = std::make_unique<GfxDeviceWorker>(GfxDeviceWorker::kMaxCallDepth, &m_Contexts[0].stream);
    if (threaded)
        m_DynamicVBO = new ThreadedDynamicVBO(*this);
}

bool GfxDeviceClient::Start(GfxDeviceRenderer kind, uint32_t flags)
{
    const bool renderThread = m_Threaded && !(flags & kGfxCreateNoRenderThread);
    m_Real = m_Worker->Startup(kind, renderThread);
    if (m_Real == nullptr)
        return false;
    if (m_Threaded && !renderThread)
    {
        // Without a thread to read it the queue would fill: this client forwards like an unthreaded one.
        m_Threaded = m_Serialize = false;
        delete m_DynamicVBO;
        m_DynamicVBO = nullptr;
    }
    SetRendererKind(m_Real->GetRenderer());
    SetUsesOpenGLConventions(m_Real->UsesOpenGLTextureCoords(), m_Real->UsesHalfTexelOffset());
    m_CurrentTargetFlags = m_Real->GetCurrentTargetFlags();
    // Programs resolve built-in values on this thread: they start as the device's.
    const BuiltinShaderParamValues& realValues = m_Real->GetBuiltinParamValues();
    for (int i = 0; i < kBuiltinVectorParamCount; ++i)
        m_BuiltinParamValues.GetVector(i) = realValues.GetVector(i);
    for (int i = 0; i < kBuiltinMatrixParamCount; ++i)
        m_BuiltinParamValues.GetMatrix(i) = realValues.GetMatrix(i);
    m_FogParams = m_Real->GetFogParams();
    // The back buffer is the real device's, behind records of the client's.
    RenderSurfaceHandle realColor = m_Real->GetBackBufferColorSurface();
    RenderSurfaceHandle realDepth = m_Real->GetBackBufferDepthSurface();
    SetBackBufferColorSurface(NewSurfaceRecord(realColor ? realColor->width : 0, realColor ? realColor->height : 0,
                                               realColor, true));
    SetBackBufferDepthSurface(NewSurfaceRecord(realDepth ? realDepth->width : 0, realDepth ? realDepth->height : 0,
                                               realDepth, false));
    m_TargetWidth = m_BackBufferColor->width;
    m_TargetHeight = m_BackBufferColor->height;
    m_ActiveColor[0] = m_BackBufferColor;
    m_ActiveDepth = m_BackBufferDepth;
    return true;
}

GfxDeviceClient::~GfxDeviceClient()
{
    if (m_Threaded && m_Real)
    {
        while (m_OwnershipCount > 0)
        {
            m_OwnershipCount = 1;
            ReleaseThreadOwnership();
        }
        WriteGfxCommand(m_Contexts[0].stream, kGfxCmd_Quit);
        m_Contexts[0].stream.WriteSubmitData();
        m_Worker->WaitForReply();
    }
    // Buffers still alive go before the device they belong to.
    delete m_DynamicVBO;
    m_DynamicVBO = nullptr;
    m_Worker.reset();
    delete static_cast<ClientRenderSurface*>(m_BackBufferColor);
    delete static_cast<ClientRenderSurface*>(m_BackBufferDepth);
    m_BackBufferColor = m_BackBufferDepth = nullptr;
    // Whatever device comes next is driven directly until a client says otherwise.
    SetGfxThreadingMode(kGfxThreadingNone);
}

GfxDevice* CreateGfxDeviceClient(GfxDeviceRenderer kind, uint32_t flags, uint32_t queueSize)
{
    if (flags & kGfxCreateDirect)
        return CreateRealGfxDevice(kind, (flags & kGfxCreateFactoryFlag) != 0);
    if (flags & kGfxCreateRecordingOnly)
    {
        LogErrorAt(0, "GfxDevice: a recording-only client needs a reader in another process; none is made");
        return nullptr;
    }
    const bool threaded = (flags & kGfxCreateThreaded) != 0;
    PrintConsole("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    SetGfxThreadingMode(threaded ? kGfxThreadingThreaded : kGfxThreadingClient);
    auto* client = new GfxDeviceClient(threaded, flags, queueSize);
    if (!client->Start(kind, flags))
    {
        SetGfxThreadingMode(kGfxThreadingNone);
        delete client;
        return nullptr;
    }
    if (!client->IsThreaded())
        SetGfxThreadingMode(kGfxThreadingClient);
    return client;
}

ClientRenderSurface* GfxDeviceClient::NewSurfaceRecord(int width, int height, RenderSurfaceHandle real, bool color)
{
    auto* record = new ClientRenderSurface();
    record->width = width;
    record->height = height;
    record->samples = 1;
    record->colorSurface = color ? 1 : 0;
    record->backBuffer = real ? real->backBuffer : 1;
    if (real)
    {
        record->textureID = real->textureID;
        record->samples = real->samples;
        record->flags = real->flags;
    }
    record->real = real;
    return record;
}

RenderSurfaceHandle GfxDeviceClient::Real(RenderSurfaceHandle surface)
{
    return surface ? static_cast<ClientRenderSurface*>(surface)->real : nullptr;
}

// --- Helpers ---

template<class F>
auto GfxDeviceClient::OnRealDevice(F&& f)
{
    struct Ownership
    {
        GfxDeviceClient& client;
        explicit Ownership(GfxDeviceClient& c) : client(c) { client.AcquireThreadOwnership(); }
        ~Ownership() { client.ReleaseThreadOwnership(); }
    } ownership(*this);
    return f(*m_Real);
}

void GfxDeviceClient::SubmitAndWait()
{
    m_Contexts[0].stream.WriteSubmitData();
    m_Worker->WaitForReply();
}

void GfxDeviceClient::SetActiveTypesFromList(const uint8_t types[kShaderTypeCount])
{
    std::memcpy(m_CurrentContext->activeTypes, types, kShaderTypeCount);
}

void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_OwnershipCount++ > 0)
        return;
    // The render thread lets the context go; then this thread makes it current.
    WriteGfxCommand(m_Contexts[0].stream, kGfxCmd_ReleaseThreadOwnership);
    SubmitAndWait();
    m_Real->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    m_Serialize = m_RecordingDepth > 0;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded || m_OwnershipCount <= 0)
        return;
    if (--m_OwnershipCount > 0)
        return;
    m_Real->ReleaseThreadOwnership();
    m_Serialize = true;
    WriteGfxCommand(m_Contexts[0].stream, kGfxCmd_AcquireThreadOwnership);
    SubmitAndWait();
}

// --- Lifetime and global state ---

void GfxDeviceClient::InvalidateState()
{
    std::memcpy(m_World, kIdentity, sizeof(m_World));
    std::memcpy(m_View, kIdentity, sizeof(m_View));
    std::memcpy(m_Projection, kIdentity, sizeof(m_Projection));
    std::memcpy(m_DeviceProjection, kIdentity, sizeof(m_DeviceProjection));
    std::memcpy(m_WorldView, kIdentity, sizeof(m_WorldView));
    m_TransformDirty = 7;
    m_FogParams.Invalidate();
    if (!m_Serialize)
        return m_Real->InvalidateState();
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_InvalidateState);
}

void GfxDeviceClient::SetCurrentTargetFlags(int value)
{
    m_CurrentTargetFlags = value;
    if (!m_Serialize)
        return m_Real->SetCurrentTargetFlags(value);
    WriteGfxCommand<int32_t>(*m_CurrentStream, kGfxCmd_SetCurrentTargetFlags, value);
}

void GfxDeviceClient::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    if (m_Stats.IsInsideFrame())
    {
        if (clearFlags & kGfxClearColor)
            for (RenderSurfaceHandle surface : m_ActiveColor)
                MarkLoadState(surface, kSurfaceContentsCleared, false);
        if (clearFlags & (kGfxClearDepth | kGfxClearStencil))
            MarkLoadState(m_ActiveDepth, kSurfaceContentsCleared, false);
    }
    if (!m_Serialize)
        return m_Real->Clear(clearFlags, color, depth, stencil);
    GfxCmdClear clear{int32_t(clearFlags), {color[0], color[1], color[2], color[3]}, depth, stencil};
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_Clear, clear);
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool invert)
{
    if (invert == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    if (!m_Serialize)
        return m_Real->SetInvertProjectionMatrix(invert);
    WriteGfxCommand<int32_t>(*m_CurrentStream, kGfxCmd_SetInvertProjectionMatrix, invert);
}

template<class Record, class Map, class Create>
const Record* GfxDeviceClient::Intern(Map& map, const typename Record::Description& description, GfxCommand command,
                                      Create&& create)
{
    auto [it, inserted] = map.try_emplace(description);
    Record& record = it->second;
    if (!inserted)
        return &record;
    record.description = description;
    if (!m_Serialize)
        record.real = create(*m_Real);
    else
    {
        // State records are made through the main queue even while recording: a list names the record.
        CommandStreamBuffer& stream = m_Threaded ? m_Contexts[0].stream : *m_CurrentStream;
        if (m_Threaded)
        {
            WriteGfxCommand(stream, command);
            WriteGfxPointer(stream, &record);
            stream.WriteSubmitData();
        }
        else
            record.real = create(*m_Real);
    }
    return &record;
}

const DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    return reinterpret_cast<const DeviceBlendState*>(Intern<ClientBlendState>(
        m_BlendStates, state, kGfxCmd_CreateBlendState, [&](GfxDevice& d) { return d.CreateBlendState(state); }));
}

const DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return reinterpret_cast<const DeviceDepthState*>(Intern<ClientDepthState>(
        m_DepthStates, state, kGfxCmd_CreateDepthState, [&](GfxDevice& d) { return d.CreateDepthState(state); }));
}

const DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return reinterpret_cast<const DeviceStencilState*>(
        Intern<ClientStencilState>(m_StencilStates, state, kGfxCmd_CreateStencilState,
                                   [&](GfxDevice& d) { return d.CreateStencilState(state); }));
}

const DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return reinterpret_cast<const DeviceRasterState*>(Intern<ClientRasterState>(
        m_RasterStates, state, kGfxCmd_CreateRasterState, [&](GfxDevice& d) { return d.CreateRasterState(state); }));
}

void GfxDeviceClient::RecordSetBlendState(const DeviceBlendState* state, const GfxRecordedValue& alphaRef,
                                          const Prismol::PropertySheet* props)
{
    CommandStreamBuffer& stream = *m_CurrentStream;
    WriteGfxCommand(stream, kGfxCmd_SetBlendState);
    WriteGfxPointer(stream, state);
    auto* slot = static_cast<float*>(stream.GetWriteDataPointer(4, kGfxStreamAlignment));
    ResolveFloatValue(&m_CurrentContext->patches, alphaRef, slot, stream.GetBuffer(), props);
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    if (!m_Serialize)
    {
        const auto* record = reinterpret_cast<const ClientBlendState*>(state);
        return m_Real->SetBlendState(record ? record->real : nullptr, alphaRef);
    }
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetBlendState);
    WriteGfxPointer(*m_CurrentStream, state);
    WriteGfxValue(*m_CurrentStream, alphaRef);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    if (!m_Serialize)
    {
        const auto* record = reinterpret_cast<const ClientRasterState*>(state);
        return m_Real->SetRasterState(record ? record->real : nullptr);
    }
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetRasterState);
    WriteGfxPointer(*m_CurrentStream, state);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    if (!m_Serialize)
    {
        const auto* record = reinterpret_cast<const ClientDepthState*>(state);
        return m_Real->SetDepthState(record ? record->real : nullptr);
    }
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetDepthState);
    WriteGfxPointer(*m_CurrentStream, state);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (!m_Serialize)
    {
        const auto* record = reinterpret_cast<const ClientStencilState*>(state);
        return m_Real->SetStencilState(record ? record->real : nullptr, stencilRef);
    }
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetStencilState);
    WriteGfxPointer(*m_CurrentStream, state);
    WriteGfxValue<int32_t>(*m_CurrentStream, stencilRef);
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    if (!m_Serialize)
        return m_Real->SetSRGBWrite(enable);
    WriteGfxCommand<int32_t>(*m_CurrentStream, kGfxCmd_SetSRGBWrite, enable);
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    m_UserBackface = enable;
    if (!m_Serialize)
        return m_Real->SetUserBackfaceMode(enable);
    WriteGfxCommand<int32_t>(*m_CurrentStream, kGfxCmd_SetUserBackfaceMode, enable);
}

void GfxDeviceClient::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    if (!m_Serialize)
        return m_Real->SetWireframe(wire);
    WriteGfxCommand<int32_t>(*m_CurrentStream, kGfxCmd_SetWireframe, wire);
}

// --- Transforms and fixed-function state ---

void GfxDeviceClient::SetWorldMatrix(const float matrix[16])
{
    std::memcpy(m_World, matrix, sizeof(m_World));
    m_TransformDirty |= 1;
    if (!m_Serialize)
        return m_Real->SetWorldMatrix(matrix);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetWorldMatrix, *reinterpret_cast<const GfxMatrixBlock*>(matrix));
}

void GfxDeviceClient::SetViewMatrix(const float matrix[16])
{
    std::memcpy(m_View, matrix, sizeof(m_View));
    std::memcpy(m_World, kIdentity, sizeof(m_World));
    m_TransformDirty |= 3;
    // The built-in values programs read on this thread follow what the device keeps.
    m_BuiltinParamValues.SetMatrix(kShaderMatView, matrix);
    float viewProjection[16];
    Multiply(m_DeviceProjection, m_View, viewProjection);
    m_BuiltinParamValues.SetMatrix(kShaderMatViewProj, viewProjection);
    if (!m_Serialize)
        return m_Real->SetViewMatrix(matrix);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetViewMatrix, *reinterpret_cast<const GfxMatrixBlock*>(matrix));
}

void GfxDeviceClient::SetProjectionMatrix(const float matrix[16])
{
    m_TransformDirty |= 4;
    std::memcpy(m_Projection, matrix, sizeof(m_Projection));
    std::memcpy(m_DeviceProjection, matrix, sizeof(m_DeviceProjection));
    if (!m_UsesOpenGLTextureCoords)
        CalculateDeviceProjectionMatrix(m_DeviceProjection, false, m_InvertProjectionMatrix);
    m_BuiltinParamValues.SetMatrix(kShaderMatProj, matrix);
    if (!m_Serialize)
        return m_Real->SetProjectionMatrix(matrix);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetProjectionMatrix, *reinterpret_cast<const GfxMatrixBlock*>(matrix));
}

void GfxDeviceClient::GetMatrix(float outMatrix[16]) const
{
    if (m_TransformDirty & 3)
    {
        Multiply(m_View, m_World, m_WorldView);
        m_TransformDirty &= ~3u;
    }
    std::memcpy(outMatrix, m_WorldView, sizeof(m_WorldView));
}

void GfxDeviceClient::SetInverseScale(float invScale)
{
    GfxDevice::SetInverseScale(invScale);
    if (!m_Serialize)
        return m_Real->SetInverseScale(invScale);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetInverseScale, invScale);
}

void GfxDeviceClient::SetNormalizationBackface(int mode, bool backface)
{
    if (!m_Serialize)
        return m_Real->SetNormalizationBackface(mode, backface);
    const GfxWords<2> words{{mode, backface ? 1 : 0}};
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetNormalizationBackface, words);
}

void GfxDeviceClient::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    if (!m_Serialize)
        return m_Real->SetFFLighting(on, separateSpecular, colorMaterial);
    const GfxWords<2> words{{(on ? 1 : 0) | (separateSpecular ? 0x100 : 0), colorMaterial}};
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetFFLighting, words);
}

void GfxDeviceClient::RecordSetMaterial(const GfxRecordedValue* ambient, const GfxRecordedValue* diffuse,
                                        const GfxRecordedValue* specular, const GfxRecordedValue* emissive,
                                        const GfxRecordedValue& shininess, const Prismol::PropertySheet* props)
{
    CommandStreamBuffer& stream = *m_CurrentStream;
    WriteGfxCommand(stream, kGfxCmd_SetMaterial);
    auto* block = static_cast<GfxCmdSetMaterial*>(stream.GetWriteDataPointer(sizeof(GfxCmdSetMaterial), 4));
    GfxPatchInfo* patches = &m_CurrentContext->patches;
    ResolveVectorValue(patches, ambient, -1, block->ambient, stream.GetBuffer(), props);
    ResolveVectorValue(patches, diffuse, -1, block->diffuse, stream.GetBuffer(), props);
    ResolveVectorValue(patches, specular, -1, block->specular, stream.GetBuffer(), props);
    ResolveVectorValue(patches, emissive, -1, block->emissive, stream.GetBuffer(), props);
    ResolveFloatValue(patches, shininess, &block->shininess, stream.GetBuffer(), props);
}

void GfxDeviceClient::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                  const float emissive[4], float shininess)
{
    if (!m_Serialize)
        return m_Real->SetMaterial(ambient, diffuse, specular, emissive, shininess);
    GfxCmdSetMaterial m;
    std::memcpy(m.ambient, ambient, 16);
    std::memcpy(m.diffuse, diffuse, 16);
    std::memcpy(m.specular, specular, 16);
    std::memcpy(m.emissive, emissive, 16);
    m.shininess = shininess;
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetMaterial, m);
}

void GfxDeviceClient::RecordSetColor(const GfxRecordedValue* color, const Prismol::PropertySheet* props)
{
    CommandStreamBuffer& stream = *m_CurrentStream;
    WriteGfxCommand(stream, kGfxCmd_SetColor);
    auto* slot = static_cast<float*>(stream.GetWriteDataPointer(16, kGfxStreamAlignment));
    ResolveVectorValue(&m_CurrentContext->patches, color, -1, slot, stream.GetBuffer(), props);
}

void GfxDeviceClient::SetColor(const float color[4])
{
    if (!m_Serialize)
        return m_Real->SetColor(color);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetColor, *reinterpret_cast<const GfxVectorBlock*>(color));
}

void GfxDeviceClient::SetViewport(int x, int y, int width, int height)
{
    m_Viewport[0] = x, m_Viewport[1] = y, m_Viewport[2] = width, m_Viewport[3] = height;
    if (!m_Serialize)
        return m_Real->SetViewport(x, y, width, height);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetViewport, GfxCmdRect{x, y, width, height});
}

void GfxDeviceClient::GetViewport(int outValues[4]) const
{
    std::memcpy(outValues, m_Viewport, sizeof(m_Viewport));
}

void GfxDeviceClient::SetScissorRect(int x, int y, int width, int height)
{
    m_Scissor[0] = x, m_Scissor[1] = y, m_Scissor[2] = width, m_Scissor[3] = height;
    m_ScissorState = 1;
    if (!m_Serialize)
        return m_Real->SetScissorRect(x, y, width, height);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetScissorRect, GfxCmdRect{x, y, width, height});
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorState = 0;
    if (!m_Serialize)
        return m_Real->DisableScissor();
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_DisableScissor);
}

void GfxDeviceClient::GetScissorRect(int outValues[4]) const
{
    std::memcpy(outValues, m_Scissor, sizeof(m_Scissor));
}

// --- Combiners and textures ---

TextureCombinersHandle GfxDeviceClient::CreateTextureCombiners(int count, const TextureStageBinding* texEnvs,
                                                               const Prismol::PropertySheet* props,
                                                               bool hasVertexColorOrLighting, bool usesAddSpecular)
{
    if (count < 0 || count > gGraphicsCaps.maxTexUnits)
        return nullptr;
    for (int i = 0; i < count; ++i)
        if (texEnvs[i].textureProperty != -1 &&
            Prismol::PropertySheet::FindTexEnv(props, texEnvs[i].textureProperty, kTexDimAny, nullptr) == nullptr)
            return nullptr;
    auto* record = new GfxClientCombiners();
    record->stages = new TextureStageBinding[size_t(count > 0 ? count : 1)];
    std::copy(texEnvs, texEnvs + count, record->stages);
    record->count = count;
    record->hasVertexColorOrLighting = hasVertexColorOrLighting;
    record->usesAddSpecular = usesAddSpecular;
    if (!m_Serialize || !m_Threaded)
        record->real = m_Real->CreateTextureCombiners(count, texEnvs, props, hasVertexColorOrLighting, usesAddSpecular);
    else
    {
        if (m_RecordingDepth > 0)
            m_CurrentContext->notRecordable = true;
        CommandStreamBuffer& stream = m_Contexts[0].stream;
        WriteGfxCommand(stream, kGfxCmd_CreateTextureCombiners);
        WriteGfxPointer(stream, record);
        stream.WriteSubmitData();
    }
    return reinterpret_cast<TextureCombinersHandle>(record);
}

void GfxDeviceClient::DeleteTextureCombiners(TextureCombinersHandle& textureCombiners)
{
    auto* record = reinterpret_cast<GfxClientCombiners*>(textureCombiners);
    textureCombiners = nullptr;
    if (record == nullptr)
        return;
    if (!HoldsRealDevice())
    {
        WriteGfxCommand(m_Contexts[0].stream, kGfxCmd_DeleteTextureCombiners);
        WriteGfxPointer(m_Contexts[0].stream, record);
        return;
    }
    m_Real->DeleteTextureCombiners(record->real);
    delete[] record->stages;
    delete record;
}

void GfxDeviceClient::SetTextureCombiners(TextureCombinersHandle textureCombiners, const Prismol::PropertySheet* props)
{
    auto* record = reinterpret_cast<GfxClientCombiners*>(textureCombiners);
    if (record == nullptr)
        return;
    for (int i = 0; i < record->count; ++i)
    {
        const TextureStageBinding& stage = record->stages[i];
        TexEnv* env = stage.textureProperty != -1
                          ? Prismol::PropertySheet::FindTexEnv(props, stage.textureProperty, kTexDimAny, nullptr)
                          : nullptr;
        NoteTexGen(i, env ? env->m_TexGenMode : 0);
    }
    const uint32_t keep = record->count >= 32 ? ~0u : (1u << record->count) - 1u;
    m_TexGenMaskA &= keep;
    m_TexGenMaskB &= keep;
    if (!m_Serialize)
    {
        TextureCombinersHandle real = record->real;
        return m_Real->SetTextureCombiners(real, props);
    }
    // The stages' textures and colours are resolved here, as the device would from the sheet.
    CommandStreamBuffer& stream = *m_CurrentStream;
    WriteGfxCommand(stream, kGfxCmd_SetTextureCombiners);
    WriteGfxPointer(stream, record);
    const int count = std::min(record->count, 8);
    WriteGfxValue<int32_t>(stream, count);
    for (int i = 0; i < count; ++i)
    {
        const TextureStageBinding& stage = record->stages[i];
        auto* data = static_cast<TexEnvData*>(stream.GetWriteDataPointer(sizeof(TexEnvData), 4));
        std::memset(data, 0, sizeof(TexEnvData));
        if (stage.textureProperty != -1)
        {
            PropertySource source = kPropertySourceDefault;
            TexEnv* env = Prismol::PropertySheet::FindTexEnv(props, stage.textureProperty, kTexDimAny, &source);
            env->PrepareData(stage.textureProperty, stage.matrixProperty, props, *data);
            if (m_RecordingDepth > 0 && source != kPropertySourceSheet)
                m_CurrentContext->notRecordable = true;
        }
    }
    for (int i = 0; i < count; ++i)
    {
        const TextureStageBinding& stage = record->stages[i];
        auto* color = static_cast<float*>(stream.GetWriteDataPointer(16, 4));
        ResolveVectorValue(m_RecordingDepth > 0 ? &m_CurrentContext->patches : nullptr, stage.constantColor,
                           stage.constantColorID, color, stream.GetBuffer(), props);
    }
    stream.WriteSubmitData();
}

void GfxDeviceClient::SetTexture(ShaderType shaderType, int unit, int samplerUnit, TextureID texture,
                                 TextureDimension dim, float bias)
{
    if (!m_Serialize)
        return m_Real->SetTexture(shaderType, unit, samplerUnit, texture, dim, bias);
    const GfxCmdSetTexture t{int32_t(shaderType), unit, samplerUnit, int32_t(texture.m_ID), int32_t(dim), bias};
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetTexture, t);
}

void GfxDeviceClient::SetTextureParams(TextureID texture, TextureDimension texDim, TextureFilterMode filter,
                                       TextureWrapMode wrap, int anisoLevel, bool hasMipMap, int colorSpace)
{
    if (!m_Serialize)
        return m_Real->SetTextureParams(texture, texDim, filter, wrap, anisoLevel, hasMipMap, colorSpace);
    const GfxCmdSetTextureParams p{int32_t(texture.m_ID), int32_t(texDim), int32_t(filter),    int32_t(wrap),
                                   anisoLevel,            uint8_t(hasMipMap), {0, 0, 0}, colorSpace};
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetTextureParams, p);
}

void GfxDeviceClient::NoteTexGen(int unit, int texGen)
{
    if (unit < 0 || unit >= 32)
        return;
    const uint32_t bit = 1u << unit;
    if (texGen == 2 || texGen == 3)
        m_TexGenMaskA |= bit;
    else
        m_TexGenMaskA &= ~bit;
    if (texGen == 1 || texGen == 4 || texGen == 5)
        m_TexGenMaskB |= bit;
    else
        m_TexGenMaskB &= ~bit;
}

void GfxDeviceClient::SetTextureTransform(int unit, TextureDimension dim, int texGen, bool identity,
                                          const float matrix[16])
{
    NoteTexGen(unit, texGen);
    if (!m_Serialize)
        return m_Real->SetTextureTransform(unit, dim, texGen, identity, matrix);
    GfxCmdSetTextureTransform t{unit, int32_t(dim), texGen, uint8_t(identity), {0, 0, 0}, {}};
    std::memcpy(t.matrix, matrix, sizeof(t.matrix));
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetTextureTransform, t);
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    if (!m_Serialize)
        return m_Real->SetTextureName(texture, name);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetTextureName);
    WriteGfxTextureName(*m_CurrentStream, texture, name);
}

void GfxDeviceClient::SetMaterialProperties(const MaterialPropertyBlock& block)
{
    if (!m_Serialize)
        return m_Real->SetMaterialProperties(block);
    CommandStreamBuffer& stream = *m_CurrentStream;
    const auto& properties = block.GetProperties();
    const auto& values = block.GetValues();
    WriteGfxCommand(stream, kGfxCmd_SetMaterialProperties);
    const GfxWords<2> counts{{int32_t(properties.size()), int32_t(values.size())}};
    WriteGfxValue(stream, counts);
    WriteGfxBulkData(stream, properties.data(), uint32_t(properties.size() * sizeof(properties[0])));
    WriteGfxBulkData(stream, values.data(), uint32_t(values.size() * sizeof(values[0])));
}

// --- Programs, lights and fog ---

GpuProgram* GfxDeviceClient::CreateGpuProgram(const EngineString& source, CreateGpuProgramOutput& output)
{
    if (!m_Threaded || m_OwnershipCount > 0)
        return m_Real->CreateGpuProgram(source, output);
    GpuProgram* result = nullptr;
    WriteGfxCommand(m_Contexts[0].stream, kGfxCmd_CreateGpuProgram, GfxCmdCreateGpuProgram{&source, &output, &result});
    SubmitAndWait();
    return result;
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // A program holds GL objects: it goes where the context is.
    OnRealDevice([&](GfxDevice& real) {
        real.DestroyGpuProgram(program);
        return 0;
    });
}

void GfxDeviceClient::DestroySubProgram(GpuProgramFogVariants* subprogram)
{
    if (!m_Threaded || m_OwnershipCount > 0)
        return m_Real->DestroySubProgram(subprogram);
    WriteGfxCommand(m_Contexts[0].stream, kGfxCmd_DestroySubProgram);
    WriteGfxPointer(m_Contexts[0].stream, subprogram);
    // The caller frees what the command names once it returns.
    SubmitAndWait();
}

void GfxDeviceClient::SetConstantBufferInfo(int id, int size)
{
    if (!m_Serialize)
        return m_Real->SetConstantBufferInfo(id, size);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetConstantBufferInfo, GfxWords<2>{{id, size}});
}

void GfxDeviceClient::SetShadersMainThread(GpuProgramFogVariants* programs[kShaderTypeCount],
                                           const Prismol::PropertySheet* props)
{
    GfxThreadableDevice* threadable = m_Real->IsThreadable() ? static_cast<GfxThreadableDevice*>(m_Real) : nullptr;
    const bool recording = m_RecordingDepth > 0;
    GfxStreamContext& context = *m_CurrentContext;
    std::memset(context.activeTypes, 0, sizeof(context.activeTypes));
    const int fogIndex = std::max(0, int(m_FogParams.mode)) & 3;
    GfxCmdSetShaders table{};
    for (int slot = 0; slot < kShaderTypeCount; ++slot)
    {
        GpuProgramFogVariants* variant = programs[slot];
        if (variant == nullptr)
            continue;
        GpuProgramParameters* set = variant->GetParameters(fogIndex);
        GpuProgramParameters* plain = variant->GetParameters(0);
        // The same choice of parameter set as a direct draw makes.
        if (set != plain && !set->IsFilled() && threadable)
        {
            if (m_Threaded && m_OwnershipCount == 0)
            {
                WriteGfxCommand(m_Contexts[0].stream, kGfxCmd_CreateShaderParameters,
                             GfxCmdCreateShaderParameters{variant, int32_t(fogIndex)});
                SubmitAndWait();
            }
            else
                threadable->CreateShaderParameters(variant, FogMode(fogIndex));
        }
        if (set != plain && !set->IsFilled())
            set = plain;
        set->MakeReady();
        table.programs[slot] = variant->GetGpuProgram();
        table.params[slot] = set;
        table.valueSizes[slot] = set->GetValuesSize();
        if (GpuProgram* program = table.programs[slot])
        {
            context.activeTypes[slot] = 1;
            // A GLSL program is vertex and fragment stage at once.
            if (program->GetImplType() == kGpuProgramGLSLES)
                context.activeTypes[kShaderVertex] = context.activeTypes[kShaderFragment] = 1;
        }
    }
    context.shadersSet = true;
    if (!m_Serialize)
    {
        if (threadable == nullptr)
            return m_Real->SetShadersMainThread(programs, props);
        const uint8_t* buffers[kShaderTypeCount] = {};
        size_t total = 0;
        for (int slot = 0; slot < kShaderTypeCount; ++slot)
            total += size_t(table.valueSizes[slot]);
        m_ParamScratch.resize(total + 16);
        uint8_t* out = m_ParamScratch.data();
        for (int slot = 0; slot < kShaderTypeCount; ++slot)
            if (table.valueSizes[slot] > 0)
            {
                const_cast<GpuProgramParameters*>(table.params[slot])->PrepareValues(props, out);
                buffers[slot] = out;
                out += table.valueSizes[slot];
            }
        threadable->SetShadersThreadable(0, table.programs, table.params, buffers);
        return;
    }
    CommandStreamBuffer& stream = *m_CurrentStream;
    WriteGfxCommand(stream, kGfxCmd_SetShadersMainThread, table);
    for (int slot = 0; slot < kShaderTypeCount; ++slot)
    {
        const int size = table.valueSizes[slot];
        if (size <= 0)
            continue;
        // Values are packed straight into the stream; a recording notes which of them to refresh.
        auto* out = static_cast<uint8_t*>(stream.GetWriteDataPointer(uint32_t(size), 1));
        bool missing = false;
        const_cast<GpuProgramParameters*>(table.params[slot])
            ->PrepareValues(props, out, recording ? stream.GetBuffer() : nullptr,
                            recording ? &context.patches : nullptr, recording ? &missing : nullptr);
        if (missing)
            context.notRecordable = true;
    }
}

bool GfxDeviceClient::IsShaderActive(ShaderType type) const
{
    return type >= 0 && type < kShaderTypeCount && m_CurrentContext->activeTypes[type] != 0;
}

void GfxDeviceClient::DisableLights(int startLight)
{
    for (int light = std::max(0, startLight); light < 8; ++light)
    {
        m_BuiltinParamValues.SetVector(kShaderVecLightColor0 + light, 0, 0, 0, 0);
        if (light < 4)
            m_BuiltinParamValues.SetVector(kShaderVecLightPosition0 + light, 0, 0, 1, 0);
    }
    if (!m_Serialize)
        return m_Real->DisableLights(startLight);
    WriteGfxCommand<int32_t>(*m_CurrentStream, kGfxCmd_DisableLights, startLight);
}

void GfxDeviceClient::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light > 7)
        return;
    if (light < 4)
        SetupVertexLightParams(light, data);
    if (!m_Serialize)
        return m_Real->SetLight(light, data);
    WriteGfxCommand<int32_t>(*m_CurrentStream, kGfxCmd_SetLight, light);
    WriteGfxValue(*m_CurrentStream, data);
}

void GfxDeviceClient::SetAmbient(const float ambient[4])
{
    m_BuiltinParamValues.SetVector(kShaderVecLightModelAmbient, ambient[0], ambient[1], ambient[2], ambient[3]);
    if (!m_Serialize)
        return m_Real->SetAmbient(ambient);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetAmbient, *reinterpret_cast<const GfxVectorBlock*>(ambient));
}

void GfxDeviceClient::RecordEnableFog(FogMode fogMode, const GfxRecordedValue& fogStart,
                                      const GfxRecordedValue& fogEnd, const GfxRecordedValue& fogDensity,
                                      const GfxRecordedValue* fogColor, const Prismol::PropertySheet* props)
{
    CommandStreamBuffer& stream = *m_CurrentStream;
    WriteGfxCommand(stream, kGfxCmd_EnableFog);
    auto* block = static_cast<GfxFogParams*>(stream.GetWriteDataPointer(sizeof(GfxFogParams), 4));
    const uint8_t* base = stream.GetBuffer();
    GfxPatchInfo* patches = &m_CurrentContext->patches;
    block->mode = fogMode;
    ResolveVectorValue(patches, fogColor, -1, block->color, base, props);
    ResolveFloatValue(patches, fogStart, &block->start, base, props);
    ResolveFloatValue(patches, fogEnd, &block->end, base, props);
    ResolveFloatValue(patches, fogDensity, &block->density, base, props);
    m_FogParams = *block;
    m_CurrentContext->fogOffset = int32_t(reinterpret_cast<const uint8_t*>(block) - base);
}

void GfxDeviceClient::EnableFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
    if (!m_Serialize)
        return m_Real->EnableFog(fog);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_EnableFog);
    auto* block = static_cast<GfxFogParams*>(m_CurrentStream->GetWriteDataPointer(sizeof(GfxFogParams), 4));
    *block = fog;
    if (m_RecordingDepth > 0)
        m_CurrentContext->fogOffset = int32_t(reinterpret_cast<uint8_t*>(block) - m_CurrentStream->GetBuffer());
}

void GfxDeviceClient::DisableFog()
{
    m_FogParams.mode = kFogDisabled;
    if (!m_Serialize)
        return m_Real->DisableFog();
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_DisableFog);
    if (m_RecordingDepth > 0)
        m_CurrentContext->fogOffset = -2;
}

// --- Buffers and skinning ---

VBO* GfxDeviceClient::CreateVBO()
{
    auto* vbo = new ThreadedVBO(*this);
    LinkVBO(vbo);
    return vbo;
}

void GfxDeviceClient::DeleteVBO(VBO* vbo)
{
    if (vbo == nullptr)
        return;
    UnlinkVBO(vbo);
    delete vbo;
}

DynamicVBO& GfxDeviceClient::GetDynamicVBO()
{
    return m_DynamicVBO ? static_cast<DynamicVBO&>(*m_DynamicVBO) : m_Real->GetDynamicVBO();
}

// --- Render targets ---

RenderSurfaceHandle GfxDeviceClient::CreateRenderColorSurface(TextureID textureID, int width, int height, int samples,
                                                              int depth, TextureDimension dim,
                                                              RenderTextureFormat format, uint32_t createFlags)
{
    ClientRenderSurface* record = NewSurfaceRecord(width, height, nullptr, true);
    record->backBuffer = 0;
    record->textureID = textureID;
    record->samples = samples;
    record->flags = createFlags;
    if (!m_Serialize)
    {
        record->real = m_Real->CreateRenderColorSurface(textureID, width, height, samples, depth, dim, format,
                                                        createFlags);
        return record;
    }
    CommandStreamBuffer& stream = m_Threaded ? m_Contexts[0].stream : *m_CurrentStream;
    WriteGfxCommand(stream, kGfxCmd_CreateRenderColorSurface);
    WriteGfxPointer(stream, record);
    WriteGfxValue(stream, GfxCmdCreateColorSurface{int32_t(textureID.m_ID), width, height, samples, int32_t(dim), 0,
                                                   int32_t(format), createFlags});
    stream.WriteSubmitData();
    return record;
}

RenderSurfaceHandle GfxDeviceClient::CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                              TextureDimension dim, DepthBufferFormat depthFormat,
                                                              uint32_t createFlags)
{
    ClientRenderSurface* record = NewSurfaceRecord(width, height, nullptr, false);
    record->backBuffer = 0;
    record->textureID = textureID;
    record->samples = samples;
    record->flags = createFlags;
    if (!m_Serialize)
    {
        record->real =
            m_Real->CreateRenderDepthSurface(textureID, width, height, samples, dim, depthFormat, createFlags);
        return record;
    }
    CommandStreamBuffer& stream = m_Threaded ? m_Contexts[0].stream : *m_CurrentStream;
    WriteGfxCommand(stream, kGfxCmd_CreateRenderDepthSurface);
    WriteGfxPointer(stream, record);
    WriteGfxValue(stream, GfxCmdCreateDepthSurface{int32_t(textureID.m_ID), width, height, samples, int32_t(dim),
                                                   int32_t(depthFormat), createFlags});
    stream.WriteSubmitData();
    return record;
}

void GfxDeviceClient::DestroyRenderSurface(RenderSurfaceHandle& rs)
{
    auto* record = static_cast<ClientRenderSurface*>(rs);
    rs = nullptr;
    if (record == nullptr)
        return;
    for (RenderSurfaceHandle& active : m_ActiveColor)
        if (active == record)
            active = nullptr;
    if (m_ActiveDepth == record)
        m_ActiveDepth = nullptr;
    if (!m_Threaded || m_OwnershipCount > 0)
    {
        m_Real->DestroyRenderSurface(record->real);
        delete record;
        return;
    }
    WriteGfxCommand(m_Contexts[0].stream, kGfxCmd_DestroyRenderSurface);
    WriteGfxPointer(m_Contexts[0].stream, record);
}

void GfxDeviceClient::MarkLoadState(RenderSurfaceHandle surface, int state, bool always)
{
    if (surface && (always || m_Stats.IsInsideFrame()))
        static_cast<ClientRenderSurface*>(surface)->loadState = state;
}

void GfxDeviceClient::SetActiveTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth)
{
    if (m_Stats.IsInsideFrame())
    {
        for (int i = 0; i < 4; ++i)
        {
            auto* active = static_cast<ClientRenderSurface*>(m_ActiveColor[i]);
            const bool same = i < count && colors[i] && active && colors[i]->textureID.m_ID == active->textureID.m_ID;
            if (active && active->loadState != 0 && !same)
                active->loadState = kSurfaceContentsOutgoing;
        }
        auto* activeDepth = static_cast<ClientRenderSurface*>(m_ActiveDepth);
        if (activeDepth && activeDepth != depth && activeDepth->loadState != 0)
            activeDepth->loadState = kSurfaceContentsOutgoing;
    }
    for (int i = 0; i < 4; ++i)
        m_ActiveColor[i] = i < count ? colors[i] : nullptr;
    m_ActiveDepth = depth;
    RenderSurfaceHandle first = count > 0 ? colors[0] : nullptr;
    if (first == nullptr || first->backBuffer)
    {
        m_TargetWidth = m_BackBufferColor ? m_BackBufferColor->width : 0;
        m_TargetHeight = m_BackBufferColor ? m_BackBufferColor->height : 0;
    }
    else
    {
        m_TargetWidth = first->width;
        m_TargetHeight = first->height;
        if (depth && (depth->width != first->width || depth->height != first->height))
            LogErrorAt(0, "Dimensions of color surface does not match dimensions of depth surface");
    }
}

void GfxDeviceClient::WriteRenderTargets(GfxCommand command, int count, RenderSurfaceHandle* colors,
                                         RenderSurfaceHandle depth, int mipLevel, int face, const uint32_t* flags)
{
    count = std::clamp(count, 0, 4);
    SetActiveTargets(count, colors, depth);
    if (!m_Serialize)
    {
        RenderSurfaceHandle real[4] = {};
        for (int i = 0; i < count; ++i)
            real[i] = Real(colors[i]) ? Real(colors[i]) : m_Real->GetBackBufferColorSurface();
        RenderSurfaceHandle realDepth = Real(depth) ? Real(depth) : m_Real->GetBackBufferDepthSurface();
        if (flags)
            return m_Real->SetRenderTargetsWithFlags(count, real, realDepth, mipLevel, face, *flags);
        return m_Real->SetRenderTargets(count, real, realDepth, mipLevel, face);
    }
    GfxCmdSetRenderTargets t{};
    for (int i = 0; i < count; ++i)
        t.color[i] = colors[i];
    t.depth = depth;
    t.count = count;
    t.mipLevel = mipLevel;
    t.face = face;
    WriteGfxCommand(*m_CurrentStream, command, t);
    if (flags)
        WriteGfxValue(*m_CurrentStream, *flags);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                       int mipLevel, int face)
{
    WriteRenderTargets(kGfxCmd_SetRenderTargets, count, colorHandles, depthHandle, mipLevel, face, nullptr);
}

void GfxDeviceClient::SetRenderTargetsWithFlags(int count, RenderSurfaceHandle* colorHandles,
                                                RenderSurfaceHandle depthHandle, int mipLevel, int face, uint32_t flags)
{
    WriteRenderTargets(kGfxCmd_SetRenderTargetsWithFlags, count, colorHandles, depthHandle, mipLevel, face, &flags);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle srcHandle, RenderSurfaceHandle dstHandle)
{
    if (!m_Serialize)
        return m_Real->ResolveColorSurface(Real(srcHandle), Real(dstHandle));
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_ResolveColorSurface);
    WriteGfxPointer(*m_CurrentStream, srcHandle);
    WriteGfxPointer(*m_CurrentStream, dstHandle);
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& rs)
{
    MarkLoadState(rs, kSurfaceContentsUndefined, true);
    if (!m_Serialize)
    {
        RenderSurfaceHandle real = Real(rs);
        return m_Real->DiscardContents(real);
    }
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_DiscardContents);
    WriteGfxPointer(*m_CurrentStream, rs);
}

void GfxDeviceClient::IgnoreNextUnresolveOnCurrentRenderTarget()
{
    for (RenderSurfaceHandle surface : m_ActiveColor)
        MarkLoadState(surface, kSurfaceContentsUndefined, true);
    MarkLoadState(m_ActiveDepth, kSurfaceContentsUndefined, true);
}

void GfxDeviceClient::IgnoreNextUnresolveOnRS(RenderSurfaceHandle rs)
{
    MarkLoadState(rs, kSurfaceContentsUndefined, true);
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (!m_Serialize)
        return m_Real->ResolveDepthIntoTexture(Real(color), Real(depth));
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_ResolveDepthIntoTexture);
    WriteGfxPointer(*m_CurrentStream, color);
    WriteGfxPointer(*m_CurrentStream, depth);
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < 4 ? m_ActiveColor[index] : nullptr;
}

bool GfxDeviceClient::IsValidRenderTargetSize(int width, int height, RenderTextureFormat format, int depthFormat)
{
    return m_Real->IsValidRenderTargetSize(width, height, format, depthFormat);
}

void GfxDeviceClient::SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepFlags)
{
    if (surface)
        surface->flags = (surface->flags & keepFlags) | flags;
    if (!m_Serialize)
        return m_Real->SetSurfaceFlags(Real(surface), flags, keepFlags);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetSurfaceFlags);
    WriteGfxPointer(*m_CurrentStream, surface);
    WriteGfxValue(*m_CurrentStream, GfxWords<2>{{int32_t(flags), int32_t(keepFlags)}});
}

// --- Textures ---

intptr_t GfxDeviceClient::GetNativeTexturePointer(intptr_t nativeTexture)
{
    return OnRealDevice([&](GfxDevice& real) { return real.GetNativeTexturePointer(nativeTexture); });
}

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    OnRealDevice([&](GfxDevice& real) {
        real.RegisterNativeTexture(texture, nativeTexture);
        return 0;
    });
}

void GfxDeviceClient::WriteTextureUpload(GfxCommand command, const void* block, uint32_t blockSize, const void* data,
                                         uint32_t size)
{
    if (m_RecordingDepth > 0)
        m_CurrentContext->notRecordable = true;
    CommandStreamBuffer& stream = *m_CurrentStream;
    WriteGfxCommand(stream, command);
    if (void* p = stream.GetWriteDataPointer(blockSize, kGfxStreamAlignment))
        std::memcpy(p, block, blockSize);
    if (data && size > 0)
        WriteGfxBulkData(stream, data, size);
}

void GfxDeviceClient::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData,
                                      int srcSize, int width, int height, TextureFormat format, int mipCount,
                                      uint32_t uploadFlags, int skipMipLevels, int usageMode, int colorSpace)
{
    if (!m_Serialize)
        return m_Real->UploadTexture2D(texture, dimension, srcData, srcSize, width, height, format, mipCount,
                                       uploadFlags, skipMipLevels, usageMode, colorSpace);
    const int size = srcData ? srcSize : 0;
    const GfxCmdUploadTexture2D u{int32_t(texture.m_ID), int32_t(dimension), size, width, height, int32_t(format),
                                  mipCount, uploadFlags, skipMipLevels, usageMode, colorSpace};
    WriteTextureUpload(kGfxCmd_UploadTexture2D, &u, sizeof(u), srcData, uint32_t(size));
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel,
                                             int x, int y, int width, int height, TextureFormat format, int colorSpace)
{
    if (!m_Serialize)
        return m_Real->UploadTextureSubData2D(texture, srcData, srcSize, mipLevel, x, y, width, height, format,
                                              colorSpace);
    const int size = srcData ? srcSize : 0;
    const GfxCmdUploadTextureSubData2D u{int32_t(texture.m_ID), size, mipLevel, x, y, width, height, int32_t(format),
                                         colorSpace};
    WriteTextureUpload(kGfxCmd_UploadTextureSubData2D, &u, sizeof(u), srcData, uint32_t(size));
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize,
                                        int size, TextureFormat format, int mipCount, uint32_t uploadFlags,
                                        int colorSpace)
{
    if (!m_Serialize)
        return m_Real->UploadTextureCube(texture, srcData, srcSize, faceDataSize, size, format, mipCount, uploadFlags,
                                         colorSpace);
    const int bytes = srcData ? srcSize : 0;
    const GfxCmdUploadTextureCube u{int32_t(texture.m_ID), bytes, faceDataSize, size, int32_t(format), mipCount,
                                    uploadFlags, colorSpace};
    WriteTextureUpload(kGfxCmd_UploadTextureCube, &u, sizeof(u), srcData, uint32_t(bytes));
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height,
                                      int depth, TextureFormat format, int mipCount, uint32_t uploadFlags)
{
    if (!m_Serialize)
        return m_Real->UploadTexture3D(texture, srcData, srcSize, width, height, depth, format, mipCount,
                                       uploadFlags);
    const int bytes = srcData ? srcSize : 0;
    const GfxCmdUploadTexture3D u{int32_t(texture.m_ID), bytes, width, height, depth, int32_t(format), mipCount,
                                  uploadFlags};
    WriteTextureUpload(kGfxCmd_UploadTexture3D, &u, sizeof(u), srcData, uint32_t(bytes));
}

void GfxDeviceClient::UploadTextureData(int a, int b, int c, int d, const void* data, int size, int e)
{
    if (!m_Serialize)
        return m_Real->UploadTextureData(a, b, c, d, data, size, e);
    const int bytes = data ? size : 0;
    const GfxCmdUploadTextureData u{a, b, c, d, bytes, e};
    WriteTextureUpload(kGfxCmd_UploadTextureData, &u, sizeof(u), data, uint32_t(bytes));
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    if (!m_Serialize)
        return m_Real->DeleteTexture(texture);
    WriteGfxCommand<int32_t>(*m_CurrentStream, kGfxCmd_DeleteTexture, int32_t(texture.m_ID));
}

std::pair<int, int> GfxDeviceClient::GetTextureSizeAlignment(int a, int b, int c, int d, int e, int f)
{
    if (!m_Threaded || m_OwnershipCount > 0)
        return m_Real->GetTextureSizeAlignment(a, b, c, d, e, f);
    int32_t result[2] = {1, 1};
    WriteGfxCommand(m_Contexts[0].stream, kGfxCmd_GetTextureSizeAlignment,
                 GfxCmdTextureSizeAlignment{{a, b, c, d, e, f}, result});
    SubmitAndWait();
    return {result[0], result[1]};
}

// --- Frames ---

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    if (!m_Serialize)
        return m_Real->BeginFrame();
    if (m_Threaded && m_PresentOutstanding)
    {
        m_Worker->WaitForPresentDone();
        m_PresentOutstanding = false;
    }
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_BeginFrame);
}

void GfxDeviceClient::EndFrame()
{
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    if (!m_Serialize)
        return m_Real->EndFrame();
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_EndFrame);
}

void GfxDeviceClient::PresentFrame()
{
    PresentFrameWithData(nullptr);
}

void GfxDeviceClient::PresentFrameWithData(const void* data)
{
    MarkLoadState(m_BackBufferColor, kSurfaceContentsUndefined, true);
    MarkLoadState(m_BackBufferDepth, kSurfaceContentsUndefined, true);
    if (m_Serialize && m_PresentOnMainThread && m_RecordingDepth == 0)
    {
        // The shell's present draws through this device: it runs here, with the device taken over.
        OnRealDevice([&](GfxDevice& real) {
            data ? real.PresentFrameWithData(data) : real.PresentFrame();
            return 0;
        });
        ++m_PresentCount;
        return;
    }
    if (!m_Serialize)
        return data ? m_Real->PresentFrameWithData(data) : m_Real->PresentFrame();
    const bool outstanding = m_PresentOutstanding;
    m_PresentOutstanding = true;
    ++m_PresentCount;
    const GfxCmdPresentFrame present{(outstanding ? 0 : int32_t(kGfxPresentSignal)) |
                                         (data ? int32_t(kGfxPresentWithData) : 0),
                                     m_PresentCount};
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_PresentFrame, present);
    if (data)
        if (void* p = m_CurrentStream->GetWriteDataPointer(40, kGfxStreamAlignment))
            std::memcpy(p, data, 40);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::SetBackBufferFramebuffer(unsigned framebuffer, int width, int height)
{
    OnRealDevice([&](GfxDevice& real) {
        real.SetBackBufferFramebuffer(framebuffer, width, height);
        return 0;
    });
    // The real back buffer may have changed size (or been replaced): the records follow it.
    for (RenderSurfaceHandle* side : {&m_BackBufferColor, &m_BackBufferDepth})
    {
        auto* record = static_cast<ClientRenderSurface*>(*side);
        RenderSurfaceHandle real = side == &m_BackBufferColor ? m_Real->GetBackBufferColorSurface()
                                                             : m_Real->GetBackBufferDepthSurface();
        record->real = real;
        if (real)
            record->width = real->width, record->height = real->height;
    }
    if (m_ActiveColor[0] == nullptr || m_ActiveColor[0]->backBuffer)
        m_TargetWidth = m_BackBufferColor->width, m_TargetHeight = m_BackBufferColor->height;
}

RenderSurfaceHandle GfxDeviceClient::CreateDisplaySurface(RenderSurfaceHandle previous, bool color, int width,
                                                          int height, int samples)
{
    auto* record = static_cast<ClientRenderSurface*>(previous);
    RenderSurfaceHandle real = OnRealDevice([&](GfxDevice& device) {
        return device.CreateDisplaySurface(Real(previous), color, width, height, samples);
    });
    if (real == nullptr)
    {
        delete record;
        return nullptr;
    }
    if (record == nullptr)
        record = NewSurfaceRecord(width, height, real, color);
    record->real = real;
    record->width = real->width;
    record->height = real->height;
    record->samples = real->samples;
    record->backBuffer = real->backBuffer;
    record->colorSurface = real->colorSurface;
    return record;
}

void GfxDeviceClient::DestroyDisplaySurface(RenderSurfaceHandle surface)
{
    if (surface == nullptr)
        return;
    OnRealDevice([&](GfxDevice& real) {
        real.DestroyDisplaySurface(Real(surface));
        return 0;
    });
    for (RenderSurfaceHandle& active : m_ActiveColor)
        if (active == surface)
            active = nullptr;
    if (m_ActiveDepth == surface)
        m_ActiveDepth = nullptr;
    delete static_cast<ClientRenderSurface*>(surface);
}

void GfxDeviceClient::RegisterDisplayFramebuffer(RenderSurfaceHandle color, RenderSurfaceHandle depth,
                                                 unsigned framebuffer)
{
    OnRealDevice([&](GfxDevice& real) {
        real.RegisterDisplayFramebuffer(Real(color), Real(depth), framebuffer);
        return 0;
    });
}

void GfxDeviceClient::SetBackBufferSurfaces(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    OnRealDevice([&](GfxDevice& real) {
        real.SetBackBufferSurfaces(Real(color), Real(depth));
        return 0;
    });
    // The records stand for the display's surfaces now; the start-up records keep the real device's own.
    auto* colorRecord = static_cast<ClientRenderSurface*>(m_BackBufferColor);
    auto* depthRecord = static_cast<ClientRenderSurface*>(m_BackBufferDepth);
    colorRecord->real = m_Real->GetBackBufferColorSurface();
    depthRecord->real = m_Real->GetBackBufferDepthSurface();
    if (colorRecord->real)
        colorRecord->width = colorRecord->real->width, colorRecord->height = colorRecord->real->height;
    if (depthRecord->real)
        depthRecord->width = depthRecord->real->width, depthRecord->height = depthRecord->real->height;
    if (m_ActiveColor[0] == nullptr || m_ActiveColor[0]->backBuffer)
        m_TargetWidth = colorRecord->width, m_TargetHeight = colorRecord->height;
}

bool GfxDeviceClient::IsValidState()
{
    return m_Real == nullptr || m_Real->IsValidState();
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    MarkAllVBOsLost();
    ReloadGraphicsResources(kReloadRenderTextures);
    const bool wasInFrame = m_InsideFrame;
    if (wasInFrame)
        EndFrame();
    const bool handled = OnRealDevice([](GfxDevice& real) { return real.HandleInvalidState(); });
    if (handled && wasInFrame)
        BeginFrame();
    return handled;
}

void GfxDeviceClient::ResetDynamicResources()
{
    OnRealDevice([](GfxDevice& real) {
        real.ResetDynamicResources();
        return 0;
    });
}

void GfxDeviceClient::FinishRendering()
{
    if (!m_Threaded || m_OwnershipCount > 0)
        return m_Real->FinishRendering();
    WriteGfxCommand(m_Contexts[0].stream, kGfxCmd_FinishRendering);
    SubmitAndWait();
}

uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    WriteGfxCommand(m_Contexts[0].stream, kGfxCmd_InsertCPUFence);
    m_Contexts[0].stream.WriteSubmitData();
    return ++m_FenceCounter;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded)
        return;
    if (int32_t(fence - m_FenceCounter) > 0)
    {
        LogErrorAt(0, "CPU fence is invalid or very old!");
        return;
    }
    m_Worker->WaitOnCPUFence(fence);
}

// --- Immediate mode and read-back ---

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (!m_Serialize)
        return m_Real->ImmediateVertex(x, y, z);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_ImmediateVertex, GfxFloats<3>{{x, y, z}});
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (!m_Serialize)
        return m_Real->ImmediateNormal(x, y, z);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_ImmediateNormal, GfxFloats<3>{{x, y, z}});
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (!m_Serialize)
        return m_Real->ImmediateColor(r, g, b, a);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_ImmediateColor, GfxVectorBlock{{r, g, b, a}});
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (!m_Serialize)
        return m_Real->ImmediateTexCoordAll(x, y, z);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_ImmediateTexCoordAll, GfxFloats<3>{{x, y, z}});
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (!m_Serialize)
        return m_Real->ImmediateTexCoord(unit, x, y, z);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_ImmediateTexCoord, GfxCmdImmediateTexCoord{unit, x, y, z});
}

void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType type)
{
    if (!m_Serialize)
        return m_Real->ImmediateBegin(type);
    WriteGfxCommand<int32_t>(*m_CurrentStream, kGfxCmd_ImmediateBegin, int32_t(type));
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::ImmediateEnd()
{
    BeforeDrawCall(true);
    if (!m_Serialize)
        return m_Real->ImmediateEnd();
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_ImmediateEnd);
    m_CurrentStream->WriteSubmitData();
}

bool GfxDeviceClient::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    if (m_RecordingDepth > 0)
        m_CurrentContext->notRecordable = true;
    if (!m_Threaded || m_OwnershipCount > 0)
        return m_Real->CaptureScreenshot(left, bottom, width, height, rgba32);
    bool result = false;
    WriteGfxCommand(m_Contexts[0].stream, kGfxCmd_CaptureScreenshot,
                 GfxCmdCaptureScreenshot{left, bottom, width, height, rgba32, &result});
    SubmitAndWait();
    return result;
}

bool GfxDeviceClient::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                    int destY)
{
    if (m_RecordingDepth > 0)
        m_CurrentContext->notRecordable = true;
    if (!m_Threaded || m_OwnershipCount > 0)
        return m_Real->ReadbackImage(image, left, bottom, width, height, destX, destY);
    bool result = false;
    WriteGfxCommand(m_Contexts[0].stream, kGfxCmd_ReadbackImage,
                 GfxCmdReadbackImage{&image, left, bottom, width, height, destX, destY, &result});
    SubmitAndWait();
    return result;
}

bool GfxDeviceClient::CopyColorSurfaceIntoTarget(RenderSurfaceHandle source)
{
    return OnRealDevice([&](GfxDevice& real) { return real.CopyColorSurfaceIntoTarget(Real(source)); });
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                            int width, int height)
{
    if (!m_Serialize)
        return m_Real->GrabIntoRenderTexture(Real(color), Real(depth), x, y, width, height);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_GrabIntoRenderTexture,
                 GfxCmdGrabIntoRenderTexture{color, depth, x, y, width, height});
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::BeforeDrawCall(bool)
{
    if (!m_Stats.IsInsideFrame())
        return;
    for (RenderSurfaceHandle surface : m_ActiveColor)
        MarkLoadState(surface, kSurfaceContentsRendered, false);
    MarkLoadState(m_ActiveDepth, kSurfaceContentsRendered, false);
}

bool GfxDeviceClient::IsPositionRequiredForTexGen(int unit) const
{
    if (IsShaderActive(kShaderVertex) || unit < 0 || unit >= 32)
        return false;
    return (m_TexGenMaskA >> unit) & 1u;
}

bool GfxDeviceClient::IsNormalRequiredForTexGen(int unit) const
{
    if (IsShaderActive(kShaderVertex) || unit < 0 || unit >= 32)
        return false;
    return (m_TexGenMaskB >> unit) & 1u;
}

bool GfxDeviceClient::IsPositionRequiredForTexGenAny() const
{
    return !IsShaderActive(kShaderVertex) && m_TexGenMaskA != 0;
}

bool GfxDeviceClient::IsNormalRequiredForTexGenAny() const
{
    return !IsShaderActive(kShaderVertex) && m_TexGenMaskB != 0;
}

void GfxDeviceClient::SetAntiAliasFlag(int value)
{
    if (!m_Threaded || m_OwnershipCount > 0)
        return m_Real->SetAntiAliasFlag(value);
    WriteGfxCommand<int32_t>(m_Contexts[0].stream, kGfxCmd_SetAntiAliasFlag, value);
    SubmitAndWait();
}

// --- Statistics and native access ---

void GfxDeviceClient::ResetFrameStats()
{
    m_Stats.ResetFrameStats();
    if (!m_Serialize)
        return m_Real->ResetFrameStats();
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_ResetFrameStats);
}

void GfxDeviceClient::BeginFrameStats()
{
    MarkLoadState(m_BackBufferColor, kSurfaceContentsUndefined, true);
    MarkLoadState(m_BackBufferDepth, kSurfaceContentsUndefined, true);
    m_Stats.BeginFrameStats();
    if (!m_Serialize)
        return m_Real->BeginFrameStats();
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_BeginFrameStats);
}

void GfxDeviceClient::EndFrameStats()
{
    m_Stats.EndFrameStats();
    if (!m_Serialize)
        return m_Real->EndFrameStats();
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_EndFrameStats);
}

void GfxDeviceClient::SaveStats()
{
    m_SavedStats.CopyAllStats(m_Stats);
    if (!m_Serialize)
        return m_Real->SaveStats();
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SaveStats);
}

void GfxDeviceClient::RestoreStats()
{
    m_Stats.CopyAllStats(m_SavedStats);
    if (!m_Serialize)
        return m_Real->RestoreStats();
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_RestoreStats);
}

void GfxDeviceClient::SynchronizeStats()
{
    if (!m_Threaded)
        return m_Stats.CopyAllStats(m_Real->GetFrameStats());
    GfxDeviceStats last;
    m_Worker->GetLastFrameStats(last);
    m_Stats.CopyClientStats(last);
    WriteGfxCommand(m_Contexts[0].stream, kGfxCmd_SynchronizeStats);
}

RenderTextureFormat GfxDeviceClient::GetDefaultRTFormat() const
{
    return m_Real->GetDefaultRTFormat();
}

RenderTextureFormat GfxDeviceClient::GetDefaultHDRRTFormat() const
{
    return m_Real->GetDefaultHDRRTFormat();
}

void* GfxDeviceClient::GetNativeGfxDevice()
{
    return OnRealDevice([](GfxDevice& real) { return real.GetNativeGfxDevice(); });
}

intptr_t GfxDeviceClient::GetNativeTextureID(TextureID texture)
{
    return OnRealDevice([&](GfxDevice& real) { return real.GetNativeTextureID(texture); });
}

intptr_t GfxDeviceClient::QueryNativeTextureID(TextureID texture)
{
    return OnRealDevice([&](GfxDevice& real) { return real.QueryNativeTextureID(texture); });
}

void GfxDeviceClient::RunNativeRenderCallbacks(int eventID)
{
    if (!m_Serialize)
        return m_Real->RunNativeRenderCallbacks(eventID);
    WriteGfxCommand<int32_t>(*m_CurrentStream, kGfxCmd_RunNativeRenderCallbacks, eventID);
}

// --- Compute ---

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size)
{
    if (m_RecordingDepth > 0)
        m_CurrentContext->notRecordable = true;
    if (!m_Serialize)
        return m_Real->SetComputeBufferData(buffer, data, size);
    WriteGfxCommand<int32_t>(*m_CurrentStream, kGfxCmd_SetComputeBufferData, int32_t(buffer.m_ID));
    WriteGfxValue<int32_t>(*m_CurrentStream, int32_t(size));
    WriteGfxStreamedData(*m_CurrentStream, data, uint32_t(size));
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size)
{
    if (m_RecordingDepth > 0)
        m_CurrentContext->notRecordable = true;
    if (!m_Threaded || m_OwnershipCount > 0)
        return m_Real->GetComputeBufferData(buffer, destination, size);
    CommandStreamBuffer& stream = m_Contexts[0].stream;
    WriteGfxCommand<int32_t>(stream, kGfxCmd_GetComputeBufferData, int32_t(buffer.m_ID));
    WriteGfxValue<int32_t>(stream, int32_t(size));
    WriteGfxPointer(stream, destination);
    SubmitAndWait();
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset)
{
    if (!m_Serialize)
        return m_Real->CopyComputeBufferCount(source, destination, offset);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_CopyComputeBufferCount,
                 GfxWords<3>{{int32_t(source.m_ID), int32_t(destination.m_ID), int32_t(offset)}});
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (!m_Serialize)
        return m_Real->SetRandomWriteTargetTexture(index, texture);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetRandomWriteTargetTexture, GfxWords<2>{{index, int32_t(texture.m_ID)}});
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (!m_Serialize)
        return m_Real->SetRandomWriteTargetBuffer(index, buffer);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetRandomWriteTargetBuffer, GfxWords<2>{{index, int32_t(buffer.m_ID)}});
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    if (!m_Serialize)
        return m_Real->ClearRandomWriteTargets();
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_ClearRandomWriteTargets);
}

void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags)
{
    if (!m_Serialize)
        return m_Real->CreateComputeBuffer(buffer, count, stride, flags);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_CreateComputeBuffer,
                 GfxWords<4>{{int32_t(buffer.m_ID), int32_t(count), int32_t(stride), int32_t(flags)}});
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID buffer)
{
    if (buffer.m_ID == 0)
        return;
    if (!m_Serialize)
        return m_Real->DestroyComputeBuffer(buffer);
    WriteGfxCommand<int32_t>(*m_CurrentStream, kGfxCmd_DestroyComputeBuffer, int32_t(buffer.m_ID));
}

void GfxDeviceClient::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    if (!m_Serialize)
        return m_Real->DrawNullGeometry(topology, vertexCount, instanceCount);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_DrawNullGeometry, GfxWords<3>{{int32_t(topology), vertexCount, instanceCount}});
}

void GfxDeviceClient::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID buffer, uint32_t offset)
{
    if (!m_Serialize)
        return m_Real->DrawNullGeometryIndirect(topology, buffer, offset);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_DrawNullGeometryIndirect,
                 GfxWords<3>{{int32_t(topology), int32_t(buffer.m_ID), int32_t(offset)}});
}

void GfxDeviceClient::SetOptionA(int value)
{
    if (!m_Serialize)
        return m_Real->SetOptionA(value);
    WriteGfxCommand<int32_t>(*m_CurrentStream, kGfxCmd_SetOptionA, value);
}

bool GfxDeviceClient::SetOptionB(int value)
{
    if (!m_Serialize)
        return m_Real->SetOptionB(value);
    WriteGfxCommand<int32_t>(*m_CurrentStream, kGfxCmd_SetOptionB, value);
    m_CurrentStream->WriteSubmitData();
    return false;
}

// --- Display lists ---

bool GfxDeviceClient::BeginRecording()
{
    if (m_RecordingDepth > 0)
    {
        LogErrorAt(0, "Display lists are recorded one at a time: end the open recording first");
        return false;
    }
    const GfxStreamContext& previous = *m_CurrentContext;
    ++m_RecordingDepth;
    m_IsRecording = true;
    GfxStreamContext& context = m_Contexts[1];
    std::memcpy(context.activeTypes, previous.activeTypes, sizeof(context.activeTypes));
    context.shadersSet = false;
    m_CurrentContext = &context;
    m_CurrentStream = &context.stream;
    m_Serialize = true;
    return true;
}

bool GfxDeviceClient::EndRecording(GfxDisplayList** outList)
{
    if (outList)
        *outList = nullptr;
    if (m_RecordingDepth == 0)
        return false;
    GfxStreamContext& context = m_Contexts[1];
    WriteGfxCommand(context.stream, kGfxCmd_DisplayListEnd);
    const bool recordable = !context.notRecordable;
    auto* list = new ThreadedDisplayList(context.stream.GetBuffer(), context.stream.GetCurrentSize(), context);
    context.Reset();
    --m_RecordingDepth;
    m_IsRecording = m_RecordingDepth > 0;
    m_Serialize = m_RecordingDepth > 0 || (m_Threaded && m_OwnershipCount == 0);
    m_CurrentContext = &m_Contexts[0];
    m_CurrentStream = &m_Contexts[0].stream;
    // What was recorded has not run yet: one play makes it take effect.
    list->Call();
    if (!recordable)
    {
        list->Release();
        return false;
    }
    if (outList)
        *outList = list;
    else
        list->Release();
    return true;
}
