/*
 * Moves flags, raw bytes, bulk data and texture names in and out of a command stream. The flag and
 * byte items carry no tag or size of their own, so the reader must ask for them in the order and
 * lengths in which they were written. A reservation that yields no pointer is skipped without an
 * error.
 */
#include "Runtime/GfxDevice/GfxCommandStream.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceCommandList.h"

const char* GetGfxCommandName(int id)
{
    switch (id)
    {
#define GFX_COMMAND_NAME(id, name, ...) case id: return #name;
        GFX_DEVICE_COMMAND_LIST(GFX_COMMAND_NAME)
#undef GFX_COMMAND_NAME
    default: return nullptr;
    }
}

void WriteGfxFlag(CommandStreamBuffer& stream, bool flag)
{
    if (void* p = stream.GetWriteDataPointer(1, 1))
        *static_cast<uint8_t*>(p) = flag ? 1 : 0;
}

void WriteGfxBytes(CommandStreamBuffer& stream, const void* data, uint32_t size)
{
    if (size == 0)
        return;
    if (void* p = stream.GetWriteDataPointer(size, 1))
        memcpy(p, data, size);
}

bool IsGfxBulkDataStreamed(const CommandStreamBuffer& stream, uint32_t size)
{
    // A display list grows to hold anything, so its runs stay inline and replay from its own bytes.
    if (stream.GetMode() == CommandStreamBuffer::kModeGrowable)
        return false;
    // With a ring of 8388608 bytes, a run of 4194304 stays inline and one of 4194305 is streamed.
    return size > stream.GetBufferSize() / 2;
}

void WriteGfxBulkData(CommandStreamBuffer& stream, const void* data, uint32_t size)
{
    if (IsGfxBulkDataStreamed(stream, size))
    {
        WriteGfxStreamedData(stream, data, size);
        return;
    }
    stream.WriteSubmitData();
    // The reservation is rounded up to whole words, so 5 bytes take 8; only the 5 are copied.
    if (void* p = stream.GetWriteDataPointer((size + 3) & ~3u, kGfxStreamAlignment))
        memcpy(p, data, size);
    stream.WriteSubmitData();
}

void WriteGfxStreamedData(CommandStreamBuffer& stream, const void* data, uint32_t size)
{
    stream.WriteStreamingData(data, size, kGfxStreamAlignment, kGfxStreamChunkSize);
}

void WriteGfxTextureName(CommandStreamBuffer& stream, TextureID texture, const char* name)
{
    if (name == nullptr)
        name = "";
    // Counts the closing zero, so "abc" gives 4 and a null name gives 1.
    const uint32_t length = uint32_t(strlen(name)) + 1;
    const int32_t block[2] = {int32_t(texture.m_ID), int32_t(length)};
    WriteGfxValue(stream, block);
    WriteGfxBytes(stream, name, length);
}

bool ReadGfxFlag(CommandStreamBuffer& stream)
{
    // A failed read counts as false.
    const void* p = stream.GetReadDataPointer(1, 1);
    return p && *static_cast<const uint8_t*>(p) != 0;
}

const uint8_t* ReadGfxBytes(CommandStreamBuffer& stream, uint32_t size)
{
    return static_cast<const uint8_t*>(stream.GetReadDataPointer(size, 1));
}
