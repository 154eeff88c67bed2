#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Foundation/Threads/CommandStreamBuffer.h"
#include "Foundation/Threads/Mutex.h"
#include "Foundation/Threads/Semaphore.h"
#include "Foundation/Threads/Thread.h"
#include "Foundation/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

class GfxDevice;

// A recorded run of device commands played again by GfxDisplayList::Call.
class GfxDisplayList : public ThreadSharedObject
{
public:
    virtual void Call() = 0;
};

// One command stream the client writes into, with what recording it notes: the values to refresh at
// each play, whether the recording can be played again, the shader types bound and where fog was set.
struct GfxStreamContext
{
    CommandStreamBuffer stream;
    GfxPatchInfo patches;
    bool notRecordable = false;
    bool shadersSet = false;
    uint8_t activeTypes[kShaderTypeCount] = {};
    int32_t fogOffset = -1; // -1 no fog recorded, -2 disabled, else the fog block's offset

    void Reset();
};

// Bytes with the patches that name values inside them.
struct GfxPatchedData
{
    std::vector<uint8_t> bytes;
    GfxPatchInfo patches;
};

// A recorded run of commands, ending with DisplayListEnd, played by the worker from its own bytes. Held by
// both threads: each play adds a reference that the worker drops at the list's end. Values that may change
// between plays (global properties, built-in values) are refreshed from their patches at every play.
class ThreadedDisplayList : public GfxDisplayList
{
public:
    // A list of bare commands (no patches).
    ThreadedDisplayList(const void* data, uint32_t size);
    ThreadedDisplayList(const void* data, uint32_t size, const GfxStreamContext& context);
    void Call() override;

    const uint8_t* GetData() const { return m_Recorded.bytes.data(); }
    uint32_t GetSize() const { return uint32_t(m_Recorded.bytes.size()); }
    const GfxPatchInfo& GetPatches() const { return m_Recorded.patches; }
    int GetFogOffset() const { return m_FogOffset; }

    // The writer's side of CallDisplayList: the current value of every patch, in patch order.
    void WritePatchValues(CommandStreamBuffer& stream) const;
    // The reader's side: the values written into the recorded bytes.
    void ReadPatchValues(CommandStreamBuffer& stream);

private:
    // Refreshes every patch of the data in place from the current values.
    static void Refresh(GfxPatchedData& data);
    // What the client reads back after a play: fog and the bound shader types.
    void UpdateClient() const;

    GfxPatchedData m_Recorded;
    GfxPatchedData m_Extra;
    bool m_ShadersSet = false;
    uint8_t m_ActiveTypes[kShaderTypeCount] = {};
    int32_t m_FogOffset = -1;
};

// What the client keeps for one interned state description: the description, and the real device's state
// the render thread stores once it made it.
template<class D, class Real>
struct GfxClientStateRecord
{
    using Description = D;
    Description description;
    const Real* real = nullptr;
};
typedef GfxClientStateRecord<GfxBlendState, DeviceBlendState> ClientBlendState;
typedef GfxClientStateRecord<GfxDepthState, DeviceDepthState> ClientDepthState;
typedef GfxClientStateRecord<GfxStencilState, DeviceStencilState> ClientStencilState;
typedef GfxClientStateRecord<GfxRasterState, DeviceRasterState> ClientRasterState;

// The client's record of a render surface: what callers see, and the real device's surface the render
// thread stores once it made it.
struct ClientRenderSurface : RenderSurfaceBase
{
    RenderSurfaceHandle real = nullptr;
    int32_t loadState = 0;
};

// The render thread: owns the real device, makes its context current on the thread "ZanthGfxDeviceWorker"
// and runs the command queue against it, command by command. Besides commands it carries what the two
// threads hand each other: replies the main thread waits for, the present hand-shake, CPU fences, device
// ownership and the render thread's copy of the frame statistics.
//
// A command the worker cannot run (an unknown or reserved id, or a stream read out of step) is logged once
// and stops the worker: the stream would otherwise be read from inside a payload. A stopped worker answers
// every later wait at once and only discards what is written, until it is destroyed.
class GfxDeviceWorker
{
public:
    static constexpr int kMaxCallDepth = 4;

