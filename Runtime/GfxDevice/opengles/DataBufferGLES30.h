#pragma once

#include <cstdint>
#include <map>
#include <vector>

class BufferManagerGLES30;

// Usage kinds of the OpenGL ES 3 buffers.
enum DataBufferUsageGLES30
{
    kDataBufferStaticVertex = 0,
    kDataBufferDynamicVertex = 1,
    kDataBufferTransformFeedback = 2,
    kDataBufferStaticIndex = 3,
    kDataBufferDynamicIndex = 4,
    kDataBufferStaticUniform = 5,
    kDataBufferDynamicUniform = 6,
    kDataBufferUsageCount = 7,
};

// One GL buffer object, taken from and given back to the pool. Storage is made on the first write.
class DataBufferGLES30
{
public:
    DataBufferGLES30(BufferManagerGLES30& manager, int size, int usage);
    ~DataBufferGLES30();
    DataBufferGLES30(const DataBufferGLES30&) = delete;
    DataBufferGLES30& operator=(const DataBufferGLES30&) = delete;

    // New storage of size bytes, filled from data when given.
    void Recreate(int size, const void* data);
    void RecreateWithSize(int size) { Recreate(size, nullptr); }
    // New storage when there is none or it is smaller than size.
    void EnsureSize(int size);
    // Writes length bytes at offset; only that range is invalidated.
    void Upload(int offset, int length, const void* data);
    void* Map(int offset, int length, uint32_t access);
    void FlushMappedRange(int offset, int length);
    void Unmap();
    void RecordUpdate();
    // Called by every draw that reads the buffer.
    void RecordUse();
    // Used by the GPU in this or the previous frame.
    bool IsInFlight() const;
    // Back to the pool; the owner must not touch it afterwards.
    void Release();

    uint32_t GetName() const { return m_Name; }
    int GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    uint32_t GetTarget() const { return m_Target; }
    bool IsCreated() const { return m_Created; }
    uint32_t GetUseFrame() const { return m_UseFrame; }
    uint32_t GetUpdateFrame() const { return m_UpdateFrame; }
    uint32_t GetCreationFrame() const { return m_CreationFrame; }
    // The pool forgets a lost context's buffer without deleting its name.
    void ForgetName() { m_Name = 0; }

private:
    BufferManagerGLES30& m_Manager;
    uint32_t m_Name = 0;
    int m_Size;
    int m_Usage;
    uint32_t m_Target;
    uint32_t m_GLUsage;
    bool m_Created = false;
    uint32_t m_CreationFrame = 0;
    uint32_t m_UpdateFrame = 0;
    uint32_t m_UseFrame; // a new buffer counts as used now: never handed out while it may be read
};

// The pool of every OpenGL ES 3 buffer: reuses free buffers by size and usage, keeps buffers the GPU
// may still read out of reach for two frame steps, and deletes buffers idle for long (large ones sooner).
class BufferManagerGLES30
{
public:
    BufferManagerGLES30() = default;
    ~BufferManagerGLES30();

    // A free buffer of at least size bytes and below twice that, else a new one (without storage).
    DataBufferGLES30* AcquireBuffer(int size, int usage);
    void ReleaseBuffer(DataBufferGLES30* buffer);
    // One frame step: buffers out of flight become free; every tenth step sweeps idle buffers.
    void AdvanceFrame();
    // The context was lost: forget every pooled buffer without GL calls.
    void InvalidateAll();

    uint32_t GetFrame() const { return m_Frame; }
    int GetInFlightCount() const { return int(m_InFlight.size()); }
    int GetFreeCount() const;

private:
    uint32_t m_Frame = 0;
    std::vector<DataBufferGLES30*> m_InFlight;
    std::multimap<int, DataBufferGLES30*> m_Free[kDataBufferUsageCount];
};

// The process-wide pool, created on first use.
BufferManagerGLES30& GetBufferManagerGLES30();
