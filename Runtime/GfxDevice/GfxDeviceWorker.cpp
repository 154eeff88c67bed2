/*
 * Replays on the real device the commands that arrive through a ring buffer. Startup creates the
 * device and, if threaded, a render thread that loops over ExecuteCommand; each command is an id
 * followed by its payload, and Execute passes it to a case made from a table or to a handwritten
 * group. Display lists are streams of the same kind, stacked above the queue, with m_CurrentStream
 * pointing at the one being read. Results travel back through two semaphores, a fence counter and
 * a statistics copy under a mutex. A command that cannot be handled stops the worker for good, and
 * its waits then no longer block.
 */
#include "Runtime/GfxDevice/GfxDeviceWorker.h"

#include <cstring>

#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/GfxCommandStream.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"

namespace
{
// Shared by all workers in the process. No other data is published through it, so relaxed order is
// enough.
std::atomic<int> gLastCommandId{0};
} // namespace

GfxDeviceWorker::GfxDeviceWorker(int maxCallDepth, CommandStreamBuffer* queue)
    : m_MaxCallDepth(maxCallDepth), m_CurrentStream(queue), m_Queue(queue)
{
    m_FrameStats.ResetFrameStats();
    m_CallStreams = new CommandStreamBuffer[size_t(maxCallDepth)];
    // The trailing parentheses set every slot to null, which is how the destructor tells levels
    // that still hold a list from free ones.
    m_CallLists = new ThreadedDisplayList*[size_t(maxCallDepth)]();
}

// A running render thread leaves its loop only through a Quit command or a stop, so Quit must have
// been queued before a worker that has not stopped is destroyed; otherwise the wait for the thread
// would not end.
GfxDeviceWorker::~GfxDeviceWorker()
{
    if (m_Thread)
    {
        m_Thread->SignalQuit();
        // A stopped worker only discards words: one more wakes it to see the quit request.
        if (IsStopped())
        {
            WriteGfxCommand(*m_Queue, kGfxCmd_Quit);
            m_Queue->WriteSubmitData();
        }
        m_Thread->WaitForExit(true);
        delete m_Thread;
        m_Thread = nullptr;
        // The render thread let the device go when it left; this thread takes it to destroy it.
        if (m_Device)
            m_Device->AcquireThreadOwnership();
    }
    SetRealGfxDeviceThreadOwnership();
    if (m_Device)
        DestroyRealGfxDevice();
    // Lists left open by a stop are released here, since no DisplayListEnd will pop them any more.
    for (int level = 0; level < m_MaxCallDepth; ++level)
        if (m_CallLists[level])
            m_CallLists[level]->Release();
    delete[] m_CallStreams;
    delete[] m_CallLists;
}

// Returns null, with no thread started, when the device cannot be created. Without a thread,
// commands run on whichever thread calls into the worker.
GfxDevice* GfxDeviceWorker::Startup(GfxDeviceRenderer kind, bool threaded)
{
    GfxDevice* device = CreateRealGfxDevice(kind, threaded);
    if (device == nullptr)
        return nullptr;
    m_Device = device;
    SetRealGfxDevice(device);
    if (threaded)
    {
        m_Thread = new Thread();
        m_Thread->SetName("ZanthGfxDeviceWorker");
        // The context is current on one thread at a time: this one lets it go for the render thread.
        device->ReleaseThreadOwnership();
        // m_Device and m_Thread have to be set before this, because ThreadMain reads both without
        // a lock.
        m_Thread->Run(&GfxDeviceWorker::ThreadMain, this);
        m_Thread->SetPriority(Thread::kNormalPriority);
    }
    return device;
}

