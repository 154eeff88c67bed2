/*
 * Keeps shader constants in CPU copies and sends them to OpenGL uniform buffers. SetCBInfo creates
 * a buffer, FindAndBindCB turns its id and size into an index and a binding point, SetCBConstant
 * writes through that index, and UpdateBuffers uploads and binds. m_Keys and m_Buffers run in
 * parallel, so an index means the same buffer in both.
 */
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"

#include <cstdlib>
#include <cstring>

#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Memory/MemoryManager.h"

namespace
{
void* ExternalKey(uint32_t glName)
{
    // The high bits set these keys apart from those of other buffer kinds: name 5 becomes
    // 0xB0000005.
    return reinterpret_cast<void*>(uintptr_t(glName | 0xB0000000u));
}
} // namespace

void ConstantBuffersGLES::Clear()
{
    for (Buffer& buffer : m_Buffers)
    {
        if (buffer.glName)
        {
            UnregisterExternalAllocation(ExternalKey(buffer.glName));
            gGL.glDeleteBuffers(1, &buffer.glName);
        }
        std::free(buffer.data);
    }
    m_Buffers.clear();
    m_Keys.clear();
    // GL may hand out deleted names again; a stale entry here would make UpdateBuffers skip a
    // needed bind.
    std::memset(m_Bound, 0, sizeof(m_Bound));
}

void ConstantBuffersGLES::SetCBInfo(int id, int size)
{
    // The id fills the low 16 bits and the size the high 16, so both must fit: id 3 with size 64
    // gives 0x00400003.
    const uint32_t key = MakeKey(id, size);
    for (uint32_t existing : m_Keys)
        if (existing == key)
            return;
    Buffer buffer;
    buffer.data = static_cast<uint8_t*>(std::calloc(size_t(size > 0 ? size : 1), 1));
    gGL.glGenBuffers(1, &buffer.glName);
    gGL.glBindBuffer(GL_UNIFORM_BUFFER, buffer.glName);
    gGL.glBufferData(GL_UNIFORM_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
    RegisterExternalAllocation(ExternalKey(buffer.glName), size_t(size), nullptr, __FILE__, __LINE__);
    buffer.bindPoint = -1;
    // Starts dirty so that the first update uploads the zeroed copy even if no constant was
    // written.
    buffer.dirty = true;
    m_Buffers.push_back(buffer);
    m_Keys.push_back(key);
}

int ConstantBuffersGLES::FindAndBindCB(int id, int bindPoint, int size)
{
    const uint32_t key = MakeKey(id, size);
    for (size_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i] == key)
        {
            if (bindPoint >= 0)
                m_Buffers[i].bindPoint = int16_t(bindPoint);
            return int(i);
        }
    return -1;
}

void ConstantBuffersGLES::ResetBinds()
{
    for (Buffer& buffer : m_Buffers)
        buffer.bindPoint = -1;
}

void ConstantBuffersGLES::SetCBConstant(int index, int offset, const void* data, int size)
{
    // The index must come from a successful FindAndBindCB, not its -1.
    Buffer& buffer = m_Buffers[size_t(index)];
    uint8_t* destination = buffer.data + offset;
    if (size == 4)
    {
        uint32_t word;
        std::memcpy(&word, data, 4);
        uint32_t current;
        std::memcpy(&current, destination, 4);
        if (word == current)
            return;
    }
    else if (std::memcmp(destination, data, size_t(size)) == 0)
        return;
    std::memcpy(destination, data, size_t(size));
    buffer.dirty = true;
}

void ConstantBuffersGLES::UpdateBuffers()
{
    for (size_t i = 0; i < m_Buffers.size(); ++i)
    {
        Buffer& buffer = m_Buffers[i];
        if (buffer.dirty)
        {
            gGL.glBindBuffer(GL_UNIFORM_BUFFER, buffer.glName);
            // The upper half of the key is the byte size.
            gGL.glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(m_Keys[i] >> 16), buffer.data, GL_DYNAMIC_DRAW);
        }
        const int point = buffer.bindPoint;
        if (point >= 0 && point < kMaxBindPoints && m_Bound[point] != buffer.glName)
        {
            gGL.glBindBufferRange(GL_UNIFORM_BUFFER, GLuint(point), buffer.glName, 0, GLsizeiptr(m_Keys[i] >> 16));
            m_Bound[point] = buffer.glName;
        }
        buffer.dirty = false;
    }
}
