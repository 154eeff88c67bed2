#pragma once

#include <cstdint>

#include "Foundation/Threads/CommandStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceCommandList.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The writer's side of the render thread's command stream. Words and records are aligned to 4 bytes; flag
// bytes and raw byte runs (names, parameter values) go where the stream stands. A data run is inline when
// it fits in half the ring (or the stream records a display list, which grows), otherwise it is streamed
// in published chunks so that a run larger than the ring still passes.
constexpr uint32_t kGfxStreamAlignment = 4;
constexpr uint32_t kGfxStreamChunkSize = 4096;
constexpr uint32_t kGfxDefaultQueueSize = 8388608;

inline void WriteGfxCommand(CommandStreamBuffer& stream, GfxCommand id)
{
    stream.WriteValueType<int32_t>(int32_t(id), kGfxStreamAlignment);
}
// One aligned item: a 32-bit value, or a record copied byte for byte (its padding included).
template<class T>
void WriteGfxValue(CommandStreamBuffer& stream, const T& value)
{
    stream.WriteValueType(value, kGfxStreamAlignment);
}
// A command followed by its one aligned item.
template<class T>
void WriteGfxCommand(CommandStreamBuffer& stream, GfxCommand id, const T& value)
{
    WriteGfxCommand(stream, id);
    WriteGfxValue(stream, value);
}
// A pointer as an aligned word of its own size.
inline void WriteGfxPointer(CommandStreamBuffer& stream, const void* pointer)
{
    WriteGfxValue<uintptr_t>(stream, reinterpret_cast<uintptr_t>(pointer));
}
// A lone flag: one byte, 0 or 1, unaligned.
void WriteGfxFlag(CommandStreamBuffer& stream, bool flag);
// An unaligned run of bytes.
void WriteGfxBytes(CommandStreamBuffer& stream, const void* data, uint32_t size);
// True when a run of size bytes travels streamed rather than inline.
bool IsGfxBulkDataStreamed(const CommandStreamBuffer& stream, uint32_t size);
// A data run following a command, inline or streamed by IsGfxBulkDataStreamed.
void WriteGfxBulkData(CommandStreamBuffer& stream, const void* data, uint32_t size);
// A data run in the streamed form whatever its size (index data of custom draws, dynamic chunks).
void WriteGfxStreamedData(CommandStreamBuffer& stream, const void* data, uint32_t size);
// SetTextureName's payload: the texture and the name's length with its zero, then the bytes.
void WriteGfxTextureName(CommandStreamBuffer& stream, TextureID texture, const char* name);

// The reader's side of the same items (the worker's; tests read with it too).
// Items sit at 4-byte alignment, so records holding pointers are copied out rather than read in place.
template<class T>
T ReadGfxValue(CommandStreamBuffer& stream)
{
    return stream.ReadValueType<T>(kGfxStreamAlignment);
}
// A pointer as WriteGfxPointer wrote it.
template<class T>
const T* ReadGfxPointer(CommandStreamBuffer& stream)
{
    return reinterpret_cast<const T*>(ReadGfxValue<uintptr_t>(stream));
}
template<class T>
T* ReadGfxMutablePointer(CommandStreamBuffer& stream)
{
    return reinterpret_cast<T*>(ReadGfxValue<uintptr_t>(stream));
}
bool ReadGfxFlag(CommandStreamBuffer& stream);
// An unaligned run in place; null when it cannot be read.
const uint8_t* ReadGfxBytes(CommandStreamBuffer& stream, uint32_t size);