int GfxDeviceWorker::ThreadMain(void* data)
{
    auto* worker = static_cast<GfxDeviceWorker*>(data);
    worker->m_Device->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    // The stream is looked up again on each turn: a display list call switches m_CurrentStream to
    // the list and the list's end switches it back.
    while (!worker->m_Quit && !worker->IsStopped())
        worker->ExecuteCommand(*worker->m_CurrentStream);
    if (worker->IsStopped())
    {
        // Keep the writer from waiting on a full ring for a reader that no longer reads.
        CommandStreamBuffer& queue = *worker->m_Queue;
        // Reading waits for a word to arrive, so the quit signal is noticed only after the next
        // one. Space goes back after every 64 reads, and the release after the loop covers the
        // remainder.
        for (uint32_t words = 1; !worker->m_Thread->IsQuitSignaled(); ++words)
        {
            queue.GetReadDataPointer(4, kGfxStreamAlignment);
            if (words % 64 == 0)
                queue.ReadReleaseData();
        }
        queue.ReadReleaseData();
    }
    worker->m_Device->ReleaseThreadOwnership();
    return 0;
}

int GfxDeviceWorker::GetLastCommandId()
{
    return gLastCommandId.load(std::memory_order_relaxed);
}

void GfxDeviceWorker::Stop()
{
    // The flag is set before the signals, so a woken thread already finds the worker stopped. A
    // thread that tested the flag just before this line is let through by the signal, and later
    // ones do not wait at all.
    m_Stopped.store(true, std::memory_order_release);
    // Whoever waits now, or later, must not wait for a reader that has stopped.
    m_ReplySemaphore.Signal();
    m_PresentSemaphore.Signal();
}

void GfxDeviceWorker::ExecuteCommand(CommandStreamBuffer& stream)
{
    // Every earlier command is done with its bytes: they go back when a sixteenth of the ring has been read
    // since the last release, or before waiting for the next id. Many commands give nothing back themselves;
    // held any longer, a writer waiting for room and this thread waiting for words could wait for each other.
    if (&stream == m_Queue)
    {
        const CommandStreamPosition& reader = stream.GetReaderPosition();
        // Positions from different laps cannot be subtracted, so a reader that has wrapped since
        // its last release counts as holding the maximum and releases at once.
        const uint32_t held = reader.lap != reader.publishedLap ? UINT32_MAX : reader.position - reader.publishedPosition;
        // The second test asks whether the next id has been written yet. Ids are four bytes on a
        // four-byte boundary: from position 13 the id lies at 16 to 19, so a limit below 20 means
        // the read would wait, and the held bytes are released first.
        if (held > 0 && (held > stream.GetBufferSize() / 16 || ((reader.position + 3u) & ~3u) + 4u > reader.limit))
            stream.ReadReleaseData();
    }
    const int id = ReadGfxValue<int32_t>(stream);
    // The exchange also yields the previous id for the error message: had that command read the
    // wrong number of bytes, the id read now would be meaningless.
    const int last = gLastCommandId.exchange(id, std::memory_order_relaxed);
    // Without its payload's length the stream cannot be read past an unknown command: stop there.
    if (!IsGfxCommandId(id) || !Execute(id, stream))
    {
        LogErrorFormatAt(0, "Gfx command not handled: %d (Last command: %d)", id, last);
        Stop();
    }
}

// The returned bytes lie either in the stream or in m_ScratchData, so they hold only until the
// next bulk read or release. Callers that need two blocks must copy the first before reading the
// second.
const uint8_t* GfxDeviceWorker::ReadBulkData(CommandStreamBuffer& stream, uint32_t size)
{
    // A block larger than half the ring is collected in chunks rather than waited for in one
    // piece: with a ring of 1024 bytes, 600 are streamed while 512 are read in place. A display
    // list is already whole in memory, so its blocks are read in place whatever their size.
    if (m_CallDepth == 0 && size > stream.GetBufferSize() / 2)
    {
        m_ScratchData.resize(size);
        stream.ReadStreamingData(m_ScratchData.data(), size, kGfxStreamAlignment, kGfxStreamChunkSize);
        return m_ScratchData.data();
    }
    // Everything read earlier goes back first, to give the writer room for this block.
    stream.ReadReleaseData();
    // Sizes are rounded up to whole words, so a block of 5 bytes takes up 8 in the stream.
    return static_cast<const uint8_t*>(stream.GetReadDataPointer((size + 3) & ~3u, kGfxStreamAlignment));
}

void GfxDeviceWorker::WaitForReply()
{
    if (!IsStopped())
        m_ReplySemaphore.WaitForSignal();
}

