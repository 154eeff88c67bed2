/*
 * Frame, present, read-back, statistics, compute and display-list calls end up in one of three
 * ways: a direct call on m_Real, a command in the current stream, or a call made while this thread
 * holds the device through OnRealDevice. Read-backs that must return data use the main stream in
 * m_Contexts[0] and block in SubmitAndWait. BeginRecording points m_CurrentStream and
 * m_CurrentContext at the second context, so the same calls fill a display list until EndRecording
 * points them back. The client also keeps its own surface records, target size and statistics,
 * which have to change in step with the device's.
 */
#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include <cstring>

#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/GfxCommandStream.h"
#include "Runtime/GfxDevice/GfxDeviceClientCalls.h"

// The client's frames, immediate mode and read-back, statistics, compute and display lists.

// --- Frames ---

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    // A present that asked for a signal is waited for here, at the start of the next frame, which
    // keeps the main thread from running ever further ahead of the render thread. Clearing the
    // flag lets the next present ask for a signal again.
    if (m_Serialize && m_Threaded && m_PresentOutstanding)
    {
        m_Worker->WaitForPresentDone();
        m_PresentOutstanding = false;
    }
    Send<kGfxCmd_BeginFrame>();
}

void GfxDeviceClient::EndFrame()
{
    // No end command goes out unless a BeginFrame came first, so a repeated EndFrame does nothing.
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    Send<kGfxCmd_EndFrame>();
}

void GfxDeviceClient::PresentFrame()
{
    PresentFrameWithData(nullptr);
}

void GfxDeviceClient::PresentFrameWithData(const void* data)
{
    // Once presented, the back buffer's contents count as undefined. The last argument makes the
    // mark apply even outside a statistics frame.
    MarkLoadState(m_BackBufferColor, kSurfaceContentsUndefined, true);
    MarkLoadState(m_BackBufferDepth, kSurfaceContentsUndefined, true);
    if (m_Serialize && m_PresentOnMainThread && m_RecordingDepth == 0)
    {
        // The shell's present draws through this device: it runs here, with the device taken over.
        OnRealDevice([&](GfxDevice& real) {
            data ? real.PresentFrameWithData(data) : real.PresentFrame();
            return 0;
        });
        // m_PresentOutstanding stays untouched on this path: no present command was queued, so no
        // signal would arrive for BeginFrame to wait on.
        ++m_PresentCount;
        return;
    }
    if (!m_Serialize)
        return data ? m_Real->PresentFrameWithData(data) : m_Real->PresentFrame();
    // One signal is asked for per wait. With two presents and no BeginFrame between them, the
    // first carries kGfxPresentSignal and the second does not, so the single wait in BeginFrame
    // meets a single signal.
    const bool outstanding = m_PresentOutstanding;
    m_PresentOutstanding = true;
    ++m_PresentCount;
    const GfxCmdPresentFrame present{(outstanding ? 0 : int32_t(kGfxPresentSignal)) |
                                         (data ? int32_t(kGfxPresentWithData) : 0),
                                     m_PresentCount};
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_PresentFrame, present);
    // The 40 bytes are copied into the stream, so the caller's block need not outlive this call.
    // The reader finds them after the payload only when kGfxPresentWithData is set.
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
        // Callers hold the record's address as their handle, so the record is pointed at the new
        // real surface instead of being replaced. If the device reports no surface, the last known
        // size stays.
        auto* record = static_cast<ClientRenderSurface*>(*side);
        RenderSurfaceHandle real = side == &m_BackBufferColor ? m_Real->GetBackBufferColorSurface()
                                                             : m_Real->GetBackBufferDepthSurface();
        record->real = real;
        if (real)
            record->width = real->width, record->height = real->height;
    }
    // The target size follows the back buffer only while it is being drawn to, that is, with no
    // first color target or one flagged backBuffer. A bound render texture keeps its own size.
    if (m_ActiveColor[0] == nullptr || m_ActiveColor[0]->backBuffer)
        m_TargetWidth = m_BackBufferColor->width, m_TargetHeight = m_BackBufferColor->height;
}

