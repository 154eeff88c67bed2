/*
 * Stands in front of the real device and either calls it directly or writes commands for a worker
 * to carry out, with m_Serialize choosing between the two. It keeps its own copies of matrices,
 * viewport, scissor and targets, so getters answer without waiting for the render thread. State
 * objects, combiners and back buffers are handed out as client records that point to the real
 * object, which the render thread may fill in later. Context 0 holds the main queue, used for
 * ownership changes, object creation and shutdown, while ordinary calls go to the current stream.
 */
#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include <algorithm>
#include <cstring>

#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/GfxCommandStream.h"
#include "Runtime/GfxDevice/GfxDeviceClientCalls.h"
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
    // An unthreaded client creates no main queue, as it calls the real device itself. A queue size
    // of 0 selects the default.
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

// Brings up the real device and copies what is read from it on this thread. After a failure m_Real
// is null, which makes the destructor skip its quit handshake.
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
    // A missing real surface still gives a record, sized 0 by 0, so the target size below can be
    // read without a null test.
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

// Shuts down in order of dependency: the render thread gets its context back, is told to quit and
// has replied before anything it might still use is deleted. An unthreaded client, or one whose
// start failed, goes straight to the deletions.
GfxDeviceClient::~GfxDeviceClient()
{
    if (m_Threaded && m_Real)
    {
        while (m_OwnershipCount > 0)
        {
            // Forcing the count to 1 lets a single release hand the context back, however deeply
            // ownership was nested. From a count of 3 the loop still runs once.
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
    // Only the client's records are deleted here; the real surfaces they point to are left alone.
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
    // Set before the client is built, so that construction and Start already run under the chosen
    // mode. The failure and fallback branches below correct it.
    SetGfxThreadingMode(threaded ? kGfxThreadingThreaded : kGfxThreadingClient);
    auto* client = new GfxDeviceClient(threaded, flags, queueSize);
    if (!client->Start(kind, flags))
    {
        SetGfxThreadingMode(kGfxThreadingNone);
        delete client;
        return nullptr;
    }
    // Start drops to unthreaded when the flags forbid a render thread, and the global mode has to
    // follow.
    if (!client->IsThreaded())
        SetGfxThreadingMode(kGfxThreadingClient);
    return client;
}

// The record borrows the real surface and does not own it. Without a real surface it keeps the
// given size, has one sample and counts as a back buffer.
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

// Unwraps a client record, giving null for null. The cast is unchecked, so the handle must be one
// of this client's records and not a real surface.
RenderSurfaceHandle GfxDeviceClient::Real(RenderSurfaceHandle surface)
{
    return surface ? static_cast<ClientRenderSurface*>(surface)->real : nullptr;
}

// --- Helpers ---

void GfxDeviceClient::SubmitAndWait()
{
    // Always context 0, even while a list is being recorded into another stream, because that is
    // the queue the worker was given.
    m_Contexts[0].stream.WriteSubmitData();
    m_Worker->WaitForReply();
}

// The operations that only forward, one per Forward row of the command list.
#define GFX_CLIENT_Forward(name, ret, params, args) \
    ret GfxDeviceClient::name params \
    { \
        return Send<kGfxCmd_##name> args; \
    }
#define GFX_CLIENT_Own(...)
// Pastes the row's client column onto GFX_CLIENT_, so a Forward row becomes a whole method and an
// Own row expands to nothing, its method being written by hand. The args column brings its own
// parentheses.
#define GFX_VALUE_ROW(name, ret, flow, client, params, args, ...) GFX_CLIENT_##client(name, ret, params, args)
GFX_DEVICE_VALUE_COMMANDS
#undef GFX_VALUE_ROW
#undef GFX_CLIENT_Own
#undef GFX_CLIENT_Forward

void GfxDeviceClient::SetActiveTypesFromList(const uint8_t types[kShaderTypeCount])
{
    std::memcpy(m_CurrentContext->activeTypes, types, kShaderTypeCount);
}

// Moves the graphics context from the render thread to this one. Calls nest: the first does the
// handover and the matching last ReleaseThreadOwnership undoes it. An unthreaded client has
// nothing to hand over.
void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_OwnershipCount++ > 0)
        return;
    // The render thread lets the context go; then this thread makes it current.
    WriteGfxCommand(m_Contexts[0].stream, kGfxCmd_ReleaseThreadOwnership);
    // The wait is essential: the real device may be taken over only once the render thread has let
    // the context go.
    SubmitAndWait();
    m_Real->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    // With the context on this thread, calls go straight to the real device. Recording is the
    // exception, as a list still needs its commands in a stream.
    m_Serialize = m_RecordingDepth > 0;
}