void GfxDeviceWorker::WaitForPresentDone()
{
    if (!IsStopped())
        m_PresentSemaphore.WaitForSignal();
}

void GfxDeviceWorker::WaitOnCPUFence(uint32_t fence)
{
    // The signed difference keeps the order right when the counter wraps: fence 2 with a passed
    // count of 0xFFFFFFFF gives 3 and waits, fence 5 with a count of 7 gives -2 and returns. This
    // holds while the two are less than 2^31 apart.
    while (int32_t(fence - uint32_t(GetPassedFenceCount())) > 0 && !IsStopped())
        Thread::Sleep(0.001);
}

void GfxDeviceWorker::GetLastFrameStats(GfxDeviceStats& stats)
{
    // SynchronizeStats fills m_FrameStats under the same mutex, so a caller gets one complete set:
    // the figures as of the last such command, not those of the device right now.
    MutexLock lock(m_StatsMutex);
    stats.CopyAllStats(m_FrameStats);
}

// Plays the list to its end on the calling thread. The added reference is the one PopDisplayList
// releases, so the caller keeps its own. Call it with no list open: the loop runs until the whole
// stack is empty, which also finishes any lists called from this one.
void GfxDeviceWorker::PlayDisplayList(ThreadedDisplayList& list)
{
    list.AddRef();
    PushDisplayList(&list);
    while (m_CallDepth > 0 && !IsStopped())
        ExecuteCommand(*m_CurrentStream);
}

// Takes over one reference to the list, released by PopDisplayList or right here when the list is
// refused. Nothing is played yet: the switch of m_CurrentStream makes the next ExecuteCommand read
// from the list.
void GfxDeviceWorker::PushDisplayList(ThreadedDisplayList* list)
{
    // The stack has a fixed depth: deeper nesting is refused rather than written past it.
    if (m_CallDepth >= m_MaxCallDepth)
    {
        LogErrorFormatAt(0, "Display list not played: lists nest at most %d levels deep", m_MaxCallDepth);
        list->Release();
        return;
    }
    const int level = m_CallDepth;
    m_CallLists[level] = list;
    // The stream reads the list's own memory, so the reference must last until the list is popped.
    m_CallStreams[level].CreateReadOnly(list->GetData(), list->GetSize());
    m_CurrentStream = &m_CallStreams[level];
    m_CallDepth = level + 1;
}

void GfxDeviceWorker::PopDisplayList()
{
    if (m_CallDepth == 0)
    {
        LogErrorAt(0, "DisplayListEnd outside a display list");
        Stop();
        return;
    }
    // Going from depth 2 to 1 releases level 1 and resumes m_CallStreams[0] where the outer list
    // left off; going from 1 to 0 returns to the queue.
    const int level = --m_CallDepth;
    m_CallLists[level]->Release();
    m_CallLists[level] = nullptr;
    m_CurrentStream = m_CallDepth > 0 ? &m_CallStreams[m_CallDepth - 1] : m_Queue;
}

namespace
{
// One Value row's command: its payload read and handed to the device's operation. True when the writer waits
// for the answer.
template<GfxCommand command>
bool PlayValueCommand(GfxDevice& device, CommandStreamBuffer& stream)
{
    using Traits = GfxCommandTraits<command>;
    const auto payload = ReadGfxValue<typename Traits::Payload>(stream);
    // Unpack spreads the payload's fields into arguments for the member function that the traits
    // name, so one template serves every table row.
    Traits::Unpack(payload, [&](const auto&... args) { (device.*Traits::kOperation)(args...); });
    return Traits::kFlow == kGfxFlowWait;
}
} // namespace