RenderSurfaceHandle GfxDeviceClient::CreateDisplaySurface(RenderSurfaceHandle previous, bool color, int width,
                                                          int height, int samples)
{
    // The handle passed in is a client record, and Real() turns it into the device's surface. A
    // record that exists is filled again, so the caller's handle stays the same when a surface is
    // remade.
    auto* record = static_cast<ClientRenderSurface*>(previous);
    RenderSurfaceHandle real = OnRealDevice([&](GfxDevice& device) {
        return device.CreateDisplaySurface(Real(previous), color, width, height, samples);
    });
    if (real == nullptr)
    {
        // On failure the old record is freed too, so the caller must drop `previous` as well as
        // the null result.
        delete record;
        return nullptr;
    }
    if (record == nullptr)
        record = NewSurfaceRecord(width, height, real, color);
    record->real = real;
    // Size and samples come from the surface that was made, not from the arguments, so the record
    // tells what the device really gave.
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
    // The active slots are cleared before the record is freed. Otherwise the next draw would write
    // a load state through a dangling handle in BeforeDrawCall.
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
    // The device is asked after the switch, so the records point at its own surfaces and not at
    // the client handles passed in.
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
    // Having no real device counts as valid, which also makes HandleInvalidState return before it
    // would use a null m_Real.
    return m_Real == nullptr || m_Real->IsValidState();
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    MarkAllVBOsLost();
    ReloadGraphicsResources(kReloadRenderTextures);
    // An open frame is closed before the device deals with its invalid state and reopened only if
    // that worked. After a failure the client is left outside a frame.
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


uint32_t GfxDeviceClient::InsertCPUFence()
{
    // Without a render thread there is nothing to wait for: the fence is 0 and WaitOnCPUFence
    // returns at once.
    if (!m_Threaded)
        return 0;
    // The command carries no number; a fence is known only by its place in the count. It therefore
    // goes to the main stream even during a recording, since in a display list it could run late
    // or more than once and upset that count.
    WriteGfxCommand(m_Contexts[0].stream, kGfxCmd_InsertCPUFence);
    m_Contexts[0].stream.WriteSubmitData();
    return ++m_FenceCounter;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded)
        return;
    // The signed difference keeps the order right when the counter wraps. With the counter at 2,
    // fence 0xFFFFFFFF gives -3 and is accepted as an older one; with the counter at 3, fence 5
    // gives 2 and is refused, as it was never handed out.
    if (int32_t(fence - m_FenceCounter) > 0)
    {
        LogErrorAt(0, "CPU fence is invalid or very old!");
        return;
    }
    m_Worker->WaitOnCPUFence(fence);
}

// --- Immediate mode and read-back ---







void GfxDeviceClient::ImmediateEnd()
{
    BeforeDrawCall(true);
    Send<kGfxCmd_ImmediateEnd>();
}

bool GfxDeviceClient::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    // Pixels read back now cannot be produced again by playing a list, so the recording is marked
    // and EndRecording will return false for it. The read itself goes to the main stream, not into
    // the list.
    if (m_RecordingDepth > 0)
        m_CurrentContext->notRecordable = true;
    if (!m_Threaded || m_OwnershipCount > 0)
        return m_Real->CaptureScreenshot(left, bottom, width, height, rgba32);
    bool result = false;
    // The command carries the addresses of `result` and of the caller's buffer, so this function
    // must not return before SubmitAndWait does.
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