    // The queue stays the caller's; maxCallDepth levels of display lists may nest.
    GfxDeviceWorker(int maxCallDepth, CommandStreamBuffer* queue);
    // Joins the thread (after Quit, or at once when stopped) and destroys the real device on this thread.
    ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    // Creates the real device of the kind (installed as the real device) and, when threaded, starts the
    // render thread with the device handed to it. Null when no device of that kind can be made.
    GfxDevice* Startup(GfxDeviceRenderer kind, bool threaded);
    GfxDevice* GetDevice() const { return m_Device; }
    bool IsThreaded() const { return m_Thread != nullptr; }

    // Reads and runs exactly one command from the stream.
    void ExecuteCommand(CommandStreamBuffer& stream);
    // Plays the list at once on the calling thread (which owns the device).
    void PlayDisplayList(ThreadedDisplayList& list);
    // Reads a data run of size bytes following a command (inline, or streamed at call depth 0 when it is
    // larger than half the stream's buffer).
    const uint8_t* ReadBulkData(CommandStreamBuffer& stream, uint32_t size);

    // Main thread: blocks until a waited-for command ran (at once when the worker stopped).
    void WaitForReply();
    void SignalReply() { m_ReplySemaphore.Signal(); }
    void WaitForPresentDone();
    void SignalPresentDone() { m_PresentSemaphore.Signal(); }
    // Returns once the render thread ran the fence's InsertCPUFence, polling every millisecond.
    void WaitOnCPUFence(uint32_t fence);
    int GetPassedFenceCount() const { return m_PassedFenceCount.load(std::memory_order_acquire); }
    // The render thread's statistics as of the last SynchronizeStats.
    void GetLastFrameStats(GfxDeviceStats& stats);
    // True once a command could not be run and the worker stopped reading commands.
    bool IsStopped() const { return m_Stopped.load(std::memory_order_acquire); }
    int GetCallDepth() const { return m_CallDepth; }

    // The id of the last command any worker read (for the unhandled-command message).
    static int GetLastCommandId();

private:
    static int ThreadMain(void* worker);
    void Stop();
    void PushDisplayList(ThreadedDisplayList* list);
    void PopDisplayList();
    // False for a command this worker has no reader for.
    bool Execute(int id, CommandStreamBuffer& stream);
    bool ExecuteStateCommand(int id, CommandStreamBuffer& stream);
    bool ExecuteFrameCommand(int id, CommandStreamBuffer& stream);
    bool ExecuteSurfaceCommand(int id, CommandStreamBuffer& stream);
    bool ExecuteComputeCommand(int id, CommandStreamBuffer& stream);
    bool ExecuteProgramCommand(int id, CommandStreamBuffer& stream);
    bool ExecuteTextureCommand(int id, CommandStreamBuffer& stream);
    bool ExecuteBufferCommand(int id, CommandStreamBuffer& stream);
    bool ExecuteDrawCommand(int id, CommandStreamBuffer& stream);
    bool ExecuteBatchCommand(int id, CommandStreamBuffer& stream);
    bool ExecuteSkinningCommand(int id, CommandStreamBuffer& stream);

    int m_CallDepth = 0;
    int m_MaxCallDepth;
    Thread* m_Thread = nullptr;
    CommandStreamBuffer* m_CurrentStream;
    CommandStreamBuffer* m_Queue;
    CommandStreamBuffer* m_CallStreams;
    ThreadedDisplayList** m_CallLists;
    std::vector<uint8_t> m_ScratchData;
    Semaphore m_PresentSemaphore;
    Semaphore m_ReplySemaphore;
    std::atomic<int> m_PassedFenceCount{0};
    Mutex m_StatsMutex;
    GfxDeviceStats m_FrameStats;
    GfxDevice* m_Device = nullptr;
    bool m_Quit = false;
    std::atomic<bool> m_Stopped{false};
};