// False means that no group knows the id. The groups are tried in turn until one accepts, so a
// group must leave the stream untouched when it declines an id; otherwise the next one would start
// in the wrong place.
bool GfxDeviceWorker::Execute(int id, CommandStreamBuffer& stream)
{
    switch (id)
    {
#define GFX_VALUE_ROW(name, ...) \
    case kGfxCmd_##name: \
        if (PlayValueCommand<kGfxCmd_##name>(*m_Device, stream)) \
            SignalReply(); \
        return true;
        GFX_DEVICE_VALUE_COMMANDS
#undef GFX_VALUE_ROW
    default:
        // The commands written by hand, the draws and their state first.
        return ExecuteDrawCommand(id, stream) || ExecuteStateCommand(id, stream) ||
               ExecuteBufferCommand(id, stream) || ExecuteBatchCommand(id, stream) ||
               ExecuteFrameCommand(id, stream) || ExecuteSurfaceCommand(id, stream) ||
               ExecuteProgramCommand(id, stream) || ExecuteTextureCommand(id, stream) ||
               ExecuteSkinningCommand(id, stream) || ExecuteComputeCommand(id, stream);
    }
}

// State records belong to the client and travel as pointers. A create command reads the
// description and fills in the real state on this thread, without a reply; a later set command
// finds it there because commands run in stream order. The record must therefore stay alive until
// the commands that name it have run.
bool GfxDeviceWorker::ExecuteStateCommand(int id, CommandStreamBuffer& stream)
{
    GfxDevice& device = *m_Device;
    switch (id)
    {
    case kGfxCmd_CreateBlendState:
    {
        auto* record = ReadGfxMutablePointer<ClientBlendState>(stream);
        record->real = device.CreateBlendState(record->description);
        break;
    }
    case kGfxCmd_CreateDepthState:
    {
        auto* record = ReadGfxMutablePointer<ClientDepthState>(stream);
        record->real = device.CreateDepthState(record->description);
        break;
    }
    case kGfxCmd_CreateStencilState:
    {
        auto* record = ReadGfxMutablePointer<ClientStencilState>(stream);
        record->real = device.CreateStencilState(record->description);
        break;
    }
    case kGfxCmd_CreateRasterState:
    {
        auto* record = ReadGfxMutablePointer<ClientRasterState>(stream);
        record->real = device.CreateRasterState(record->description);
        break;
    }
    case kGfxCmd_SetBlendState:
    {
        const ClientBlendState* record = ReadGfxPointer<ClientBlendState>(stream);
        const float alphaRef = ReadGfxValue<float>(stream);
        // A null record is passed on as a null state.
        device.SetBlendState(record ? record->real : nullptr, alphaRef);
        break;
    }
    case kGfxCmd_SetDepthState:
    {
        const ClientDepthState* record = ReadGfxPointer<ClientDepthState>(stream);
        device.SetDepthState(record ? record->real : nullptr);
        break;
    }
    case kGfxCmd_SetStencilState:
    {
        const ClientStencilState* record = ReadGfxPointer<ClientStencilState>(stream);
        const int stencilRef = ReadGfxValue<int32_t>(stream);
        device.SetStencilState(record ? record->real : nullptr, stencilRef);
        break;
    }
    case kGfxCmd_SetRasterState:
    {
        const ClientRasterState* record = ReadGfxPointer<ClientRasterState>(stream);
        device.SetRasterState(record ? record->real : nullptr);
        break;
    }
    case kGfxCmd_SetTextureName:
    {
        const auto nameBlock = ReadGfxValue<GfxWords<2>>(stream);
        const int32_t* block = nameBlock.v;
        const TextureID texture{uint32_t(block[0])};
        const uint32_t length = uint32_t(block[1]);
        const uint8_t* name = ReadGfxBytes(stream, length);
        // The length includes the terminator, so a name of three letters arrives as 4 bytes. A
        // name without one is skipped, but its bytes have been read by then and the stream stays
        // in step.
        if (name && length > 0 && name[length - 1] == 0)
            device.SetTextureName(texture, reinterpret_cast<const char*>(name));
        break;
    }
    case kGfxCmd_SetMaterialProperties:
    {
        const auto counts = ReadGfxValue<GfxWords<2>>(stream);
        const uint32_t propertyCount = uint32_t(counts.v[0]);
        const uint32_t valueCount = uint32_t(counts.v[1]);
        const uint32_t propertyBytes = propertyCount * uint32_t(sizeof(MaterialPropertyBlock::Property));
        std::vector<uint8_t> properties;
        // Copied at once, because the next ReadBulkData may release or overwrite these bytes.
        if (const uint8_t* bytes = ReadBulkData(stream, propertyBytes))
            properties.assign(bytes, bytes + propertyBytes);
        std::vector<uint8_t> values;
        if (const uint8_t* bytes = ReadBulkData(stream, valueCount * 4))
            values.assign(bytes, bytes + valueCount * 4);
        // If a read gave null, its vector is still empty; resizing fills it with zeros so that the
        // counts passed on match the memory behind them.
        properties.resize(propertyBytes);
        values.resize(size_t(valueCount) * 4);
        MaterialPropertyBlock block(reinterpret_cast<MaterialPropertyBlock::Property*>(properties.data()),
                                    propertyCount, reinterpret_cast<uint32_t*>(values.data()), valueCount);
        device.SetMaterialProperties(block);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_SetLight:
    {
        const int light = ReadGfxValue<int32_t>(stream);
        const GfxVertexLight& data = ReadGfxValue<GfxVertexLight>(stream);
        device.SetLight(light, data);
        break;
    }
    default: return false;
    }
    return true;
}

bool GfxDeviceWorker::ExecuteFrameCommand(int id, CommandStreamBuffer& stream)
{
    GfxDevice& device = *m_Device;
    switch (id)
    {
    case kGfxCmd_PresentFrame:
    {
        const GfxCmdPresentFrame present = ReadGfxValue<GfxCmdPresentFrame>(stream);
        // The extra 40 bytes are in the stream only when the flag is set, so writer and reader
        // must agree on it or every later command is misread.
        if (present.flags & kGfxPresentWithData)
            device.PresentFrameWithData(stream.GetReadDataPointer(40, kGfxStreamAlignment));
        else
            device.PresentFrame();
        // The device may have been reading straight from the stream, so the bytes go back only
        // after it returns, and before the signal, so that a woken writer finds the room free.
        stream.ReadReleaseData();
        if (present.flags & kGfxPresentSignal)
            SignalPresentDone();
        break;
    }
    // Commands run in order, so the count rises only once everything written before the fence has
    // been executed.
    case kGfxCmd_InsertCPUFence: m_PassedFenceCount.fetch_add(1, std::memory_order_release); break;
    case kGfxCmd_CaptureScreenshot:
    {
        const GfxCmdCaptureScreenshot c = ReadGfxValue<GfxCmdCaptureScreenshot>(stream);
        // The pixels and the result go directly into the caller's memory, which must stay valid
        // until the reply; a null result pointer is allowed.
        const bool done = device.CaptureScreenshot(c.left, c.bottom, c.width, c.height, c.rgba32);
        if (c.result)
            *c.result = done;
        SignalReply();
        break;
    }
    case kGfxCmd_SynchronizeStats:
    {
        MutexLock lock(m_StatsMutex);
        m_FrameStats.CopyAllStats(device.GetFrameStats());
        break;
    }
    case kGfxCmd_Quit:
        // The reply is sent before ThreadMain has let the device go, so it does not mean that the
        // device is free; the destructor waits for the thread to exit before taking it.
        m_Quit = true;
        stream.ReadReleaseData();
        SignalReply();
        break;
    case kGfxCmd_CallDisplayList:
    {
        auto* list = ReadGfxMutablePointer<ThreadedDisplayList>(stream);
        if (list == nullptr)
            break;
        // The patch values follow the call in the calling stream, so they are read before
        // PushDisplayList switches to the list. A null list returns above without reading any.
        list->ReadPatchValues(stream);
        // From the queue the writer's reference comes along; a call recorded inside a list is played as
        // often as that list, so each play takes a reference of its own.
        if (m_CallDepth > 0)
            list->AddRef();
        PushDisplayList(list);
        break;
    }
    case kGfxCmd_DisplayListEnd: PopDisplayList(); break;
    case kGfxCmd_AcquireThreadOwnership:
        device.AcquireThreadOwnership();
        SetRealGfxDeviceThreadOwnership();
        SignalReply();
        break;
    case kGfxCmd_ReleaseThreadOwnership:
        // The reply comes after the release, so the waiting thread can take the device as soon as
        // it wakes.
        device.ReleaseThreadOwnership();
        SignalReply();
        break;
    default: return false;
    }
    return true;
}
