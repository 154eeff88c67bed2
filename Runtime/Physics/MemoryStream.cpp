/*
 * Gives the physics kit a byte stream over memory for cooked mesh data. One m_Size serves both
 * directions: stores append at it, reads advance m_ReadPosition up to it, so a stream can be read
 * back after it is filled. m_OwnsBuffer decides the mode: only an owned buffer takes stores, grows
 * and is freed by the destructor.
 */
#include "Runtime/Physics/MemoryStream.h"

#include <cstring>

#include "Foundation/Memory/MemoryManager.h"

MemoryStream::MemoryStream(const uint8_t* data, uint32_t length) : m_OwnsBuffer(data == nullptr)
{
    if (data != nullptr)
    {
        // A block to read: all of it is data.
        m_Buffer = const_cast<uint8_t*>(data);
        m_Capacity = m_Size = length;
        return;
    }
    m_Capacity = length;
    if (length > 0)
        m_Buffer = static_cast<uint8_t*>(ZANTH_MALLOC_ALIGNED(kMemFile, length, 16));
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer && m_Buffer != nullptr)
        ZANTH_FREE(kMemFile, m_Buffer);
}

namespace
{
// A value read whole, or zero where the data ends.
template <class T>
T ReadValue(MemoryStream& stream)
{
    // ReadBuffer leaves the destination untouched when it fails, so this zero is what the caller
    // gets, even if a few bytes remained.
    T value = 0;
    stream.ReadBuffer(&value, sizeof(T));
    return value;
}
} // namespace

bool MemoryStream::ReadBuffer(void* destination, uint32_t size)
{
    // Bounded by what was written, not by the buffer's capacity: bytes past the data were never stored.
    if (size > m_Size || m_ReadPosition > m_Size - size)
        return false;
    std::memcpy(destination, m_Buffer + m_ReadPosition, size);
    m_ReadPosition += size;
    return true;
}

uint8_t MemoryStream::ReadByte() { return ReadValue<uint8_t>(*this); }

uint16_t MemoryStream::ReadWord() { return ReadValue<uint16_t>(*this); }

uint32_t MemoryStream::ReadDword() { return ReadValue<uint32_t>(*this); }

float MemoryStream::ReadFloat() { return ReadValue<float>(*this); }

double MemoryStream::ReadDouble() { return ReadValue<double>(*this); }

void MemoryStream::StoreBuffer(const void* source, uint32_t size)
{
    if (size == 0)
        return;
    if (!m_OwnsBuffer)
        return; // a read-only view
    // Grows on an exact fit too: with capacity 16 and no data, storing 16 bytes reallocates to 16
    // + 4096 = 4112. The sum is 64-bit so that it can't wrap.
    if (uint64_t(m_Size) + size >= m_Capacity)
    {
        const uint64_t grown = uint64_t(m_Capacity) + (size <= 4096 ? 4096u : 2ull * size);
        if (grown > 0xFFFFFFFFull)
            return;
        auto* buffer = static_cast<uint8_t*>(ZANTH_MALLOC_ALIGNED(kMemFile, size_t(grown), 16));
        if (m_Size > 0)
            std::memcpy(buffer, m_Buffer, m_Size);
        // Freed only after the copy above has taken the old data.
        if (m_Buffer != nullptr)
            ZANTH_FREE(kMemFile, m_Buffer);
        m_Buffer = buffer;
        m_Capacity = uint32_t(grown);
    }
    std::memcpy(m_Buffer + m_Size, source, size);
    m_Size += size;
}
