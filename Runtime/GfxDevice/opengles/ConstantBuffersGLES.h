#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The uniform buffers of OpenGL ES 3 programs: a CPU copy per (buffer id, size), uploaded when it changed
// and bound at the binding point the bound program asks for.
class ConstantBuffersGLES
{
public:
    enum { kMaxBindPoints = 16 };

    struct Buffer
    {
        uint8_t* data = nullptr;
        uint32_t glName = 0;
        int16_t bindPoint = -1;
        bool dirty = false;
    };

    ConstantBuffersGLES() = default;
    ~ConstantBuffersGLES() { Clear(); }
    ConstantBuffersGLES(const ConstantBuffersGLES&) = delete;
    ConstantBuffersGLES& operator=(const ConstantBuffersGLES&) = delete;

    // Deletes every GL buffer and CPU copy; nothing is bound afterwards.
    void Clear();
    // Announces a buffer; the same (id, size) twice makes one buffer.
    void SetCBInfo(int id, int size);
    // The index of the buffer of (id, size), -1 if none; a bind point of 0 or more becomes its binding.
    int FindAndBindCB(int id, int bindPoint, int size);
    // Every buffer loses its binding.
    void ResetBinds();
    // The GL bindings may have changed behind the cache: the next update binds every point again.
    void ForgetGLBindings()
    {
        for (uint32_t& name : m_Bound)
            name = 0;
    }
    // Writes size bytes at offset of buffer index; equal bytes leave it clean.
    void SetCBConstant(int index, int offset, const void* data, int size);
    // Uploads the changed buffers and binds those with a binding point.
    void UpdateBuffers();

    int GetCount() const { return int(m_Keys.size()); }
    const Buffer& GetBuffer(int index) const { return m_Buffers[size_t(index)]; }
    static uint32_t MakeKey(int id, int size) { return uint32_t(id) | (uint32_t(size) << 16); }

private:
    std::vector<uint32_t> m_Keys;
    std::vector<Buffer> m_Buffers;
    uint32_t m_Bound[kMaxBindPoints] = {};
};
