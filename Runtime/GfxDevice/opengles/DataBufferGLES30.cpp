/*
 * Manages OpenGL ES 3 data buffers and recycles them once the GPU should be done with them.
 * AcquireBuffer hands out a pooled or new buffer that the caller owns until Release returns it to
 * the manager. A buffer used in the current or previous frame waits in the in-flight list;
 * AdvanceFrame later moves it to the free pool of its usage and from time to time deletes idle
 * ones. The frame counter ties this together, so RecordUse has to be called when a buffer is used.
 */
#include "Runtime/GfxDevice/opengles/DataBufferGLES30.h"

#include <algorithm>
#include <cstring>

#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
struct UsageInfo
{
    GLenum target;
    GLenum usage;
};
// The usage number is the index into this table, so the order of the rows is part of the
// interface.
const UsageInfo kUsages[kDataBufferUsageCount] = {
    {GL_ARRAY_BUFFER, GL_STATIC_DRAW},
    {GL_ARRAY_BUFFER, GL_DYNAMIC_DRAW},
    {GL_TRANSFORM_FEEDBACK_BUFFER, GL_STREAM_DRAW},
    {GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW},
    {GL_ELEMENT_ARRAY_BUFFER, GL_DYNAMIC_DRAW},
    {GL_UNIFORM_BUFFER, GL_STATIC_DRAW},
    {GL_UNIFORM_BUFFER, GL_DYNAMIC_DRAW},
};

void* ExternalKey(uint32_t name)
{
    return reinterpret_cast<void*>(uintptr_t(name | 0xC0000000u));
}
} // namespace

DataBufferGLES30::DataBufferGLES30(BufferManagerGLES30& manager, int size, int usage)
    : m_Manager(manager), m_Size(size), m_Usage(usage), m_UseFrame(manager.GetFrame())
{
    if (usage >= 0 && usage < kDataBufferUsageCount)
    {
        m_Target = kUsages[usage].target;
        m_GLUsage = kUsages[usage].usage;
    }
    else
    {
        PrintConsole("ERROR: Invalid DataBufferGLES30 binding: %d", usage);
        PrintConsole("ERROR: Invalid DataBufferGLES30 usage: %d", usage);
        m_Target = GL_COPY_WRITE_BUFFER;
        m_GLUsage = GL_DYNAMIC_DRAW;
    }
    // Reserves a name only; storage comes with the first Recreate, which is what m_Created tracks.
    gGL.glGenBuffers(1, &m_Name);
}

DataBufferGLES30::~DataBufferGLES30()
{
    if (m_Name)
    {
        if (m_Created)
            UnregisterExternalAllocation(ExternalKey(m_Name));
        gGL.glDeleteBuffers(1, &m_Name);
    }
}

void DataBufferGLES30::Recreate(int size, const void* data)
{
    gGL.glBindBuffer(m_Target, m_Name);
    // Replaces the whole storage, so the old contents are gone unless data supplies new ones.
    gGL.glBufferData(m_Target, size, data, m_GLUsage);
    gGL.glBindBuffer(m_Target, 0);
    m_Size = size;
    m_CreationFrame = m_Manager.GetFrame();
    // The key stays the same across a resize, so the old entry is removed before the new size is
    // registered.
    if (m_Created)
        UnregisterExternalAllocation(ExternalKey(m_Name));
    m_Created = true;
    RegisterExternalAllocation(ExternalKey(m_Name), size_t(size), nullptr, __FILE__, __LINE__);
}

void DataBufferGLES30::EnsureSize(int size)
{
    // Grows but does not shrink, and growing discards the contents.
    if (!m_Created || m_Size < size)
        Recreate(size, nullptr);
}

void DataBufferGLES30::Upload(int offset, int length, const void* data)
{
    if (!m_Created)
    {
        // A first upload that covers the whole buffer passes its data straight to glBufferData,
        // which saves a second transfer.
        if (offset == 0 && length == m_Size)
        {
            Recreate(m_Size, data);
            m_UpdateFrame = m_Manager.GetFrame();
            return;
        }
        Recreate(m_Size, nullptr);
    }
    gGL.glBindBuffer(m_Target, m_Name);
    if (gGraphicsCaps.gles.preferBufferMapping)
    {
        // Only a write of the whole buffer may drop the rest of its contents.
        const bool whole = offset == 0 && length >= m_Size;
        // Unsynchronized mapping does not wait for the GPU, so the caller must not overwrite a
        // range that pending draws still read. With size 100, a write of 40 bytes at 0 invalidates
        // just that range.
        const GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT |
                                  (whole ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_INVALIDATE_RANGE_BIT);
        if (void* mapped = gGL.glMapBufferRange(m_Target, offset, length, access))
        {
            std::memcpy(mapped, data, size_t(length));
            gGL.glUnmapBuffer(m_Target);
        }
    }
    else
        gGL.glBufferSubData(m_Target, offset, length, data);
    gGL.glBindBuffer(m_Target, 0);
    m_UpdateFrame = m_Manager.GetFrame();
}

