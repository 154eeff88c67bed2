#pragma once

// Shared by the materials tests: the engine started with the modules these classes need, a recording
// device installed, helpers for the binary streams and for the project's colour space.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"

class GfxDevice;
class Shader;

// Starts the engine once per process and installs the returned recording device as the current device.
RecordingGfxDevice& StartMaterialsTests();
// The same engine drawing through the OpenGL ES 3 device on the headless test context (made once):
// installed, identity matrices, full viewport, target cleared to black. Null when there is no context.
GfxDevice* StartMaterialsTestsOnGLES30();
// A shader asset from a file of the built-in shaders' folder (the caller destroys it).
Shader* LoadBuiltinShaderText(const char* fileName);

template<class T>
T* ProduceObject()
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// A value written with the binary write stream, and bytes read back into a value.
template<class T>
std::vector<uint8_t> WriteValue(T& value);
template<class T>
void ReadValue(T& value, std::vector<uint8_t>& bytes);

// A linear project for the lifetime of the guard.
struct LinearColorSpaceScope
{
    LinearColorSpaceScope();
    ~LinearColorSpaceScope();
};

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

std::vector<uint8_t> CopyWrittenBytes(BinaryWriteTransfer& writer, BlockMemoryCacheWriter& sink);

template<class T>
std::vector<uint8_t> WriteValue(T& value)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer writer(0);
    writer.SetCacheWriter(sink);
    writer.Transfer(value, "value");
    return CopyWrittenBytes(writer, sink);
}

template<class T>
void ReadValue(T& value, std::vector<uint8_t>& bytes)
{
    uint8_t* blocks[1] = {bytes.data()};
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), bytes.size() > 0 ? bytes.size() : 1);
    BinaryReadTransfer reader(0);
    reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
    reader.Transfer(value, "value");
    reader.GetCachedReader().EndReadGetPosition();
}