// Undoes the handover in the opposite order: this thread lets go, queueing is switched back on,
// and the render thread is told to take the context and waited for. Surplus releases return early,
// so the count does not go below zero.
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
    // The value 1 marks the world matrix, 2 the view and 4 the projection, so 7 marks all three.
    m_TransformDirty = 7;
    m_FogParams.Invalidate();
    Send<kGfxCmd_InvalidateState>();
}

void GfxDeviceClient::SetCurrentTargetFlags(int value)
{
    m_CurrentTargetFlags = value;
    Send<kGfxCmd_SetCurrentTargetFlags>(value);
}

void GfxDeviceClient::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    // Surfaces are marked as cleared only inside a frame. Clearing either depth or stencil is
    // enough to mark the depth surface, which serves both.
    if (m_Stats.IsInsideFrame())
    {
        if (clearFlags & kGfxClearColor)
            for (RenderSurfaceHandle surface : m_ActiveColor)
                MarkLoadState(surface, kSurfaceContentsCleared, false);
        if (clearFlags & (kGfxClearDepth | kGfxClearStencil))
            MarkLoadState(m_ActiveDepth, kSurfaceContentsCleared, false);
    }
    Send<kGfxCmd_Clear>(clearFlags, color, depth, stencil);
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool invert)
{
    if (invert == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    Send<kGfxCmd_SetInvertProjectionMatrix>(invert);
}

// Returns one record per distinct description, so equal states share a handle and the real object
// is requested once. The map must keep element addresses fixed when it grows, because the record's
// address is both the handle and what the queued command carries. A repeated request may return a
// record whose real object is still pending; commands queued later are read after its creation.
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
            // No wait is needed. This thread reads record.real only when calls go direct, and
            // AcquireThreadOwnership waits for the queue before allowing that.
            stream.WriteSubmitData();
        }
        else
            record.real = create(*m_Real);
    }
    return &record;
}

// The returned handle is really a ClientBlendState, cast to the type the interface names. It must
// not reach the real device as it is: the setter passes its real member or queues the record's
// address. Depth, stencil and raster states work the same way.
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

// Writes the same layout as SetBlendState: command, record pointer, then a 4-byte alpha reference.
// The slot is reserved first so that the value can be resolved straight into the stream.
void GfxDeviceClient::RecordSetBlendState(const DeviceBlendState* state, const GfxRecordedValue& alphaRef,
                                          const Prismol::PropertySheet* props)
{
    CommandStreamBuffer& stream = *m_CurrentStream;
    WriteGfxCommand(stream, kGfxCmd_SetBlendState);
    WriteGfxPointer(stream, state);
    auto* slot = static_cast<float*>(stream.GetWriteDataPointer(4, kGfxStreamAlignment));
    ResolveFloatValue(&m_CurrentContext->patches, alphaRef, slot, stream.GetBuffer(), props);
}

// A null state reaches the device as null. When queued, the record's address is written instead of
// its real object, which may not exist yet.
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

// When queued, the reference follows the record pointer as a 32-bit integer, and the reader must
// take them in that order.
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
    Send<kGfxCmd_SetSRGBWrite>(enable);
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    m_UserBackface = enable;
    Send<kGfxCmd_SetUserBackfaceMode>(enable);
}

void GfxDeviceClient::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    Send<kGfxCmd_SetWireframe>(wire);
}

// --- Transforms and fixed-function state ---

void GfxDeviceClient::SetWorldMatrix(const float matrix[16])
{
    std::memcpy(m_World, matrix, sizeof(m_World));
    // Only marks the cached product as stale; GetMatrix rebuilds it when asked, so setting many
    // world matrices costs no multiplications here.
    m_TransformDirty |= 1;
    Send<kGfxCmd_SetWorldMatrix>(matrix);
}

// Also resets the world matrix to identity, so a world matrix must be set after the view, not
// before. Both dirty marks are raised, 1 + 2 = 3.
void GfxDeviceClient::SetViewMatrix(const float matrix[16])
{
    std::memcpy(m_View, matrix, sizeof(m_View));
    std::memcpy(m_World, kIdentity, sizeof(m_World));
    m_TransformDirty |= 3;
    // The built-in values programs read on this thread follow what the device keeps.
    m_BuiltinParamValues.SetMatrix(kShaderMatView, matrix);
    float viewProjection[16];
    // Uses the device projection as it stands now. SetProjectionMatrix does not recompute this
    // product, so the projection has to be set before the view for the value to include it.
    Multiply(m_DeviceProjection, m_View, viewProjection);
    m_BuiltinParamValues.SetMatrix(kShaderMatViewProj, viewProjection);
    Send<kGfxCmd_SetViewMatrix>(matrix);
}