void* DataBufferGLES30::Map(int offset, int length, uint32_t access)
{
    if (!m_Created)
        Recreate(m_Size, nullptr);
    gGL.glBindBuffer(m_Target, m_Name);
    void* pointer = gGL.glMapBufferRange(m_Target, offset, length, access);
    // The mapping belongs to the buffer object, not to the binding, so the pointer stays valid
    // until Unmap.
    gGL.glBindBuffer(m_Target, 0);
    return pointer;
}

void DataBufferGLES30::FlushMappedRange(int offset, int length)
{
    gGL.glBindBuffer(m_Target, m_Name);
    // GL counts this offset from the start of the mapped range, not of the buffer.
    gGL.glFlushMappedBufferRange(m_Target, offset, length);
    gGL.glBindBuffer(m_Target, 0);
}

void DataBufferGLES30::Unmap()
{
    gGL.glBindBuffer(m_Target, m_Name);
    gGL.glUnmapBuffer(m_Target);
    gGL.glBindBuffer(m_Target, 0);
    m_UpdateFrame = m_Manager.GetFrame();
}

void DataBufferGLES30::RecordUpdate()
{
    m_UpdateFrame = m_Manager.GetFrame();
}

void DataBufferGLES30::RecordUse()
{
    m_UseFrame = m_Manager.GetFrame();
}

bool DataBufferGLES30::IsInFlight() const
{
    // A buffer used in frame 10 is in flight during frames 10 and 11 and free from 12 on.
    return m_Manager.GetFrame() - m_UseFrame < 2u;
}

void DataBufferGLES30::Release()
{
    m_Manager.ReleaseBuffer(this);
}

BufferManagerGLES30::~BufferManagerGLES30()
{
    InvalidateAll();
}

DataBufferGLES30* BufferManagerGLES30::AcquireBuffer(int size, int usage)
{
    if (usage >= 0 && usage < kDataBufferUsageCount)
    {
        auto& free = m_Free[usage];
        auto found = free.lower_bound(size);
        // Takes the smallest free buffer that fits, if it is under twice the request: 100 accepts
        // 100 to 199 but not 200. The result can therefore be larger than asked for and still hold
        // old data.
        if (found != free.end() && found->first < 2 * size)
        {
            DataBufferGLES30* buffer = found->second;
            free.erase(found);
            return buffer;
        }
    }
    return new DataBufferGLES30(*this, size, usage);
}

void BufferManagerGLES30::ReleaseBuffer(DataBufferGLES30* buffer)
{
    if (buffer->IsInFlight())
        m_InFlight.push_back(buffer);
    else if (buffer->GetUsage() >= 0 && buffer->GetUsage() < kDataBufferUsageCount)
        m_Free[buffer->GetUsage()].emplace(buffer->GetSize(), buffer);
    else
        delete buffer;
}

void BufferManagerGLES30::AdvanceFrame()
{
    ++m_Frame;
    for (size_t i = 0; i < m_InFlight.size();)
    {
        DataBufferGLES30* buffer = m_InFlight[i];
        if (m_Frame - buffer->GetUseFrame() >= 2u)
        {
            // The last element fills the gap, so i stays put to examine it next; the list order is
            // not kept.
            m_InFlight[i] = m_InFlight.back();
            m_InFlight.pop_back();
            m_Free[buffer->GetUsage()].emplace(buffer->GetSize(), buffer);
        }
        else
            ++i;
    }
    // The free pools are trimmed on every tenth frame.
    if (m_Frame % 10 != 0)
        return;
    for (auto& free : m_Free)
        for (auto it = free.begin(); it != free.end();)
        {
            DataBufferGLES30* buffer = it->second;
            const float idle = float(m_Frame - buffer->GetUseFrame());
            // Larger buffers are dropped sooner: 6000 bytes add 1 and need 58 idle frames, while
            // 300000 bytes or more add the full 50 and need 9.
            const float sizeTerm = std::min(float(buffer->GetSize()) / 6000.0f, 50.0f);
            if (idle + sizeTerm >= 59.0f)
            {
                delete buffer;
                it = free.erase(it);
            }
            else
                ++it;
        }
}

void BufferManagerGLES30::InvalidateAll()
{
    auto forget = [](DataBufferGLES30* buffer) {
        // The key is built from the GL name, so unregistering has to come before ForgetName.
        // Buffers still held by callers are in neither list and are not touched.
        if (buffer->IsCreated() && buffer->GetName())
            UnregisterExternalAllocation(ExternalKey(buffer->GetName()));
        buffer->ForgetName();
        delete buffer;
    };
    for (DataBufferGLES30* buffer : m_InFlight)
        forget(buffer);
    m_InFlight.clear();
    for (auto& free : m_Free)
    {
        for (auto& entry : free)
            forget(entry.second);
        free.clear();
    }
}

int BufferManagerGLES30::GetFreeCount() const
{
    int count = 0;
    for (const auto& free : m_Free)
        count += int(free.size());
    return count;
}

BufferManagerGLES30& GetBufferManagerGLES30()
{
    // Created on first use and not destroyed at exit, so its destructor does not run during
    // shutdown.
    static BufferManagerGLES30* manager = new BufferManagerGLES30();
    return *manager;
}