bool GfxDeviceClient::CopyColorSurfaceIntoTarget(RenderSurfaceHandle source, int dx, int dy)
{
    return OnRealDevice([&](GfxDevice& real) { return real.CopyColorSurfaceIntoTarget(Real(source), dx, dy); });
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                            int width, int height)
{
    if (!m_Serialize)
        return m_Real->GrabIntoRenderTexture(Real(color), Real(depth), x, y, width, height);
    // The client's handles are written, not the Real() ones: a surface whose creation is still
    // queued has no real surface yet.
    WriteGfxCommand(*m_CurrentStream, kGfxCmd_GrabIntoRenderTexture,
                 GfxCmdGrabIntoRenderTexture{color, depth, x, y, width, height});
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::BeforeDrawCall(bool)
{
    // This asks the statistics for their frame, which is tracked apart from m_InsideFrame. Draws
    // outside it leave the load states alone.
    if (!m_Stats.IsInsideFrame())
        return;
    for (RenderSurfaceHandle surface : m_ActiveColor)
        MarkLoadState(surface, kSurfaceContentsRendered, false);
    MarkLoadState(m_ActiveDepth, kSurfaceContentsRendered, false);
}

bool GfxDeviceClient::IsPositionRequiredForTexGen(int unit) const
{
    // An active vertex shader makes the fixed-function answer irrelevant. The range test has to
    // come before the shift, because shifting by a negative or too large count is undefined.
    if (IsShaderActive(kShaderVertex) || unit < 0 || unit >= 32)
        return false;
    // One bit per unit: with a mask of 0b0101, unit 2 gives 1 and unit 1 gives 0.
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


// --- Statistics and native access ---

void GfxDeviceClient::ResetFrameStats()
{
    // The client and the real device each keep statistics. Every change made here is also sent, so
    // both copies go through the same steps in the same order.
    m_Stats.ResetFrameStats();
    Send<kGfxCmd_ResetFrameStats>();
}

void GfxDeviceClient::BeginFrameStats()
{
    MarkLoadState(m_BackBufferColor, kSurfaceContentsUndefined, true);
    MarkLoadState(m_BackBufferDepth, kSurfaceContentsUndefined, true);
    m_Stats.BeginFrameStats();
    Send<kGfxCmd_BeginFrameStats>();
}

void GfxDeviceClient::EndFrameStats()
{
    m_Stats.EndFrameStats();
    Send<kGfxCmd_EndFrameStats>();
}

void GfxDeviceClient::SaveStats()
{
    m_SavedStats.CopyAllStats(m_Stats);
    Send<kGfxCmd_SaveStats>();
}

void GfxDeviceClient::RestoreStats()
{
    // SaveStats has to come first, as this overwrites the running numbers with whatever was saved
    // last.
    m_Stats.CopyAllStats(m_SavedStats);
    Send<kGfxCmd_RestoreStats>();
}

void GfxDeviceClient::SynchronizeStats()
{
    if (!m_Threaded)
        return m_Stats.CopyAllStats(m_Real->GetFrameStats());
    GfxDeviceStats last;
    // The worker's last finished numbers are taken without waiting for the queue to drain, so they
    // lag behind. The command is queued after the read and can therefore only affect a later call.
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


// --- Compute ---

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size)
{
    if (m_RecordingDepth > 0)
        m_CurrentContext->notRecordable = true;
    if (!m_Serialize)
        return m_Real->SetComputeBufferData(buffer, data, size);
    // ID, size and bytes have no framing of their own, so the reader must take them in exactly
    // this order.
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
    // The render thread writes straight into the caller's memory, and the wait below keeps that
    // memory valid until it is done.
    WriteGfxCommand<int32_t>(stream, kGfxCmd_GetComputeBufferData, int32_t(buffer.m_ID));
    WriteGfxValue<int32_t>(stream, int32_t(size));
    WriteGfxPointer(stream, destination);
    SubmitAndWait();
}






void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID buffer)
{
    // ID 0 stands for no buffer, so nothing is sent.
    if (buffer.m_ID == 0)
        return;
    Send<kGfxCmd_DestroyComputeBuffer>(buffer);
}





// --- Display lists ---

bool GfxDeviceClient::BeginRecording()
{
    // There is a single recording context, m_Contexts[1], so a nested recording would write into
    // the open one.
    if (m_RecordingDepth > 0)
    {
        LogErrorAt(0, "Display lists are recorded one at a time: end the open recording first");
        return false;
    }
    const GfxStreamContext& previous = *m_CurrentContext;
    ++m_RecordingDepth;
    m_IsRecording = true;
    GfxStreamContext& context = m_Contexts[1];
    // The shader stages active now are carried over, so IsShaderActive answers correctly until the
    // list sets shaders of its own. shadersSet starts false to tell whether it ever does.
    std::memcpy(context.activeTypes, previous.activeTypes, sizeof(context.activeTypes));
    context.shadersSet = false;
    m_CurrentContext = &context;
    m_CurrentStream = &context.stream;
    // Commands are written even without a render thread. With m_Threaded false, Send then fills
    // the list, while commands that wait for an answer still call the device directly.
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
    // The end marker has to be in the stream before its size is read for the list below.
    WriteGfxCommand(context.stream, kGfxCmd_DisplayListEnd);
    // The flag is read and the list built before Reset, which readies the context for the next
    // recording.
    const bool recordable = !context.notRecordable;
    auto* list = new ThreadedDisplayList(context.stream.GetBuffer(), context.stream.GetCurrentSize(), context);
    context.Reset();
    --m_RecordingDepth;
    m_IsRecording = m_RecordingDepth > 0;
    // Streaming goes back to what it was outside a recording: on with a render thread whose device
    // is not taken over, off otherwise. This and the two pointers must be restored before the play
    // below, or the list would be played into the recording context.
    m_Serialize = m_RecordingDepth > 0 || (m_Threaded && m_OwnershipCount == 0);
    m_CurrentContext = &m_Contexts[0];
    m_CurrentStream = &m_Contexts[0].stream;
    // What was recorded has not run yet: one play makes it take effect.
    list->Call();
    // A list that cannot be replayed has still been played once, so its commands took effect.
    // False tells the caller to issue them again next time instead of keeping a list.
    if (!recordable)
    {
        list->Release();
        return false;
    }
    // The caller takes over the reference and must release it; if no one asked for the list, it is
    // released here.
    if (outList)
        *outList = list;
    else
        list->Release();
    return true;
}