// Keeps two copies: m_Projection as given, and m_DeviceProjection, which is adjusted for devices
// without OpenGL texture coordinates. The built-in parameter receives the unadjusted matrix.
void GfxDeviceClient::SetProjectionMatrix(const float matrix[16])
{
    m_TransformDirty |= 4;
    std::memcpy(m_Projection, matrix, sizeof(m_Projection));
    std::memcpy(m_DeviceProjection, matrix, sizeof(m_DeviceProjection));
    if (!m_UsesOpenGLTextureCoords)
        CalculateDeviceProjectionMatrix(m_DeviceProjection, false, m_InvertProjectionMatrix);
    m_BuiltinParamValues.SetMatrix(kShaderMatProj, matrix);
    Send<kGfxCmd_SetProjectionMatrix>(matrix);
}

// Returns view times world, multiplied only if one of them was set since the last call. The
// projection's mark survives the clearing: a dirty value of 7 becomes 4.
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
    Send<kGfxCmd_SetInverseScale>(invScale);
}



// Reserves the whole block once and resolves each value straight into its field. Nothing else may
// be written to the stream between the reservation and the last value, as block points into its
// buffer.
void GfxDeviceClient::RecordSetMaterial(const GfxRecordedValue* ambient, const GfxRecordedValue* diffuse,
                                        const GfxRecordedValue* specular, const GfxRecordedValue* emissive,
                                        const GfxRecordedValue& shininess, const Prismol::PropertySheet* props)
{
    CommandStreamBuffer& stream = *m_CurrentStream;
    WriteGfxCommand(stream, kGfxCmd_SetMaterial);
    auto* block = static_cast<GfxCmdSetMaterial*>(stream.GetWriteDataPointer(sizeof(GfxCmdSetMaterial), 4));
    GfxPatchInfo* patches = &m_CurrentContext->patches;
    ResolveVectorValue(patches, ambient, -1, block->ambient.v, stream.GetBuffer(), props);
    ResolveVectorValue(patches, diffuse, -1, block->diffuse.v, stream.GetBuffer(), props);
    ResolveVectorValue(patches, specular, -1, block->specular.v, stream.GetBuffer(), props);
    ResolveVectorValue(patches, emissive, -1, block->emissive.v, stream.GetBuffer(), props);
    ResolveFloatValue(patches, shininess, &block->shininess, stream.GetBuffer(), props);
}


void GfxDeviceClient::RecordSetColor(const GfxRecordedValue* color, const Prismol::PropertySheet* props)
{
    CommandStreamBuffer& stream = *m_CurrentStream;
    WriteGfxCommand(stream, kGfxCmd_SetColor);
    auto* slot = static_cast<float*>(stream.GetWriteDataPointer(16, kGfxStreamAlignment));
    ResolveVectorValue(&m_CurrentContext->patches, color, -1, slot, stream.GetBuffer(), props);
}


// The copy is taken before sending, so GetViewport answers at once even if the command is still
// queued.
void GfxDeviceClient::SetViewport(int x, int y, int width, int height)
{
    m_Viewport[0] = x, m_Viewport[1] = y, m_Viewport[2] = width, m_Viewport[3] = height;
    Send<kGfxCmd_SetViewport>(x, y, width, height);
}

void GfxDeviceClient::GetViewport(int outValues[4]) const
{
    std::memcpy(outValues, m_Viewport, sizeof(m_Viewport));
}

void GfxDeviceClient::SetScissorRect(int x, int y, int width, int height)
{
    m_Scissor[0] = x, m_Scissor[1] = y, m_Scissor[2] = width, m_Scissor[3] = height;
    m_ScissorState = 1;
    Send<kGfxCmd_SetScissorRect>(x, y, width, height);
}

// Leaves the rectangle alone, so GetScissorRect still returns the last one set after scissoring is
// off.
void GfxDeviceClient::DisableScissor()
{
    m_ScissorState = 0;
    Send<kGfxCmd_DisableScissor>();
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
    // Both checks come before any allocation, so a null result leaves nothing to free. A property
    // of -1 means the stage has no texture to look up; any other must be found in props, or the
    // whole set is refused.
    if (count < 0 || count > gGraphicsCaps.maxTexUnits)
        return nullptr;
    for (int i = 0; i < count; ++i)
        if (texEnvs[i].textureProperty != -1 &&
            Prismol::PropertySheet::FindTexEnv(props, texEnvs[i].textureProperty, kTexDimAny, nullptr) == nullptr)
            return nullptr;
    auto* record = new GfxClientCombiners();
    // The stages are copied because SetTextureCombiners reads them later, when the caller's array
    // may be gone. A count of 0 still allocates one element.
    record->stages = new TextureStageBinding[size_t(count > 0 ? count : 1)];
    std::copy(texEnvs, texEnvs + count, record->stages);
    record->count = count;
    record->hasVertexColorOrLighting = hasVertexColorOrLighting;
    record->usesAddSpecular = usesAddSpecular;
    // A client that records without being threaded also creates directly, as it has no render
    // thread to fill in the record.
    if (!m_Serialize || !m_Threaded)
        record->real = m_Real->CreateTextureCombiners(count, texEnvs, props, hasVertexColorOrLighting, usesAddSpecular);
    else
    {
        // The creation goes through the main queue and not into the list, so the list cannot stand
        // on its own.
        if (m_RecordingDepth > 0)
            m_CurrentContext->notRecordable = true;
        CommandStreamBuffer& stream = m_Contexts[0].stream;
        WriteGfxCommand(stream, kGfxCmd_CreateTextureCombiners);
        WriteGfxPointer(stream, record);
        stream.WriteSubmitData();
    }
    return reinterpret_cast<TextureCombinersHandle>(record);
}

// The caller's handle is cleared in every case. If this thread does not hold the device, the
// record is queued instead of freed, because earlier commands may still name it.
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
    // Clears the units from count upwards: 3 stages keep binary 111, and 0 stages keep nothing.
    // Shifting a 32-bit value by 32 is undefined, hence the separate case.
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
    // The limited count is also the one sent, so the reader expects exactly as many stages as the
    // loops below write.
    const int count = std::min(record->count, 8);
    WriteGfxValue<int32_t>(stream, count);
    for (int i = 0; i < count; ++i)
    {
        const TextureStageBinding& stage = record->stages[i];
        auto* data = static_cast<TexEnvData*>(stream.GetWriteDataPointer(sizeof(TexEnvData), 4));
        // A stage without a texture is thus sent as zeros and not as leftover stream bytes.
        std::memset(data, 0, sizeof(TexEnvData));
        if (stage.textureProperty != -1)
        {
            PropertySource source = kPropertySourceDefault;
            TexEnv* env = Prismol::PropertySheet::FindTexEnv(props, stage.textureProperty, kTexDimAny, &source);
            env->PrepareData(stage.textureProperty, stage.matrixProperty, props, *data);
            // The stage data goes in as plain bytes with no patch list, so while recording, a
            // texture found anywhere but in the sheet makes the list unrecordable.
            if (m_RecordingDepth > 0 && source != kPropertySourceSheet)
                m_CurrentContext->notRecordable = true;
        }
    }
    // A separate loop, because the layout is all the stage data first and then all the colours.
    // Patches are passed on only while recording.
    for (int i = 0; i < count; ++i)
    {
        const TextureStageBinding& stage = record->stages[i];
        auto* color = static_cast<float*>(stream.GetWriteDataPointer(16, 4));
        ResolveVectorValue(m_RecordingDepth > 0 ? &m_CurrentContext->patches : nullptr, stage.constantColor,
                           stage.constantColorID, color, stream.GetBuffer(), props);
    }
    stream.WriteSubmitData();
}



// Keeps the unit's bit in at most one mask: modes 2 and 3 in A, modes 1, 4 and 5 in B, others in
// neither. Moving unit 3 from mode 2 to mode 5 clears the value 8 in A and sets it in B. Units
// outside 0 to 31 have no bit and are ignored.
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
    Send<kGfxCmd_SetTextureTransform>(unit, dim, texGen, identity, matrix);
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    if (!m_Serialize)
        return m_Real->SetTextureName(texture, name);
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_SetTextureName);
    WriteGfxTextureName(*m_CurrentStream, texture, name);
}

// When queued, the block is flattened: the two counts first, so that a reader knows how much
// follows, then both arrays as raw bytes. Their element types must therefore be trivially
// copyable. An empty block sends two zero counts.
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
